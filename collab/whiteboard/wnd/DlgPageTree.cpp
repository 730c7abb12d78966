/*
 * Shows the model's nodes as a two-level tree under a hidden root and turns a left press on a page
 * into a page command. Rebuild copies the nodes into tree items and stores the data and image
 * number of the node with its item; a press is hit-tested, TargetOf reads those stored values
 * back, and the result goes to the board's engine. The panel holds the picture list that the tree
 * borrows and fits the tree to its own size.
 */
#include "DlgPageTree.h"

#include "WBCanvasWnd.h"
#include "WBImages.h"

namespace {
class CNodeData : public wxTreeItemData {
public:
    CNodeData(std::uint32_t data, int image) : value(data), image(image) {}
    std::uint32_t value;
    int image;
};
}  // namespace

CTreePageCtrl::CTreePageCtrl(wxWindow* parent, CWBCanvasWnd& board)
    : wxTreeCtrl(parent, IDC_TREE, wxDefaultPosition, wxDefaultSize,
                 wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE | wxBORDER_STATIC),
      m_board(board)
{
    AddRoot(L"");
    Bind(wxEVT_LEFT_DOWN, &CTreePageCtrl::OnLeftDown, this);
}

void CTreePageCtrl::Rebuild(const CTreePage& model)
{
    Freeze();
    // The hidden root stays; deleting its children also deletes their CNodeData, which the tree
    // owns.
    DeleteChildren(GetRootItem());
    for (const CTreeNode& top : model.Top()) {
        const wxTreeItemId t = AppendItem(GetRootItem(), top.text, top.image, -1, new CNodeData(top.data, top.image));
        for (const CTreeNode& child : top.children)
            AppendItem(t, child.text, child.image, -1, new CNodeData(child.data, child.image));
        if (top.expanded)
            Expand(t);
    }
    Thaw();
}

std::uint32_t CTreePageCtrl::TargetOf(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return 0;
    const wxTreeItemId parent = GetItemParent(item);
    if (!parent.IsOk() || parent == GetRootItem())
        return 0;
    const auto* p = static_cast<CNodeData*>(GetItemData(parent));
    const auto* n = static_cast<CNodeData*>(GetItemData(item));
    // Top-level items were turned away above because their parent is the root. Under a parent with
    // another image than 0 or 2 a press gives no page.
    if (!p || !n || (p->image != 0 && p->image != 2))
        return 0;
    return n->value;
}

void CTreePageCtrl::OnLeftDown(wxMouseEvent& ev)
{
    // Skip leaves the control its own handling of the press, such as opening a branch.
    ev.Skip();
    int flags = 0;
    const wxTreeItemId item = HitTest(ev.GetPosition(), flags);
    // ONITEM covers the icon and the label, so a press on the expander button goes to no page.
    if (!item.IsOk() || !(flags & wxTREE_HITTEST_ONITEM))
        return;
    SelectItem(item);
    if (const std::uint32_t page = TargetOf(item))
        m_board.Engine().PageCommand(2, static_cast<int>(page));
}

CDlgPageTree::CDlgPageTree(wxWindow* parent, CWBCanvasWnd& board)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 300)), m_images(16, 16, true, 4)
{
    Hide();
    m_tree = new CTreePageCtrl(this, board);
    // The order sets the image numbers that the nodes refer to: 9025 becomes 0, 9026 1, 9024 2 and
    // 9027 3.
    for (int id : {9025, 9026, 9024, 9027}) {
        wxImage image = WBPicture(id);
        image.SetMaskColour(255, 255, 255);
        m_images.Add(wxBitmap(image));
    }
    m_tree->SetImageList(&m_images);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        const wxSize s = GetClientSize();
        // One pixel column stays free at the right, so a width of 100 gives 99; without the lower
        // limit a width of 0 would give -1, which wx reads as a default size.
        m_tree->SetSize(0, 0, std::max(0, s.x - 1), s.y);
    });
}
