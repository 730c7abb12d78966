#include "im/TreeUserInfo.h"

#include "org/TreeGroupMember.h"

struct CTreeUserInfo::CNode : wxTreeItemData {
    tagUserInfo user;
};

CTreeUserInfo::CTreeUserInfo(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                             CTreeUserInfoNotify& notify)
    : wxTreeCtrl(parent, id, pos, size, wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_NO_BUTTONS | wxBORDER_SUNKEN),
      m_notify(notify)
{
    m_root = AddRoot(wxString());
    Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CTreeUserInfo::OnStateImageClick, this);
}

void CTreeUserInfo::AddOrUpdateUser(const tagUserInfo& user, bool update, bool check)
{
    if (update) {
        if (const wxTreeItemId found = FindUser(user.userid); found.IsOk()) {
            static_cast<CNode*>(GetItemData(found))->user = user;
            SetItemText(found, CTreeGroupMember::UserCaption(user));
            SetItemImage(found, CTreeGroupMember::UserImage(user));
            return;
        }
    }
    auto* node = new CNode;
    node->user = user;
    const wxTreeItemId item =
        AppendItem(m_root, CTreeGroupMember::UserCaption(user), CTreeGroupMember::UserImage(user), -1, node);
    SetItemState(item, check ? 1 : 0);
}

wxTreeItemId CTreeUserInfo::FindUser(std::uint32_t userid) const
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(m_root, cookie); child.IsOk(); child = GetNextChild(m_root, cookie))
        if (static_cast<const CNode*>(GetItemData(child))->user.userid == userid)
            return child;
    return {};
}

void CTreeUserInfo::SetUserCheck(std::uint32_t userid, bool checked)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(m_root, cookie); child.IsOk(); child = GetNextChild(m_root, cookie))
        if (static_cast<const CNode*>(GetItemData(child))->user.userid == userid)
            SetItemState(child, checked ? 1 : 0);
}

const tagUserInfo* CTreeUserInfo::GetUserRecord(std::uint32_t userid) const
{
    const wxTreeItemId item = FindUser(userid);
    return item.IsOk() ? &static_cast<const CNode*>(GetItemData(item))->user : nullptr;
}

void CTreeUserInfo::ToggleCheckBox(const wxTreeItemId& item)
{
    if (!item.IsOk() || item == m_root)
        return;
    SelectItem(item);
    const tagUserInfo user = static_cast<const CNode*>(GetItemData(item))->user;
    if (!IsChecked(item)) {
        SetItemState(item, m_notify.OnUserInfoChecked(user) ? 1 : 0);
    } else {
        SetItemState(item, 0);
        m_notify.OnUserInfoUnchecked(user.userid);
    }
}

void CTreeUserInfo::OnStateImageClick(wxTreeEvent& event)
{
    ToggleCheckBox(event.GetItem());
}
