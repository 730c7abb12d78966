#pragma once
// What the friends panel decides without a window: the pop-up menu of a
// node kind, what a finished rename sends, what the search button opens and
// whether a drag of a friend asks the server for a move.
//
// Threads: any; no state.
#include <cstdint>
#include <optional>
#include <string>

enum class FRIEND_NODE { NONE, GROUP, FRIEND };

// The skin menus of the tree: "CTreeUsers1" (no node), "CTreeUsers2"
// (friend), "CTreeUsers3" (group).
const wchar_t* FriendTreeMenuName(FRIEND_NODE kind);

// The commands of the menus and of the panel.
enum : unsigned {
    ID_FRIEND_ADD = 2033,
    ID_GROUP_CREATE = 2034,
    ID_FRIEND_MESSAGE = 2035,
    ID_FRIEND_FILE = 2036,
    ID_FRIEND_AUDIO = 2037,
    ID_FRIEND_VIDEO = 2038,
    ID_FRIEND_SHARE = 2039,
    ID_FRIEND_DELETE = 2040,
    ID_FRIEND_RENAME = 2041,
    ID_FRIEND_HISTORY = 2042,
    ID_FRIEND_INFO = 2043,
    ID_GROUP_DELETE = 2044,
    ID_GROUP_RENAME = 2045,
    ID_GROUP_MESSAGE = 2046,
    ID_GROUP_FILE = 2047,
    ID_GROUP_VOICEMAIL = 2048,
    ID_SEARCH_BUTTON = 2026,
    ID_ADD_FRIEND_CMD = 244,
    ID_DELETE_FRIEND_CMD = 245,
    ID_CREATE_GROUP_CMD = 32988,
    ID_DELETE_GROUP_CMD = 32990,
    ID_OPEN_FRIEND_CMD = 32993,
    ID_NOTHING_CMD = 32789,
};

// Names a rename may give: the editor takes at most this many characters.
inline constexpr int kRenameLimit = 20;

// The text a finished rename sends; none when nothing is sent. A group:
// trimmed, not empty, changed, and never group 0. A friend: trimmed and
// changed, an empty name included (the server then forgets it).
std::optional<std::wstring> GroupRenameRequest(std::uint32_t groupid, const std::wstring& before,
                                               const std::wstring& edited);
std::optional<std::wstring> FriendRenameRequest(const std::wstring& before, const std::wstring& edited);

// The search button: refused (the notice "不能添加自己") for the own account
// name, else the keyword the search wizard opens with (empty for the
// untouched prompt).
struct CFriendSearch {
    bool refused = false;
    std::wstring keyword;
};
CFriendSearch FriendSearchFor(const std::wstring& text, const std::wstring& prompt, const std::wstring& ownAccount);

// The end of a friend's drag: the group to ask for, only when it was dropped
// on this tree on a group other than its own (a friend node stands for its
// group).
std::optional<std::uint32_t> DragMoveTarget(bool dropped, std::uint32_t fromGroup,
                                            std::optional<std::uint32_t> groupUnderPointer);
