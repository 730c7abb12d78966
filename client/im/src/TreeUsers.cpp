#include "im/TreeUsers.h"

#include <algorithm>

#include <wx/dnd.h>
#include <wx/textctrl.h>

#include "base/TextConv.h"
#include "skin/SkinApi.h"

namespace {

// The id a node stands for; the records stay in the friends tree.
class CNodeData : public wxTreeItemData {
public:
    CNodeData(FRIEND_NODE kind, std::uint32_t id) : kind(kind), id(id) {}
    FRIEND_NODE kind;
    std::uint32_t id;
};

// Near an edge of the client area a drag scrolls the tree.
constexpr int kScrollMargin = 10;

}  // namespace

// The tree's drop target: answers only a drag this tree started.
class CTreeDropTarget : public wxDropTarget {
public:
    explicit CTreeDropTarget(CTreeUsers& tree)
        : wxDropTarget(new wxCustomDataObject(wxDataFormat(CTreeUsers::kDropFormat))), m_tree(tree)
    {
    }
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override { return m_tree.DropEnter(x, y, def); }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult def) override { return m_tree.DropOver(x, y, def); }
    bool OnDrop(wxCoord x, wxCoord y) override { return m_tree.Drop(x, y); }
    wxDragResult OnData(wxCoord, wxCoord, wxDragResult def) override { return def; }

private:
    CTreeUsers& m_tree;
};

CTreeUsers::CTreeUsers(wxWindow* parent, ITreeUsersOwner& owner)
    : CSkinTree(parent, IDC_TREE, wxDefaultPosition, wxDefaultSize,
                wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_FULL_ROW_HIGHLIGHT | wxTR_SINGLE),
      m_owner(owner)
{
    AddRoot(L"");
    SetShowSelAlways(true);
    SetDropTarget(new CTreeDropTarget(*this));
    Bind(wxEVT_LEFT_DOWN, &CTreeUsers::OnLeftDown, this);
    Bind(wxEVT_RIGHT_DOWN, &CTreeUsers::OnRightDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CTreeUsers::OnDoubleClick, this);
    Bind(wxEVT_TREE_BEGIN_DRAG, &CTreeUsers::OnBeginDrag, this);
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CTreeUsers::OnBeginLabelEdit, this);
    Bind(wxEVT_TREE_END_LABEL_EDIT, &CTreeUsers::OnEndLabelEdit, this);
    Bind(wxEVT_TREE_ITEM_EXPANDED, &CTreeUsers::OnExpansion, this);
    Bind(wxEVT_TREE_ITEM_COLLAPSED, &CTreeUsers::OnExpansion, this);
}

CTreeUsers::~CTreeUsers()
{
    // The friends tree tells its manager, not this view: the panel named
    // this view to the manager and takes it back.
    SetImageListEx(nullptr);
    SetImageList(nullptr);
}

void CTreeUsers::Attach(CFriendTree* tree)
{
    m_tree = tree;
    ShowTree();
}

void CTreeUsers::AddImage(wxImageList& list, const std::wstring& path)
{
    wxImage image;
    if (!wxFileExists(path) || !image.LoadFile(path, wxBITMAP_TYPE_BMP) || image.GetHeight() < 16)
        return;
    // White is the transparent colour of the status pictures.
    image.SetMaskColour(255, 255, 255);
    for (int x = 0; x + 16 <= image.GetWidth(); x += 16)
        list.Add(wxBitmap(image.GetSubImage(wxRect(x, 0, 16, 16))));
}

void CTreeUsers::LoadImages(const std::wstring& appFolder)
{
    auto images = std::make_unique<wxImageList>(16, 16, true, 10);
    AddImage(*images, appFolder + L"Languages/user.bmp");
    AddImage(*images, appFolder + L"Languages/user_busy.bmp");
    AddImage(*images, appFolder + L"Languages/user_leave.bmp");
    SetImageListEx(images.get());
    SetImageList(images.get());
    m_images = std::move(images);
    Refresh(false);
}

// --- showing the friends tree ---

void CTreeUsers::OnFriendTreeChanged()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    CallAfter([this] {
        m_rebuildQueued = false;
        ShowTree();
    });
}

void CTreeUsers::ShowTree()
{
    // An open editor belongs to its node: the tree shows the changes once
    // the editing ends.
    if (IsRenaming())
        return;
    std::optional<std::pair<FRIEND_NODE, std::uint32_t>> selected;
    const wxTreeItemId sel = GetSelection();
    if (sel.IsOk() && KindOf(sel) != FRIEND_NODE::NONE)
        selected = std::make_pair(KindOf(sel), IdOf(sel));
    m_rebuilding = true;
    Freeze();
    DeleteChildren(GetRootItem());
    if (m_tree && m_tree->GetFriendCount() == 0)
        m_openedFirst = false;
    if (m_tree) {
        bool first = true;
        for (const CFriendTree::CGroup& g : m_tree->Groups()) {
            const wxTreeItemId node =
                AppendItem(GetRootItem(), g.caption, CFriendTree::kImageGroup, CFriendTree::kImageGroup,
                           new CNodeData(FRIEND_NODE::GROUP, g.record.groupid));
            for (const FRIEND_RECORD& f : g.friends) {
                const int image = CFriendTree::ImageForStatus(f.status);
                AppendItem(node, CFriendTree::FriendCaption(f), image, image,
                           new CNodeData(FRIEND_NODE::FRIEND, f.userid));
            }
            // The first group opens with its first friend.
            if (first && !g.friends.empty() && !m_openedFirst) {
                m_expanded.insert(g.record.groupid);
                m_openedFirst = true;
            }
            if (m_expanded.count(g.record.groupid) != 0 && ItemHasChildren(node))
                Expand(node);
            first = false;
        }
    }
    Thaw();
    m_rebuilding = false;
    if (selected) {
        const wxTreeItemId again =
            selected->first == FRIEND_NODE::GROUP ? FindGroupNode(selected->second) : FindFriendNode(selected->second);
        if (again.IsOk())
            SelectItem(again);
    }
}

void CTreeUsers::OnExpansion(wxTreeEvent& ev)
{
    ev.Skip();
    if (m_rebuilding || KindOf(ev.GetItem()) != FRIEND_NODE::GROUP)
        return;
    if (ev.GetEventType() == wxEVT_TREE_ITEM_EXPANDED)
        m_expanded.insert(IdOf(ev.GetItem()));
    else
        m_expanded.erase(IdOf(ev.GetItem()));
}

// --- nodes ---

FRIEND_NODE CTreeUsers::KindOf(const wxTreeItemId& item) const
{
    const auto* data = item.IsOk() ? static_cast<const CNodeData*>(GetItemData(item)) : nullptr;
    return data ? data->kind : FRIEND_NODE::NONE;
}

std::uint32_t CTreeUsers::IdOf(const wxTreeItemId& item) const
{
    const auto* data = item.IsOk() ? static_cast<const CNodeData*>(GetItemData(item)) : nullptr;
    return data ? data->id : 0;
}

wxTreeItemId CTreeUsers::FindGroupNode(std::uint32_t groupid) const
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId g = GetFirstChild(GetRootItem(), cookie); g.IsOk(); g = GetNextChild(GetRootItem(), cookie))
        if (IdOf(g) == groupid)
            return g;
    return {};
}

wxTreeItemId CTreeUsers::FindFriendNode(std::uint32_t uid) const
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId g = GetFirstChild(GetRootItem(), cookie); g.IsOk(); g = GetNextChild(GetRootItem(), cookie)) {
        wxTreeItemIdValue inner;
        for (wxTreeItemId f = GetFirstChild(g, inner); f.IsOk(); f = GetNextChild(g, inner))
            if (IdOf(f) == uid)
                return f;
    }
    return {};
}

std::optional<std::uint32_t> CTreeUsers::GroupOf(const wxTreeItemId& item) const
{
    switch (KindOf(item)) {
    case FRIEND_NODE::GROUP:
        return IdOf(item);
    case FRIEND_NODE::FRIEND:
        return IdOf(GetItemParent(item));
    default:
        return std::nullopt;
    }
}

std::vector<std::uint32_t> CTreeUsers::FriendsOfGroup(std::uint32_t groupid) const
{
    std::vector<std::uint32_t> uids;
    const wxTreeItemId group = FindGroupNode(groupid);
    if (!group.IsOk())
        return uids;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId f = GetFirstChild(group, cookie); f.IsOk(); f = GetNextChild(group, cookie))
        uids.push_back(IdOf(f));
    return uids;
}

int CTreeUsers::GetFriendNodeCount() const
{
    int n = 0;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId g = GetFirstChild(GetRootItem(), cookie); g.IsOk(); g = GetNextChild(GetRootItem(), cookie))
        n += static_cast<int>(GetChildrenCount(g, false));
    return n;
}

std::uint32_t CTreeUsers::GetSelectedFriend() const
{
    const wxTreeItemId sel = GetSelection();
    return KindOf(sel) == FRIEND_NODE::FRIEND ? IdOf(sel) : 0;
}

std::int64_t CTreeUsers::GetSelectedGroup() const
{
    const wxTreeItemId sel = GetSelection();
    return KindOf(sel) == FRIEND_NODE::GROUP ? static_cast<std::int64_t>(IdOf(sel)) : -1;
}

// --- mouse ---

void CTreeUsers::OnLeftDown(wxMouseEvent& ev)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(ev.GetPosition(), flags);
    if (KindOf(item) == FRIEND_NODE::GROUP && (flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON))) {
        SelectItem(item);
        Freeze();
        Toggle(item);
        Thaw();
        return;
    }
    if (KindOf(item) == FRIEND_NODE::FRIEND && (flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON))) {
        wxRect text;
        if (GetBoundingRect(item, text, true)) {
            // The node's text widened over its picture.
            const wxPoint at = ClientToScreen(wxPoint(text.x - 16, text.y));
            const std::uint32_t uid = IdOf(item);
            // After the default processing has selected the node.
            CallAfter([this, uid, at] { m_owner.OnFriendCard(uid, at.x, at.y); });
        }
    }
    ev.Skip();
}

void CTreeUsers::OnDoubleClick(wxMouseEvent& ev)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(ev.GetPosition(), flags);
    if (KindOf(item) != FRIEND_NODE::FRIEND) {
        ev.Skip();
        return;
    }
    SelectItem(item);
    m_owner.OnOpenFriend(IdOf(item));
}

CMenu* CTreeUsers::PrepareMenu(const wxTreeItemId& item, const wchar_t** name)
{
    const FRIEND_NODE kind = KindOf(item);
    const wchar_t* menuName = FriendTreeMenuName(kind);
    if (name)
        *name = menuName;
    CMenu* menu = GetSkinMenu(menuName);
    if (menu && kind == FRIEND_NODE::GROUP) {
        const bool builtIn = CFriendTree::IsBuiltInGroup(IdOf(item));
        menu->EnableMenuItem(ID_GROUP_DELETE, !builtIn);
        menu->EnableMenuItem(ID_GROUP_RENAME, !builtIn);
    }
    return menu;
}

void CTreeUsers::OnRightDown(wxMouseEvent& ev)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(ev.GetPosition(), flags);
    if (item.IsOk() && KindOf(item) != FRIEND_NODE::NONE)
        SelectItem(item);
    else
        Unselect();
    const wchar_t* name = nullptr;
    if (!PrepareMenu(item, &name))
        return;
    const wxPoint screen = ClientToScreen(ev.GetPosition());
    const UINT chosen = TrackSkinPopupMenu(name, CPoint(screen.x, screen.y), 0, TPM_RETURNCMD, this);
    if (chosen != 0)
        m_owner.OnTreeCommand(chosen);
}

// --- renaming ---

void CTreeUsers::StartRename(const wxTreeItemId& item)
{
    if (KindOf(item) == FRIEND_NODE::NONE)
        return;
    SetWindowStyleFlag(GetWindowStyleFlag() | wxTR_EDIT_LABELS);
    EditLabel(item);
}

void CTreeUsers::OnBeginLabelEdit(wxTreeEvent& ev)
{
    const wxTreeItemId item = ev.GetItem();
    const FRIEND_NODE kind = KindOf(item);
    if (!m_tree || kind == FRIEND_NODE::NONE)
        return;
    m_renaming = item;
    if (kind == FRIEND_NODE::GROUP) {
        const CFriendTree::CGroup* g = m_tree->FindGroup(IdOf(item));
        // A built-in group keeps its caption in the editor.
        if (!g || CFriendTree::IsBuiltInGroup(g->record.groupid))
            return;
        m_beforeRename = PA2W(g->record.groupname);
    } else {
        const FRIEND_RECORD* r = m_tree->FindFriendRecord(IdOf(item));
        m_beforeRename = r ? PA2W(r->nickname) : std::wstring();
    }
    CallAfter([this] {
        if (wxTextCtrl* editor = GetEditControl()) {
            editor->SetMaxLength(kRenameLimit);
            editor->ChangeValue(m_beforeRename);
            editor->SelectAll();
        }
    });
}

void CTreeUsers::OnEndLabelEdit(wxTreeEvent& ev)
{
    // The caption never comes from the editor: it is rebuilt from the
    // records, which change when the server answers.
    ev.Veto();
    const std::wstring edited = ev.IsEditCancelled() ? m_beforeRename : ev.GetLabel().ToStdWstring();
    CallAfter([this, edited] { FinishRename(edited); });
}

void CTreeUsers::FinishRename(const std::wstring& edited)
{
    const wxTreeItemId item = m_renaming;
    m_renaming = wxTreeItemId();
    SetWindowStyleFlag(GetWindowStyleFlag() & ~wxTR_EDIT_LABELS);
    const std::wstring before = m_beforeRename;
    m_beforeRename.clear();
    if (item.IsOk() && m_tree) {
        const std::uint32_t id = IdOf(item);
        if (KindOf(item) == FRIEND_NODE::GROUP) {
            if (!CFriendTree::IsBuiltInGroup(id))
                if (auto text = GroupRenameRequest(id, before, edited))
                    m_owner.OnRenameGroup(id, *text);
        } else if (KindOf(item) == FRIEND_NODE::FRIEND) {
            if (auto text = FriendRenameRequest(before, edited))
                m_owner.OnRenameFriend(id, *text);
        }
    }
    ShowTree();
}

// --- dragging ---

std::string CTreeUsers::DropBlock(std::uint32_t uid)
{
    std::string block(5, '\0');
    block[0] = 2;
    for (int i = 0; i < 4; ++i)
        block[1 + i] = static_cast<char>((uid >> (8 * i)) & 0xFF);
    return block;
}

bool CTreeUsers::BeginFriendDrag(const wxTreeItemId& item, std::string* block)
{
    if (KindOf(item) != FRIEND_NODE::FRIEND)
        return false;
    m_dragUid = IdOf(item);
    m_dragGroup = IdOf(GetItemParent(item));
    SelectItem(item);
    m_dragging = true;
    m_dropped = false;
    if (block)
        *block = DropBlock(m_dragUid);
    return true;
}

void CTreeUsers::OnBeginDrag(wxTreeEvent& ev)
{
    std::string block;
    if (!BeginFriendDrag(ev.GetItem(), &block))
        return;
    wxCustomDataObject data{wxDataFormat(kDropFormat)};
    data.SetData(block.size(), block.data());
    wxDropSource source(data, this);
    source.DoDragDrop(wxDrag_AllowMove);
    EndFriendDrag();
}

void CTreeUsers::EndFriendDrag()
{
    m_dragging = false;
    if (!m_dropped)
        return;
    m_dropped = false;
    if (auto target = DragMoveTarget(true, m_dragGroup, GroupOf(GetSelection())))
        m_owner.OnMoveFriend(m_dragUid, *target);
}

wxDragResult CTreeUsers::DropEnter(wxCoord, wxCoord, wxDragResult)
{
    return m_dragging ? wxDragMove : wxDragNone;
}

void CTreeUsers::ScrollColumns(int columns)
{
    // One horizontal scroll unit per column; the view stops at its ends.
    int x = 0, y = 0;
    GetViewStart(&x, &y);
    Scroll(std::max(0, x + columns), -1);
}

wxDragResult CTreeUsers::DropOver(wxCoord x, wxCoord y, wxDragResult)
{
    if (!m_dragging)
        return wxDragNone;
    int flags = 0;
    const wxTreeItemId item = HitTest(wxPoint(x, y), flags);
    if (item.IsOk() && KindOf(item) != FRIEND_NODE::NONE) {
        if (KindOf(item) == FRIEND_NODE::GROUP && !IsExpanded(item) && ItemHasChildren(item))
            Expand(item);
        SelectItem(item);
    }
    const wxSize size = GetClientSize();
    if (y >= size.y - kScrollMargin)
        ScrollLines(1);
    else if (y <= kScrollMargin)
        ScrollLines(-1);
    if (x >= size.x - kScrollMargin)
        ScrollColumns(1);
    else if (x <= kScrollMargin)
        ScrollColumns(-1);
    return wxDragMove;
}

bool CTreeUsers::Drop(wxCoord, wxCoord)
{
    if (!m_dragging)
        return false;
    m_dropped = true;
    return true;
}
