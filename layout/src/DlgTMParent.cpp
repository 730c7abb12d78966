/*
 * Gives the cell logic of CTMCell its real window. The base decides what is placed where and calls
 * the overrides here to move, show, reparent and repaint wx windows. Input goes the other way: tab
 * notifications and dropped drag records arrive as wx events and are handed to the base's
 * handlers. Windows hosted in the cell belong to others, so both ways of closing the cell move
 * them out first.
 */
#include "DlgTMParent.h"

#include <wx/dcbuffer.h>
#include <wx/dnd.h>

#include "FolderTabCtrl.h"
#include "TMWndManager.h"
#include "VideoDropTarget.h"

CDlgTMParent::CDlgTMParent(CTMWndManager* manager, wxWindow* parent, std::uint32_t index, int x, int y, int cx, int cy)
    : wxPanel(parent, wxID_ANY, wxPoint(x, y), wxSize(cx, cy), wxBORDER_NONE | wxCLIP_CHILDREN | wxTAB_TRAVERSAL),
      CTMCell(manager, index, x, y, cx, cy)
{
    // wxAutoBufferedPaintDC in OnPaint needs this style; it also stops the separate background
    // erase that would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(MakeFont(CFontSpec{L"Tahoma", 11}));
    m_strip = new CFolderTabCtrl();
    m_strip->Create(0, CRect(0, 0, cx, kFolderScrollMetric), this, IDC_TABS, FTS_BUTTONS);
    m_strip->EnableRename(false);
    // The strip stays hidden until PlaceTabStrip is told to show it.
    m_strip->Hide();
    Bind(wxEVT_FOLDERTAB_NOTIFY, &CDlgTMParent::OnTabNotify, this);
    Bind(wxEVT_PAINT, &CDlgTMParent::OnPaint, this);

    m_userPhoto = CBitmap::FromFile(GetApplicationFolder() + L"VUVIVIMT/user_photo.bmp");

    // The record is copied into the posted call, which frees it after the
    // cell has handled it.
    m_dropTarget = new CVideoDropTarget([this](std::vector<std::uint8_t> record) {
        // CallAfter lets the drop callback return first; the record is then handled from the event
        // loop, not in the middle of the drag operation.
        CallAfter([this, record = std::move(record)] { OnDropVideoData(record); });
    });
    SetDropTarget(m_dropTarget);
}

CDlgTMParent::~CDlgTMParent()
{
    // Set first, so that OnDropVideoData ignores a record that arrives while the hosted windows
    // are being moved out.
    m_destroying = true;
    ReleaseForeignWindows();
}

// The strip's model is the one drawn and clicked, so the base must work on that one; its own model
// serves only while there is no strip.
CFolderTabModel& CDlgTMParent::Tabs() { return m_strip ? m_strip->Model() : CTMCell::Tabs(); }

void CDlgTMParent::ReleaseForeignWindows()
{
    // The parent is the manager window and its parent is the host's. Without such a grandparent
    // the windows are hidden but stay children of the cell.
    wxWindow* haven = GetParent() ? GetParent()->GetParent() : nullptr;
    // A copy is walked because Reparent takes the window out of the live child list during the
    // loop.
    const wxWindowList kids = GetChildren();
    for (wxWindow* w : kids) {
        if (w == m_strip)
            continue;
        w->Hide();
        if (haven)
            w->Reparent(haven);
    }
}

// Empties and hides the cell without deleting the object. SetDropTarget deletes the old target, so
// the stored pointer has to be cleared with it.
void CDlgTMParent::DestroyParentWnd()
{
    SetDropTarget(nullptr);
    m_dropTarget = nullptr;
    ReleaseForeignWindows();
    Hide();
}

void CDlgTMParent::ReparentChild(CTMWndChild* child)
{
    if (wxWindow* w = child->GetWnd(); w && w->GetParent() != this)
        w->Reparent(this);
}

bool CDlgTMParent::IsChildWndHere(CTMWndChild* child)
{
    wxWindow* w = child->GetWnd();
    // A child that has no window yet counts as here unless it is full-screen.
    return w ? w->GetParent() == this : !child->IsFullScrn();
}

void CDlgTMParent::PlaceCellWnd(int x, int y, int cx, int cy, bool show)
{
    SetSize(x, y, cx, cy);
    if (show) {
        Show();
        // Cells are siblings in the manager window, so the shown one is raised above those it may
        // overlap.
        Raise();
    } else {
        Hide();
    }
}

void CDlgTMParent::PlaceTabStrip(bool show, int y, int cx, int cy)
{
    if (!m_strip)
        return;
    if (show) {
        m_strip->SetSize(0, y, cx, cy);
        m_strip->Show();
        m_strip->Raise();
    } else {
        m_strip->Hide();
    }
}

void CDlgTMParent::RepaintTabs()
{
    if (m_strip)
        m_strip->Refresh();
}

void CDlgTMParent::FlashTabAt(int index, bool on)
{
    if (m_strip)
        m_strip->FlashTab(index, on);
}

void CDlgTMParent::InvalidateCell() { Refresh(); }

void CDlgTMParent::StartDrag(const std::array<std::uint8_t, kDropVideoRecordSize>& record)
{
    wxCustomDataObject data(CVideoDropTarget::Format());
    data.SetData(record.size(), record.data());
    // DoDragDrop returns only when the drag has ended, so the data object and the source can live
    // on the stack.
    wxDropSource source(data, this);
    // The drag's result is not used: the drop target does the swap.
    source.DoDragDrop(wxDrag_AllowMove);
}

DropResult CDlgTMParent::OnDropVideoData(const std::vector<std::uint8_t>& record)
{
    if (m_destroying)
        return DropResult::Ignored;
    return OnDropRecord(record.data(), record.size());
}

void CDlgTMParent::OnTabNotify(CFolderTabNotifyEvent& ev)
{
    const tagFOLDERTAB_NOTIFY& rec = ev.Record();
    // Notifications are command events and climb through the parents, so a strip inside a hosted
    // window can reach this handler too; the id keeps only the cell's own strip.
    if (rec.idFrom != IDC_TABS)
        return;
    CTMCell::OnTabNotify(rec.code, rec.iItem);
}

void CDlgTMParent::OnPaint(wxPaintEvent&)
{
    // Created before the early return because a paint handler must make a paint DC even when it
    // draws nothing; otherwise the area stays invalid and paint events keep coming.
    wxAutoBufferedPaintDC dc(this);
    // With a child the child covers the cell; nothing is drawn.
    if (GetMainChild())
        return;
    const wxSize sz = GetClientSize();
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, sz.x, sz.y);
    // The picture is stretched inside the one-pixel frame: a 100 by 80 cell leaves 98 by 78. At a
    // size of 2 or less nothing would be left to draw into.
    if (m_userPhoto && m_userPhoto->IsOk() && sz.x > 2 && sz.y > 2)
        DrawBitmapPart(dc, *m_userPhoto, CRect(0, 0, m_userPhoto->Width(), m_userPhoto->Height()),
                       CRect(1, 1, sz.x - 1, sz.y - 1), true);
    // 25 points at the suite's 96 dots per inch.
    dc.SetFont(MakeFont(CFontSpec{L"黑体", 33}));
    dc.SetTextForeground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Cell indexes start at 0 but the number shown starts at 1.
    dc.DrawText(wxString::Format("%u", static_cast<unsigned>(GetWndIndex() + 1)), 20, 20);
}
