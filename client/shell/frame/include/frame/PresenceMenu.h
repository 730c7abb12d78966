#pragma once
// The presence menu of the title panel's user button: its entries, built
// each time it opens from the automatic replies, the check mark of the away
// submenu, and what a chosen command asks for. No window here; the title
// panel turns the entries into a menu.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <string>
#include <vector>

// Presence codes of the user record's status byte.
enum PRESENCE_STATUS : std::uint8_t {
    PRESENCE_OFFLINE = 0,
    PRESENCE_ONLINE = 1,
    PRESENCE_BUSY = 2,
    PRESENCE_AWAY = 3,
    PRESENCE_INVISIBLE = 4,
};

enum : unsigned {
    ID_PRESENCE_ONLINE = 1000,
    ID_PRESENCE_BUSY = 1001,
    ID_PRESENCE_NO_REPLY = 1002,
    ID_PRESENCE_CUSTOM_REPLY = 1003,
    ID_PRESENCE_PROFILE = 1004,
    ID_PRESENCE_PICTURE = 1005,
    ID_PRESENCE_INVISIBLE = 1006,
    ID_PRESENCE_REPLY_FIRST = 1020,
};

struct CPresenceEntry {
    enum KIND { COMMAND, SEPARATOR, SUBMENU } kind = COMMAND;
    unsigned id = 0;
    std::wstring text;
    bool checked = false;
    std::vector<CPresenceEntry> children;  // SUBMENU only
};

// The menu for the automatic replies (file order) and the main window's
// reply index; -1 puts the check on "无回复信息". An index past the replies
// checks nothing.
std::vector<CPresenceEntry> BuildPresenceMenu(const std::vector<std::wstring>& replies, int replyIndex);

struct CPresenceChoice {
    enum ACTION { NONE, PROFILE, PICTURE_PAGE, REPLY_SETTINGS, SET_STATUS } action = NONE;
    std::uint8_t status = 0;   // SET_STATUS
    bool setsReplyIndex = false;
    int replyIndex = -1;       // when setsReplyIndex
    bool operator==(const CPresenceChoice&) const = default;
};
// What a chosen command id asks for (0: nothing chosen). replyCount bounds
// the reply ids: an id past the menu's replies is no choice.
CPresenceChoice DecidePresenceChoice(unsigned id, int replyCount);

// The user button's text: "%s[%s]" with the display name and the status text.
std::wstring UserButtonText(const std::wstring& displayName, const std::wstring& statusText);
// Nickname, or the account when the nickname is empty.
std::wstring DisplayName(const std::wstring& nickname, const std::wstring& account);
