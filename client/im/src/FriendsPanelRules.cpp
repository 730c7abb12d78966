/*
 * Decides, without touching a window, what an action in the friends panel leads to: the menu to
 * use, the name to send, the keyword to search for or the group a friend is dragged to. An empty
 * optional means there is nothing to do.
 */
#include "im/FriendsPanelRules.h"

#include "shell/LoginRules.h"

const wchar_t* FriendTreeMenuName(FRIEND_NODE kind)
{
    switch (kind) {
    case FRIEND_NODE::FRIEND:
        return L"CTreeUsers2";
    case FRIEND_NODE::GROUP:
        return L"CTreeUsers3";
    default:
        return L"CTreeUsers1";
    }
}

std::optional<std::wstring> GroupRenameRequest(std::uint32_t groupid, const std::wstring& before,
                                               const std::wstring& edited)
{
    const std::wstring text = TrimBlanks(edited);
    // Only the edited text is trimmed, so blanks typed around the old name cause no request. Group
    // 0 is never renamed.
    if (text.empty() || text == before || groupid == 0)
        return std::nullopt;
    return text;
}

std::optional<std::wstring> FriendRenameRequest(const std::wstring& before, const std::wstring& edited)
{
    const std::wstring text = TrimBlanks(edited);
    // Unlike a group name, an empty text is passed on as a request.
    if (text == before)
        return std::nullopt;
    return text;
}

CFriendSearch FriendSearchFor(const std::wstring& text, const std::wstring& prompt, const std::wstring& ownAccount)
{
    CFriendSearch out;
    // Without a known own account nothing is refused; otherwise an empty search text would match
    // it.
    if (!ownAccount.empty() && text == ownAccount) {
        out.refused = true;
        return out;
    }
    out.keyword = text == prompt ? std::wstring() : text;
    return out;
}

std::optional<std::uint32_t> DragMoveTarget(bool dropped, std::uint32_t fromGroup,
                                            std::optional<std::uint32_t> groupUnderPointer)
{
    if (!dropped || !groupUnderPointer || *groupUnderPointer == fromGroup)
        return std::nullopt;
    return groupUnderPointer;
}
