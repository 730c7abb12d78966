/*
 * Builds the presence menu as plain data and turns the chosen id back into a decision, without
 * touching a window. Both halves share one numbering: a reply's id is ID_PRESENCE_REPLY_FIRST plus
 * its place in the list, so BuildPresenceMenu and DecidePresenceChoice must be given the same
 * replies. Two small helpers make the texts for the user's name and button.
 */
#include "frame/PresenceMenu.h"

std::vector<CPresenceEntry> BuildPresenceMenu(const std::vector<std::wstring>& replies, int replyIndex)
{
    const auto cmd = [](unsigned id, const wchar_t* text) {
        CPresenceEntry e;
        e.id = id;
        e.text = text;
        return e;
    };
    CPresenceEntry away;
    away.kind = CPresenceEntry::SUBMENU;
    away.text = L"离开(&A)";
    for (std::size_t i = 0; i < replies.size(); ++i) {
        CPresenceEntry e;
        e.id = ID_PRESENCE_REPLY_FIRST + static_cast<unsigned>(i);
        e.text = replies[i];
        away.children.push_back(std::move(e));
    }
    // This entry must come straight after the replies, because the check below finds it at index
    // replies.size().
    away.children.push_back(cmd(ID_PRESENCE_NO_REPLY, L"无回复信息"));
    away.children.push_back(cmd(ID_PRESENCE_CUSTOM_REPLY, L"自定义..."));
    // With three replies, -1 becomes 3 and checks the no-reply entry. An index beyond that, for
    // example one left from a longer list, checks nothing.
    const std::size_t checkAt = replyIndex == -1 ? replies.size() : static_cast<std::size_t>(replyIndex);
    if (replyIndex >= -1 && checkAt <= replies.size())
        away.children[checkAt].checked = true;

    std::vector<CPresenceEntry> menu;
    menu.push_back(cmd(ID_PRESENCE_PROFILE, L"编辑个人资料(&M)..."));
    menu.push_back(cmd(ID_PRESENCE_PICTURE, L"设置个人图片(&P)..."));
    CPresenceEntry sep;
    sep.kind = CPresenceEntry::SEPARATOR;
    menu.push_back(sep);
    menu.push_back(cmd(ID_PRESENCE_ONLINE, L"在线(&O)"));
    menu.push_back(cmd(ID_PRESENCE_BUSY, L"忙碌(&B)"));
    menu.push_back(std::move(away));
    menu.push_back(cmd(ID_PRESENCE_INVISIBLE, L"隐身(&F)"));
    return menu;
}

CPresenceChoice DecidePresenceChoice(unsigned id, int replyCount)
{
    CPresenceChoice c;
    const auto status = [&c](std::uint8_t s) {
        c.action = CPresenceChoice::SET_STATUS;
        c.status = s;
    };
    switch (id) {
    case ID_PRESENCE_PROFILE:
        c.action = CPresenceChoice::PROFILE;
        return c;
    case ID_PRESENCE_PICTURE:
        c.action = CPresenceChoice::PICTURE_PAGE;
        return c;
    case ID_PRESENCE_ONLINE:
        status(PRESENCE_ONLINE);
        return c;
    case ID_PRESENCE_BUSY:
        status(PRESENCE_BUSY);
        return c;
    case ID_PRESENCE_NO_REPLY:
        // The reply index is set along with the away status, so the caller must store both; -1
        // stands for no reply text.
        c.setsReplyIndex = true;
        c.replyIndex = -1;
        status(PRESENCE_AWAY);
        return c;
    case ID_PRESENCE_CUSTOM_REPLY:
        // Asks for the settings and leaves status and reply index alone.
        c.action = CPresenceChoice::REPLY_SETTINGS;
        return c;
    case ID_PRESENCE_INVISIBLE:
        status(PRESENCE_INVISIBLE);
        return c;
    default:
        break;
    }
    // Only the ids the menu had: a stale id must not make an index that no
    // reply has (the reply text is looked up with it later).
    if (id >= ID_PRESENCE_REPLY_FIRST && static_cast<int>(id - ID_PRESENCE_REPLY_FIRST) < replyCount) {
        c.setsReplyIndex = true;
        c.replyIndex = static_cast<int>(id - ID_PRESENCE_REPLY_FIRST);
        status(PRESENCE_AWAY);
    }
    // An id that matched nothing returns c as it was constructed.
    return c;
}

std::wstring UserButtonText(const std::wstring& displayName, const std::wstring& statusText)
{
    return displayName + L"[" + statusText + L"]";
}

std::wstring DisplayName(const std::wstring& nickname, const std::wstring& account)
{
    return nickname.empty() ? account : nickname;
}
