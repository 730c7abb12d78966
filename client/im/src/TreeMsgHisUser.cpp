/*
 * Shows the planned history nodes as a two-level tree and reports the user's actions to an owner.
 * Fill turns the plan into items, and each planned node's item carries its own copy of the record,
 * so the plan need not outlive the call. Mouse handlers find the item under the pointer, read its
 * record through NodeOf and call the owner with copies. Commands of the context menu act on the
 * selected item. LoadImages supplies the pictures that the items refer to by index.
 */
#include "im/TreeMsgHisUser.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "base/TextConv.h"

namespace {

// The tree's own copy of a node's record.
class CNodeData : public wxTreeItemData {
public:
    // The children are dropped from the copy because they get items and records of their own.
    explicit CNodeData(const CMsgHisNode& node) : record(node) { record.children.clear(); }
    CMsgHisNode record;
};

// A picture of the list, its magenta transparent; a blank one when the
// file is not there, so that the nodes still show their text.
wxBitmap TreePicture(const wxString& path)
{
    wxImage image;
    if (!wxFileName::FileExists(path) || !image.LoadFile(path, wxBITMAP_TYPE_BMP) || !image.IsOk()) {
        image.Create(20, 18);
        image.SetRGB(wxRect(0, 0, 20, 18), 255, 0, 255);
    }
    // Pictures of another size are brought to 20 by 18, so that the image list receives one common
    // size.
    if (image.GetWidth() != 20 || image.GetHeight() != 18)
        image.Rescale(20, 18);
    image.SetMaskColour(255, 0, 255);
    return wxBitmap(image);
}

}  // namespace

CTreeMsgHisUser::CTreeMsgHisUser(wxWindow* parent, ITreeMsgHisUserOwner& owner)
    : wxTreeCtrl(parent, IDC_TREE, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN),
      m_owner(owner)
{
    SetQuickBestSize(false);
    Bind(wxEVT_LEFT_DOWN, &CTreeMsgHisUser::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CTreeMsgHisUser::OnLeftDClick, this);
    Bind(wxEVT_RIGHT_DOWN, &CTreeMsgHisUser::OnRightDown, this);
    // PopupMenu is called on this window, so the chosen command arrives here.
    Bind(wxEVT_MENU, [this](wxCommandEvent& ev) { OnMenuCommand(ev.GetId()); });
}

CTreeMsgHisUser::~CTreeMsgHisUser()
{
    // The records go before the pictures they are drawn with.
    DeleteAllItems();
    // SetImageList does not take ownership. m_images is a member and is destroyed before the
    // wxTreeCtrl base, so the control must let go of it first.
    SetImageList(nullptr);
}

void CTreeMsgHisUser::LoadImages(const std::wstring& appFolder)
{
    const wxString folder = wxString(appFolder) + L"Languages/";
    // Emptied first, so that a second call replaces the pictures instead of adding three more
    // behind them.
    m_images.RemoveAll();
    // A picture's position in the list is its index, so this order has to agree with the kImage
    // constants used in Fill.
    for (const wchar_t* file : {L"history_folderIco.bmp", L"history_folderOpenIco.bmp", L"history_userIco.bmp"})
        m_images.Add(TreePicture(folder + file));
    SetImageList(&m_images);
}

void CTreeMsgHisUser::Fill(const std::vector<CMsgHisNode>& plan)
{
    // Deletes the old items with their records: pointers from NodeOf and item ids obtained earlier
    // are invalid from here on.
    DeleteAllItems();
    // The root is hidden by wxTR_HIDE_ROOT and has no record; the plan's top nodes appear as the
    // first visible level.
    const wxTreeItemId root = AddRoot(wxString());
    for (const CMsgHisNode& top : plan) {
        const wxTreeItemId node =
            AppendItem(root, wxString(PA2W(top.name)), kImageFolder, kImageFolder, new CNodeData(top));
        SetItemImage(node, kImageFolderOpen, wxTreeItemIcon_Expanded);
        for (const CMsgHisNode& child : top.children) {
            const int image = child.kind == MSGHIS_NODE::USER ? kImageUser : kImageFolder;
            AppendItem(node, wxString(PA2W(child.name)), image, image, new CNodeData(child));
        }
        if (top.kind == MSGHIS_NODE::WORK_GROUPS)
            Expand(node);
    }
}

// The pointer refers to the record inside the item and lives only as long as the item does. An
// invalid item, or one without a record such as the root, gives null.
const CMsgHisNode* CTreeMsgHisUser::NodeOf(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    const auto* data = dynamic_cast<const CNodeData*>(GetItemData(item));
    return data ? &data->record : nullptr;
}

const CMsgHisNode* CTreeMsgHisUser::SelectedNode() const
{
    return NodeOf(GetSelection());
}

std::vector<wxTreeItemId> CTreeMsgHisUser::TopNodes() const
{
    std::vector<wxTreeItemId> nodes;
    const wxTreeItemId root = GetRootItem();
    // Before the first Fill there is no root, and the result is simply empty.
    if (!root.IsOk())
        return nodes;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = GetFirstChild(root, cookie); item.IsOk(); item = GetNextChild(root, cookie))
        nodes.push_back(item);
    return nodes;
}

// Looks only below friend groups and also compares the kind, so a work group with the same number
// is not taken for the user. With no match the returned id is not IsOk.
wxTreeItemId CTreeMsgHisUser::FindUser(std::uint32_t userid) const
{
    for (const wxTreeItemId& top : TopNodes()) {
        const CMsgHisNode* group = NodeOf(top);
        if (!group || group->kind != MSGHIS_NODE::FRIEND_GROUP)
            continue;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = GetFirstChild(top, cookie); item.IsOk(); item = GetNextChild(top, cookie))
            if (const CMsgHisNode* n = NodeOf(item); n && n->kind == MSGHIS_NODE::USER && n->id == userid)
                return item;
    }
    return {};
}

wxTreeItemId CTreeMsgHisUser::FindGroup(std::uint32_t groupid) const
{
    for (const wxTreeItemId& top : TopNodes()) {
        const CMsgHisNode* node = NodeOf(top);
        if (!node || node->kind != MSGHIS_NODE::WORK_GROUPS)
            continue;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = GetFirstChild(top, cookie); item.IsOk(); item = GetNextChild(top, cookie))
            if (const CMsgHisNode* n = NodeOf(item); n && n->kind == MSGHIS_NODE::WORK_GROUP && n->id == groupid)
                return item;
    }
    return {};
}

bool CTreeMsgHisUser::RemoveUser(std::uint32_t userid)
{
    const wxTreeItemId item = FindUser(userid);
    if (!item.IsOk())
        return false;
    // Deleting the item also frees its record. The friend group above it stays, even if it has no
    // friends left.
    Delete(item);
    return true;
}

wxTreeItemId CTreeMsgHisUser::Hit(const wxPoint& at) const
{
    int flags = 0;
    const wxTreeItemId item = HitTest(at, flags);
    // Only the label and the icon count as a hit. A point on the expander or beside the text gives
    // an invalid id, which ClickNode and NodeOf both accept.
    return flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON) ? item : wxTreeItemId();
}

void CTreeMsgHisUser::ClickNode(const wxTreeItemId& item)
{
    if (!item.IsOk())
        return;
    SelectItem(item);
    const CMsgHisNode* node = NodeOf(item);
    // Friend groups and the common work group node are selected but not reported, as they have no
    // history of their own to show.
    if (node && (node->kind == MSGHIS_NODE::USER || node->kind == MSGHIS_NODE::WORK_GROUP)) {
        // The owner may fill the tree again: the node is handed on as a copy.
        const CMsgHisNode copy = *node;
        m_owner.OnShowNode(copy);
    }
}

void CTreeMsgHisUser::DoubleClickNode(const wxTreeItemId& item)
{
    const CMsgHisNode* node = NodeOf(item);
    if (node && node->kind == MSGHIS_NODE::USER) {
        // Copied for the same reason as in ClickNode: the call may lead to a refill that deletes
        // the record.
        const tagUserInfo user = node->user;
        m_owner.OnOpenSession(user);
    }
}

void CTreeMsgHisUser::OnMenuCommand(int command)
{
    // The command carries no item, so the selection stands for it; OnRightDown selects the clicked
    // user before it opens the menu.
    const CMsgHisNode* node = SelectedNode();
    if (!node || node->kind != MSGHIS_NODE::USER)
        return;
    const tagUserInfo user = node->user;
    if (command == ID_DELETE_FRIEND)
        m_owner.OnDeleteFriend(user.userid);
    else if (command == ID_REPLY)
        m_owner.OnOpenSession(user);
}

void CTreeMsgHisUser::OnLeftDown(wxMouseEvent& ev)
{
    // The expander and the rest of the row stay the tree's own.
    ev.Skip();
    ClickNode(Hit(ev.GetPosition()));
}

void CTreeMsgHisUser::OnLeftDClick(wxMouseEvent& ev)
{
    // Skip lets the control handle the event as well. The double click opens a session only for a
    // user; on other nodes just the control's own reaction remains.
    ev.Skip();
    DoubleClickNode(Hit(ev.GetPosition()));
}

void CTreeMsgHisUser::OnRightDown(wxMouseEvent& ev)
{
    const wxTreeItemId item = Hit(ev.GetPosition());
    const CMsgHisNode* node = NodeOf(item);
    if (!node || node->kind != MSGHIS_NODE::USER)
        return;
    // Must come before PopupMenu, because OnMenuCommand reads the selection to learn which user is
    // meant.
    SelectItem(item);
    wxMenu menu;
    menu.Append(ID_DELETE_FRIEND, L"删除好友(&D)");
    menu.Append(ID_REPLY, L"回复消息(&S)...");
    PopupMenu(&menu, ev.GetPosition());
}
