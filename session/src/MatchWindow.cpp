/*
 * Draws the frame around the shared area and lets the user resize or move it in mode 1. A resize
 * is done here: OnMouse captures the pointer, each motion goes through matchwnd::Drag to Place,
 * and EndDrag reports the area. A move is left to the window manager, so its end is inferred by a
 * timer that move events restart. Both paths finish in the owner's SetRegion.
 */
#include "MatchWindow.h"

#include <gtk/gtk.h>
#include <wx/dcclient.h>
#include <wx/display.h>

namespace {

// One drag at a time in the process, whichever frame it is in.
int g_draggedHandle = -1;

const wxColour kHatch(0, 0, 128);

// The window manager settles a window after a move; a place is final when it
// has not changed for this long with the button up.
constexpr int kMoveSettleMs = 150;

constexpr long kStyle = wxFRAME_SHAPED | wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR;

wxStockCursor StockCursor(matchwnd::Cursor c)
{
    switch (c) {
    case matchwnd::Cursor::kSizeNWSE:
        return wxCURSOR_SIZENWSE;
    case matchwnd::Cursor::kSizeNS:
        return wxCURSOR_SIZENS;
    case matchwnd::Cursor::kSizeNESW:
        return wxCURSOR_SIZENESW;
    case matchwnd::Cursor::kSizeWE:
        return wxCURSOR_SIZEWE;
    default:
        return wxCURSOR_ARROW;
    }
}

}  // namespace

CMatchWindow::CMatchWindow(IOwner& owner, int left, int top, int right, int bottom)
    : wxFrame(nullptr, wxID_ANY, wxT("ScreenShared"), wxPoint(12, 13), wxSize(300, 200), kStyle),
      m_owner(owner),
      m_moveTimer(this)
{
    // OnPaint covers the whole window itself, and this style stops the system from erasing the
    // background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (GtkWindow* w = GTK_WINDOW(GetHandle()))
        gtk_window_set_accept_focus(w, FALSE);
    Bind(wxEVT_PAINT, &CMatchWindow::OnPaint, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION})
        Bind(type, &CMatchWindow::OnMouse, this);
    // wxWidgets requires a window that captures the mouse to handle losing it; the resize then
    // ends as on a button release.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { EndDrag(); });
    // Each move event restarts the one-shot timer, so it fires only after a quiet spell. Moves
    // made by Place while m_moving is false do not start it.
    Bind(wxEVT_MOVE, [this](wxMoveEvent& ev) {
        if (m_moving)
            m_moveTimer.StartOnce(kMoveSettleMs);
        ev.Skip();
    });
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnMoveSettled(); }, m_moveTimer.GetId());
    // Gives the frame a valid shape and handles first, because MoveTo changes nothing when it
    // refuses an area below 5 x 5.
    Place(CRect(12, 13, 12 + 300, 13 + 200));
    MoveTo(left, top, right, bottom);
    SetMode(0);
}

CMatchWindow::~CMatchWindow()
{
    m_moveTimer.Stop();
    if (HasCapture())
        ReleaseMouse();
    g_draggedHandle = -1;
}

int CMatchWindow::DraggedHandle()
{
    return g_draggedHandle;
}

bool CMatchWindow::MoveTo(int left, int top, int right, int bottom)
{
    if (right - left < 5 || bottom - top < 5)
        return false;
    Place(matchwnd::WindowFor(CRect(left, top, right, bottom)));
    return true;
}

void CMatchWindow::Place(const CRect& window)
{
    m_window = window;
    SetSize(window.left, window.top, window.Width(), window.Height());
    // Only the frame is the window: the inside belongs to the screen below.
    wxRegion shape(0, 0, window.Width(), window.Height());
    // For a 300 x 200 window the hole is 290 x 190, starting at 5, 5.
    shape.Subtract(wxRect(matchwnd::kFrame, matchwnd::kFrame, window.Width() - 2 * matchwnd::kFrame,
                          window.Height() - 2 * matchwnd::kFrame));
    SetShape(shape);
    // The handles depend on the size, so they are renewed before the repaint that draws them.
    m_handles = matchwnd::Handles(window.Width(), window.Height());
    Refresh(false);
    Update();
}

void CMatchWindow::GetRect(int& left, int& top, int& right, int& bottom) const
{
    const CRect r = GetFramedRect();
    left = r.left;
    top = r.top;
    right = r.right;
    bottom = r.bottom;
}

CRect CMatchWindow::GetFramedRect() const
{
    // Qualified because this class's own GetRect, with four output arguments, hides the base one.
    const wxRect r = wxWindow::GetRect();
    return matchwnd::Framed(CRect(r.x, r.y, r.x + r.width, r.y + r.height));
}

void CMatchWindow::SetMode(int mode)
{
    m_mode = mode;
    Refresh(false);
}

void CMatchWindow::ShowFrame()
{
    if (!IsShown())
        ShowWithoutActivating();
}

void CMatchWindow::HideFrame()
{
    Hide();
}

CRect CMatchWindow::ScreenBounds() const
{
    const wxRect g = wxDisplay(0u).GetGeometry();
    return CRect(g.x, g.y, g.x + g.width, g.y + g.height);
}

int CMatchWindow::HitTest(CPoint screen) const
{
    if (m_mode != 1)
        return HTNOWHERE;
    const wxPoint origin = GetPosition();
    const wxSize size = GetSize();
    const int handle = matchwnd::HandleAt(CPoint(screen.x - origin.x, screen.y - origin.y), size.x, size.y);
    return handle >= 0 ? matchwnd::HitCodeFor(handle) : HTCAPTION;
}

void CMatchWindow::OnMouse(wxMouseEvent& ev)
{
    const wxPoint sp = ClientToScreen(ev.GetPosition());
    const CPoint screen(sp.x, sp.y);
    if (m_mode != 1)
        return;
    const wxPoint origin = GetPosition();
    const wxSize size = GetSize();
    if (ev.LeftDown()) {
        const int handle = matchwnd::HandleAt(CPoint(screen.x - origin.x, screen.y - origin.y), size.x, size.y);
        if (handle < 0) {
            // The window manager moves it; the end of the move is when its
            // place settles.
            m_moving = true;
            if (GtkWindow* w = GTK_WINDOW(GetHandle()))
                gtk_window_begin_move_drag(w, 1, screen.x, screen.y, GDK_CURRENT_TIME);
            return;
        }
        g_draggedHandle = handle;
        // Taken from the real window, since the window manager may have moved it after the last
        // Place.
        m_window = CRect(origin.x, origin.y, origin.x + size.x, origin.y + size.y);
        if (!HasCapture())
            CaptureMouse();
        return;
    }
    if (ev.LeftUp()) {
        // No handle is held, so there is no resize to finish; a move is reported by OnMoveSettled
        // instead.
        if (g_draggedHandle < 0)
            return;
        if (HasCapture())
            ReleaseMouse();
        EndDrag();
        return;
    }
    // The handle index is shared by the whole process; the capture shows that the drag belongs to
    // this frame.
    if (g_draggedHandle >= 0 && HasCapture()) {
        // Place stores its result in m_window, so each step starts from the previous one. Drag
        // alters only the held edges, which keeps the opposite ones where they were at the press.
        Place(matchwnd::Drag(g_draggedHandle, m_window, screen, ScreenBounds()));
        return;
    }
    const int handle = matchwnd::HandleAt(CPoint(screen.x - origin.x, screen.y - origin.y), size.x, size.y);
    if (handle != m_cursorHit) {
        m_cursorHit = handle;
        SetCursor(wxCursor(StockCursor(matchwnd::CursorFor(handle))));
    }
}

void CMatchWindow::EndDrag()
{
    // Button release and capture loss can both lead here; clearing the index before the report
    // lets a drag be reported only once.
    if (g_draggedHandle < 0)
        return;
    g_draggedHandle = -1;
    const CRect r = matchwnd::Framed(m_window);
    m_owner.SetRegion(r.left, r.top, r.right, r.bottom);
}

void CMatchWindow::OnMoveSettled()
{
    // The pointer may just be resting in mid-move, so wait another interval while the button is
    // down.
    if (wxGetMouseState().LeftIsDown()) {
        m_moveTimer.StartOnce(kMoveSettleMs);
        return;
    }
    if (!m_moving)
        return;
    m_moving = false;
    // Read back from the window because the window manager, not Place, chose the new position;
    // m_window is then brought in line.
    const CRect r = GetFramedRect();
    m_window = matchwnd::WindowFor(r);
    m_owner.SetRegion(r.left, r.top, r.right, r.bottom);
}

void CMatchWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize size = GetSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetBrush(wxBrush(kHatch, wxBRUSHSTYLE_FDIAGONAL_HATCH));
    dc.DrawRectangle(0, 0, size.x, size.y);
    if (m_mode != 1)
        return;
    dc.SetBrush(*wxBLACK_BRUSH);
    for (const CPoint& h : m_handles)
        dc.DrawRectangle(h.x, h.y, matchwnd::kHandle, matchwnd::kHandle);
}
