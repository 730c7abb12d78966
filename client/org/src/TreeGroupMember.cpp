/*
 * A tree control that shows departments with their users, and lets them be ticked and opened. Each
 * item below the root carries a CNode with its kind, its ids and a copy of the server's record;
 * lookups walk the tree and compare these, so there is no separate index to keep in step. The two
 * Add methods update an item that exists or insert a new one, and a department must be added
 * before what belongs beneath it. Clicks and activations go to m_notify, which decides on ticks
 * and is asked for missing content.
 */
#include "org/TreeGroupMember.h"

#include <functional>

#include "base/TextConv.h"

namespace {

enum NodeKind { kDepart = 0, kUser = 1 };

}  // namespace

wxString CTreeGroupMember::UserCaption(const tagUserInfo& user)
{
    return PA2W(user.nickname.empty() ? user.username : user.nickname);
}

int CTreeGroupMember::UserImage(const tagUserInfo& user)
{
    return user.status == 0 ? kImageOffline : kImagePresent;
}

// The tree control owns these nodes: wxWidgets deletes the item data together with its item.
struct CTreeGroupMember::CNode : wxTreeItemData {
    int kind = kDepart;
    // For a user, the department named in its record, which is not the parent item when that
    // department was unknown at insertion.
    std::uint32_t departid = 0;
    std::uint32_t userid = 0;
    tagDEPART_ITEM depart;
    tagDEPART_MEMBER_ITEM member;
};

CTreeGroupMember::CTreeGroupMember(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                                   CTreeGroupMemberNotify& notify)
    : wxTreeCtrl(parent, id, pos, size, wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT | wxBORDER_SUNKEN),
      m_notify(notify)
{
    // The hidden root has no CNode, so NodeOf gives null for it and code that takes an item must
    // allow for that.
    m_root = AddRoot(wxString());
    Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &CTreeGroupMember::OnStateImageClick, this);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &CTreeGroupMember::OnActivated, this);
}

void CTreeGroupMember::LoadRoot()
{
    // Null stands for the top level; ActivateNode passes a real department instead.
    m_notify.RequestDepartContent(nullptr);
}

CTreeGroupMember::CNode* CTreeGroupMember::NodeOf(const wxTreeItemId& item) const
{
    return item.IsOk() ? static_cast<CNode*>(GetItemData(item)) : nullptr;
}

// Walks depth first, a parent before its children. With firstOnly, the check after the recursive
// call carries a hit up through the levels, which works only if out is empty at the start.
void CTreeGroupMember::Collect(const wxTreeItemId& from, const std::function<bool(const CNode&)>& match,
                               std::vector<wxTreeItemId>& out, bool firstOnly) const
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(from, cookie); child.IsOk(); child = GetNextChild(from, cookie)) {
        if (const CNode* node = NodeOf(child); node && match(*node)) {
            out.push_back(child);
            if (firstOnly)
                return;
        }
        Collect(child, match, out, firstOnly);
        if (firstOnly && !out.empty())
            return;
    }
}

// Department nodes keep userid 0, so a search for one has to pass 0 as well.
wxTreeItemId CTreeGroupMember::Find(int kind, std::uint32_t departid, std::uint32_t userid) const
{
    std::vector<wxTreeItemId> found;
    Collect(
        m_root, [&](const CNode& n) { return n.kind == kind && n.departid == departid && n.userid == userid; }, found,
        true);
    return found.empty() ? wxTreeItemId() : found.front();
}

wxTreeItemId CTreeGroupMember::FindDepartNode(std::uint32_t departid) const
{
    return Find(kDepart, departid, 0);
}

std::vector<wxTreeItemId> CTreeGroupMember::FindUserNodes(std::uint32_t userid) const
{
    std::vector<wxTreeItemId> found;
    Collect(
        m_root, [&](const CNode& n) { return n.kind == kUser && n.userid == userid; }, found, false);
    return found;
}

void CTreeGroupMember::AddDepartItem(const tagDEPART_ITEM& depart)
{
    if (const wxTreeItemId found = FindDepartNode(depart.departid); found.IsOk()) {
        SetItemText(found, PA2W(depart.departname));
        NodeOf(found)->depart = depart;
        return;
    }
    // Parent 0 means top level. The self-parent test below matters for a department 0 with parent
    // 0, which would otherwise land under the root; another department naming itself finds no
    // parent, as it is not in the tree yet.
    const wxTreeItemId parent = depart.parentid == 0 ? m_root : FindDepartNode(depart.parentid);
    // A department whose parent is not known yet has nowhere to go.
    if (!parent.IsOk() || depart.departid == depart.parentid)
        return;
    auto* node = new CNode;
    node->kind = kDepart;
    node->departid = depart.departid;
    node->depart = depart;
    const wxTreeItemId item = AppendItem(parent, PA2W(depart.departname), kImageDepart, kImageDepart, node);
    SetItemState(item, 0);
    // wxTreeCtrl does not allow a hidden root to be expanded.
    if (parent != m_root)
        Expand(parent);
}

void CTreeGroupMember::AddDepartMember(const tagDEPART_MEMBER_ITEM& member)
{
    const tagUserInfo& user = member.userinfo;
    // An item already there gets the new caption, picture and record but keeps its place; the
    // order by presence is applied at insertion.
    if (const wxTreeItemId found = Find(kUser, member.departid, user.userid); found.IsOk()) {
        SetItemText(found, UserCaption(user));
        SetItemImage(found, UserImage(user));
        NodeOf(found)->member = member;
        return;
    }
    // Unlike a department, a user whose department is unknown is still shown, at the top level.
    wxTreeItemId parent = FindDepartNode(member.departid);
    if (!parent.IsOk())
        parent = m_root;
    auto* node = new CNode;
    node->kind = kUser;
    node->departid = member.departid;
    node->userid = user.userid;
    node->member = member;
    // Present users above the ones off line: a present user goes before the
    // first off-line user among its siblings, an off-line one at the end.
    wxTreeItemId before;
    if (user.status != 0) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = GetFirstChild(parent, cookie); child.IsOk(); child = GetNextChild(parent, cookie)) {
            const CNode* n = NodeOf(child);
            if (n && n->kind == kUser && n->member.userinfo.status == 0) {
                before = child;
                break;
            }
        }
    }
    wxTreeItemId item;
    if (before.IsOk()) {
        // InsertItem puts the new item after the one it is given, so the sibling above the first
        // off-line user is needed. With user 1 present and user 2 off line, a present user 3 gets
        // before = 2 and prev = 1, and the order becomes 1, 3, 2. Without a prev it goes first.
        const wxTreeItemId prev = GetPrevSibling(before);
        item = prev.IsOk() ? InsertItem(parent, prev, UserCaption(user), UserImage(user), -1, node)
                           : PrependItem(parent, UserCaption(user), UserImage(user), -1, node);
    } else {
        item = AppendItem(parent, UserCaption(user), UserImage(user), -1, node);
    }
    SetItemState(item, 0);
    if (parent != m_root)
        Expand(parent);
}

bool CTreeGroupMember::IsChecked(const wxTreeItemId& item) const
{
    // State 1 is a ticked box and 0 an empty one.
    return item.IsOk() && GetItemState(item) == 1;
}

void CTreeGroupMember::SetUserBox(const wxTreeItemId& item, bool checked)
{
    SetItemState(item, checked ? 1 : 0);
}

void CTreeGroupMember::SetUserCheck(std::uint32_t userid, bool checked)
{
    for (const wxTreeItemId& item : FindUserNodes(userid))
        SetUserBox(item, checked);
}

// The first node in tree order answers for a user listed in several departments. The pointer leads
// into that node, so it ends with the item, for instance at Clear; null means the user is not in
// the tree.
const tagUserInfo* CTreeGroupMember::FindUserInfo(std::uint32_t userid) const
{
    const std::vector<wxTreeItemId> nodes = FindUserNodes(userid);
    return nodes.empty() ? nullptr : &NodeOf(nodes.front())->member.userinfo;
}

void CTreeGroupMember::Clear()
{
    DeleteChildren(m_root);
}

void CTreeGroupMember::ToggleCheckBox(const wxTreeItemId& item)
{
    CNode* node = NodeOf(item);
    if (!node)
        return;
    SelectItem(item);
    // Taken once from the clicked item: users below a department all get this target, whatever
    // their own boxes show.
    const bool checked = !IsChecked(item);
    auto decide = [this, checked](const wxTreeItemId& userItem) {
        CNode* n = NodeOf(userItem);
        // False from m_notify refuses the change: ticking a user then leaves the box at 0, and
        // unticking leaves it at 1.
        const bool keep =
            checked ? m_notify.OnMemberChecked(n->member.userinfo, true) : m_notify.OnMemberUnchecked(n->userid);
        SetUserBox(userItem, keep ? checked : !checked);
    };
    if (node->kind == kUser) {
        decide(item);
        return;
    }
    // The department's own box changes even if m_notify refuses some of its users.
    SetItemState(item, checked ? 1 : 0);
    // A department passes its new state to its direct users only.
    std::vector<wxTreeItemId> users;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
        if (const CNode* n = NodeOf(child); n && n->kind == kUser)
            users.push_back(child);
    // The users were gathered first, so m_notify is not called in the middle of the walk over the
    // siblings.
    for (const wxTreeItemId& u : users)
        decide(u);
}

void CTreeGroupMember::ActivateNode(const wxTreeItemId& item)
{
    CNode* node = NodeOf(item);
    if (!node)
        return;
    SelectItem(item);
    // Only a department without direct children asks for content, so opening a filled one sends no
    // new request.
    if (node->kind == kDepart && GetChildrenCount(item, false) == 0) {
        // A copy, so the pointer passed on stays good even if the call changes or deletes this
        // node.
        const tagDEPART_ITEM depart = node->depart;
        m_notify.RequestDepartContent(&depart);
    }
}

void CTreeGroupMember::OnStateImageClick(wxTreeEvent& event)
{
    ToggleCheckBox(event.GetItem());
}

void CTreeGroupMember::OnActivated(wxTreeEvent& event)
{
    // Leaves the event unhandled, so the control's default action for an activation still takes
    // place.
    event.Skip();
    ActivateNode(event.GetItem());
}
