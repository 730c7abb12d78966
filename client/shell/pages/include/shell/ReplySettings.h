#pragma once
// The decisions of the reply settings page: the quick and automatic reply
// lists read from and written to their files in the application folder, the
// automatic-reply switch, and when the page is modified. CPageSetting shows
// the lists and edits and forwards the user's clicks here.
//
// The texts stay in the wide form the files hold: a reply the user typed
// survives an edit whatever its characters.
//
// Threads: user-interface thread.
#include <string>

#include "shell/PageOwner.h"
#include "shell/ReplyList.h"

enum class REPLY_KIND { QUICK, AUTO };

class CReplySettings {
public:
    explicit CReplySettings(IShellPageOwner& owner) : m_owner(owner) {}

    // Reads both files (a file that cannot be read gives an empty list),
    // selects the first entry of each and takes the switch from the owner.
    void Load();

    CReplyList& List(REPLY_KIND kind) { return kind == REPLY_KIND::QUICK ? m_quick : m_auto; }
    bool AutoReplyOn() const { return m_autoOn; }
    bool IsModified() const { return m_modified; }

    // "增加": an empty text is refused with its message; false then.
    bool Add(REPLY_KIND kind, const std::wstring& text);
    // "删除": false (nothing changes) with no selection.
    bool Delete(REPLY_KIND kind);
    void SetAutoReply(bool on);

    // The page's apply, only when modified. A file that cannot be written is
    // reported, the lists stay as they are and the page stays modified, so
    // that another apply tries again; the settings are stored either way.
    // False when a file could not be written.
    bool Save();

    std::wstring FilePath(REPLY_KIND kind) const;

private:
    IShellPageOwner& m_owner;
    CReplyList m_quick;
    CReplyList m_auto;
    bool m_autoOn = false;
    bool m_modified = false;
};
