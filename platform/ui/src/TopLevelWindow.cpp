/*
 * Runs a frame window that draws its own border and caption around an inner panel. The wx client
 * area holds both, and m_insets says how much of it the panel leaves free. Mouse events on that
 * margin reach OnMouseEvent, which classifies them with OnNcHitTest, offers them to the OnNc
 * methods and then falls back on a native move or resize. System commands pass through the event
 * queue, and a move is reported once the window has settled. DoModal and EndDialog share
 * m_modalLoop, which is set just while the nested loop runs.
 */
#include "ui/TopLevelWindow.h"

#include <gtk/gtk.h>

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/icon.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "ui/ControlTable.h"

namespace {

constexpr long kFrameStyle = wxFRAME_SHAPED | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCAPTION | wxMINIMIZE_BOX |
                             wxMAXIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN | wxTAB_TRAVERSAL;

// The window manager snaps and settles a window after a drag; a position is
// taken as final when it has not changed for this long with the button up.
constexpr int kMoveSettleMs = 150;

GtkWindow* NativeWindow(const wxWindow* w)
{
    GtkWidget* widget = w->GetHandle();
    return widget ? GTK_WINDOW(widget) : nullptr;
}

// Returns false and leaves *edge unwritten for a hit code that names no side or corner, so test
// the result before using the edge.
bool EdgeFor(int hit, GdkWindowEdge* edge)
{
    switch (hit) {
    case HTLEFT:
        *edge = GDK_WINDOW_EDGE_WEST;
        return true;
    case HTRIGHT:
        *edge = GDK_WINDOW_EDGE_EAST;
        return true;
    case HTTOP:
        *edge = GDK_WINDOW_EDGE_NORTH;
        return true;
    case HTBOTTOM:
        *edge = GDK_WINDOW_EDGE_SOUTH;
        return true;
    case HTTOPLEFT:
        *edge = GDK_WINDOW_EDGE_NORTH_WEST;
        return true;
    case HTTOPRIGHT:
        *edge = GDK_WINDOW_EDGE_NORTH_EAST;
        return true;
    case HTBOTTOMLEFT:
        *edge = GDK_WINDOW_EDGE_SOUTH_WEST;
        return true;
    case HTBOTTOMRIGHT:
        *edge = GDK_WINDOW_EDGE_SOUTH_EAST;
        return true;
    default:
        return false;
    }
}

}  // namespace

CTopLevelWindow::CTopLevelWindow(wxWindow* parent, const wxString& title, CSize clientSize, bool sizable)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, kFrameStyle), m_sizable(sizable)
{
    // Keeps the toolkit from erasing the background first; OnNcPaint has to cover the whole area
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_client = new wxPanel(this, wxID_ANY, wxPoint(0, 0), wxSize(clientSize.cx, clientSize.cy),
                           wxTAB_TRAVERSAL | wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE);
    SetClientSize(clientSize.cx, clientSize.cy);
    m_moveTimer = new wxTimer(this);

    Bind(wxEVT_PAINT, &CTopLevelWindow::OnPaintEvent, this);
    Bind(wxEVT_SIZE, &CTopLevelWindow::OnSizeEvent, this);
    Bind(wxEVT_ACTIVATE, &CTopLevelWindow::OnActivateEvent, this);
    Bind(wxEVT_MOVE, &CTopLevelWindow::OnMoveEvent, this);
    // A dialog run by DoModal belongs to its caller, mostly on its stack: a
    // close box ends the modal loop, and a late close request (the window
    // manager's, after the loop ended) only hides it. The default handler
    // would have the toolkit delete it a second time on its next idle turn.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& ev) {
        if (m_modalLoop)
            EndDialog(IDCANCEL);
        else if (m_callerOwned)
            Hide();
        else
            ev.Skip();
    });
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MOTION, wxEVT_LEAVE_WINDOW})
        Bind(type, &CTopLevelWindow::OnMouseEvent, this);
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            // A pause in the middle of a drag also lets the timer run out, so while the button is
            // held the wait starts over instead of reporting.
            if (wxGetMouseState().LeftIsDown()) {
                m_moveTimer->StartOnce(kMoveSettleMs);
                return;
            }
            // A minimized or maximized window has no position of its own worth reporting, so
            // OnWindowMoved hears of normal placements only.
            if (!IsIconized() && !IsMaximized()) {
                const wxPoint p = GetPosition();
                OnWindowMoved(CPoint(p.x, p.y));
            }
        },
        m_moveTimer->GetId());
    if (!m_sizable)
        gtk_window_set_resizable(NativeWindow(this), FALSE);
}

CTopLevelWindow::~CTopLevelWindow()
{
    m_moveTimer->Stop();
    delete m_moveTimer;
}

void CTopLevelWindow::SetSystemFrame(bool on)
{
    if (m_systemFrame == on)
        return;
    // Read before the decoration changes and applied again at the end, so the panel keeps its size
    // when the frame around it is switched.
    const CSize client = GetClientAreaSize();
    m_systemFrame = on;
    if (GtkWindow* w = NativeWindow(this)) {
        gtk_window_set_decorated(w, on ? TRUE : FALSE);
        // An undecorated window is sized by our own frame; GTK must still let
        // the begin-resize drag through.
        gtk_window_set_resizable(w, (on ? m_sizable : true) ? TRUE : FALSE);
    }
    SetClientAreaSize(client);
}

void CTopLevelWindow::SetFrameInsets(const CRect& insets)
{
    m_insets = insets;
    PlaceClient();
    Refresh(false);
}

void CTopLevelWindow::SetClientAreaSize(CSize size)
{
    // The insets are four margins held in a CRect, not a rectangle. A 400 x 300 panel with insets
    // 4, 24, 4, 4 needs a wx client area of 408 x 328.
    SetClientSize(size.cx + m_insets.left + m_insets.right, size.cy + m_insets.top + m_insets.bottom);
    PlaceClient();
}

CSize CTopLevelWindow::GetClientAreaSize() const
{
    const wxSize s = m_client->GetSize();
    return {s.x, s.y};
}

CRect CTopLevelWindow::GetWindowRectScreen() const
{
    // Covers the frame drawn here as well as the panel, but not a decoration added by the window
    // manager.
    const wxPoint origin = ClientToScreen(wxPoint(0, 0));
    const wxSize s = GetClientSize();
    return CRect(origin.x, origin.y, origin.x + s.x, origin.y + s.y);
}

void CTopLevelWindow::SetWindowRegion(const std::optional<wxRegion>& region)
{
    const bool had = m_hasRegion;
    m_hasRegion = region.has_value();
    if (region) {
        SetShape(*region);
        return;
    }
    if (!had)
        return;
    // wx clears only the drawn shape; the input shape would stay and the
    // window would not get the clicks outside the old region.
    SetShape(wxRegion());
    // Both the top-level GDK window and the one wx draws into can carry a shape. Either may still
    // be null if the widget is not realized.
    for (GdkWindow* w : {GetHandle() ? gtk_widget_get_window(GetHandle()) : nullptr, GTKGetDrawingWindow()}) {
        if (w) {
            gdk_window_shape_combine_region(w, nullptr, 0, 0);
            gdk_window_input_shape_combine_region(w, nullptr, 0, 0);
        }
    }
}

void CTopLevelWindow::PostSysCommand(UINT command)
{
    // The command is recorded at once but runs from the event queue, after the handler that posted
    // it has returned. A close or a maximize therefore does not happen in the middle of a mouse
    // handler.
    m_issued.push_back(command);
    CallAfter([this, command] { OnSysCommand(command); });
}

void CTopLevelWindow::OnSysCommand(UINT command)
{
    switch (command) {
    case SC_MINIMIZE:
        Iconize(true);
        break;
    case SC_MAXIMIZE:
        Maximize(true);
        break;
    case SC_RESTORE:
        // Minimized is tested first, so a window that is both minimized and maximized first comes
        // back to the screen; a second restore undoes the maximizing.
        if (IsIconized())
            Iconize(false);
        else
            Maximize(false);
        break;
    case SC_CLOSE:
        Close();
        break;
    case SC_MOVE: {
        const wxPoint p = wxGetMousePosition();
        BeginNativeMove(CPoint(p.x, p.y));
        break;
    }
    case SC_SIZE: {
        const wxPoint p = wxGetMousePosition();
        BeginNativeResize(HTBOTTOMRIGHT, CPoint(p.x, p.y));
        break;
    }
    default:
        break;
    }
}

// Shows the window and blocks in a nested event loop until EndDialog stops it, then returns the
// code given there, or 0 if the loop ended in another way. The window is hidden, not destroyed,
// and the state is reset on entry so that it can be run again.
int CTopLevelWindow::DoModal()
{
    wxGUIEventLoop loop;
    m_modalCode = 0;
    m_modalEnding = false;
    m_callerOwned = true;
    {
        // The block ends the disabler before the window is hidden, so that the program's other
        // windows are enabled again and can take over the activation.
        wxWindowDisabler disabler(this);
        Show(true);
        Raise();
        m_modalLoop = &loop;
        loop.Run();
        m_modalLoop = nullptr;
    }
    Show(false);
    return m_modalCode;
}

void CTopLevelWindow::EndDialog(int code)
{
    // Only the first end counts: a second exit request would reach the loop
    // under this one.
    if (!m_modalLoop || m_modalEnding)
        return;
    m_modalCode = code;
    m_modalEnding = true;
    m_modalLoop->Exit(code);
}

void CTopLevelWindow::SetSmallIcon(const wxImage& image)
{
    if (!image.IsOk())
        return;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    SetIcon(icon);
}

// Deflates the window rectangle by the insets and tests against what is left. For a window at
// (100, 100)-(508, 428) with insets 4, 24, 4, 4 the panel is (104, 124)-(504, 424): y = 110 gives
// HTCAPTION at any x, and (506, 200) gives HTBORDER. EdgeFor knows no edge for HTBORDER, so that
// code starts no resize.
int CTopLevelWindow::OnNcHitTest(CPoint screen)
{
    const CRect w = GetWindowRectScreen();
    CRect client = w;
    client.DeflateRect(m_insets.left, m_insets.top, m_insets.right, m_insets.bottom);
    if (client.PtInRect(screen))
        return HTCLIENT;
    if (screen.y < client.top)
        return HTCAPTION;
    return HTBORDER;
}

// False means not handled, and OnMouseEvent goes on to start the native drag; true would stop it
// there.
bool CTopLevelWindow::OnNcLButtonDown(int, CPoint)
{
    return false;
}
void CTopLevelWindow::OnNcLButtonUp(int, CPoint) {}
// False lets OnMouseEvent switch between maximized and restored on a caption double click.
bool CTopLevelWindow::OnNcLButtonDblClk(int, CPoint)
{
    return false;
}
void CTopLevelWindow::OnNcMouseMove(int, CPoint) {}
void CTopLevelWindow::OnNcPaint(wxDC& dc)
{
    dc.SetBackground(GetBackgroundColour());
    dc.Clear();
}
void CTopLevelWindow::OnNcActivate(bool)
{
    // A change of activation exposes nothing by itself, so a repaint has to be asked for if the
    // frame is to look different.
    Refresh(false);
}
void CTopLevelWindow::OnWindowSized(CSize) {}
void CTopLevelWindow::OnWindowMoved(CPoint) {}

CRect CTopLevelWindow::GetWorkArea() const
{
    int index = wxDisplay::GetFromWindow(this);
    // A window that lies on no display gets the work area of the first one.
    wxDisplay display(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index));
    const wxRect r = display.GetClientArea();
    return CRect(r.x, r.y, r.x + r.width, r.y + r.height);
}

void CTopLevelWindow::BeginNativeMove(CPoint screen)
{
    // From here the window manager moves the window, using button 1 and the given root position.
    // The progress comes back as move events, not as mouse motion, which is why OnMoveEvent works
    // with a timer.
    if (GtkWindow* w = NativeWindow(this))
        gtk_window_begin_move_drag(w, 1, screen.x, screen.y, GDK_CURRENT_TIME);
}

void CTopLevelWindow::BeginNativeResize(int hit, CPoint screen)
{
    GdkWindowEdge edge;
    // EdgeFor must succeed before edge is read below, as it is not initialized.
    if (!m_sizable || !EdgeFor(hit, &edge))
        return;
    if (GtkWindow* w = NativeWindow(this))
        gtk_window_begin_resize_drag(w, edge, 1, screen.x, screen.y, GDK_CURRENT_TIME);
}

void CTopLevelWindow::OnPaintEvent(wxPaintEvent&)
{
    // wx needs a wxPaintDC created in each paint handler, even when little is drawn, or the area
    // stays marked as damaged.
    wxPaintDC dc(this);
    OnNcPaint(dc);
}

void CTopLevelWindow::OnSizeEvent(wxSizeEvent&)
{
    // Not skipped: the frame's default would stretch the panel over the
    // whole window, frame included.
    const wxSize s = GetClientSize();
    // Comes before PlaceClient, so insets changed in response to the new size already hold when
    // the panel is placed.
    OnWindowSized(CSize(s.x, s.y));
    PlaceClient();
    Refresh(false);
}

void CTopLevelWindow::OnMoveEvent(wxMoveEvent& ev)
{
    // Each move event restarts the one-shot timer, so a drag with many of them leads to one
    // OnWindowMoved after the last.
    m_moveTimer->StartOnce(kMoveSettleMs);
    ev.Skip();
}

void CTopLevelWindow::OnActivateEvent(wxActivateEvent& ev)
{
    OnNcActivate(ev.GetActive());
    ev.Skip();
}

void CTopLevelWindow::PlaceClient()
{
    const wxSize s = GetClientSize();
    // A window smaller than its insets gets a panel of size 0. Without the limit a width of 7 with
    // insets 4 and 4 would give -1, which wx reads as a default size.
    m_client->SetSize(m_insets.left, m_insets.top, std::max(0, s.x - m_insets.left - m_insets.right),
                      std::max(0, s.y - m_insets.top - m_insets.bottom));
}

void CTopLevelWindow::UpdateCursor(int hit)
{
    // Motion events come in quick succession; the cursor is set just when the hit code differs
    // from the last one.
    if (hit == m_lastCursorHit)
        return;
    m_lastCursorHit = hit;
    wxStockCursor c = wxCURSOR_ARROW;
    if (m_sizable && !IsMaximized()) {
        switch (hit) {
        case HTLEFT:
        case HTRIGHT:
            c = wxCURSOR_SIZEWE;
            break;
        case HTTOP:
        case HTBOTTOM:
            c = wxCURSOR_SIZENS;
            break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            c = wxCURSOR_SIZENWSE;
            break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            c = wxCURSOR_SIZENESW;
            break;
        default:
            break;
        }
    }
    SetCursor(wxCursor(c));
}

void CTopLevelWindow::OnMouseEvent(wxMouseEvent& ev)
{
    // Event positions are relative to the client area, while the hit test and the OnNc methods
    // take screen coordinates.
    const wxPoint sp = ClientToScreen(ev.GetPosition());
    const CPoint screen(sp.x, sp.y);
    if (ev.Leaving()) {
        // HTNOWHERE tells OnNcMouseMove that the pointer is over no frame part any more, and
        // brings back the arrow cursor.
        OnNcMouseMove(HTNOWHERE, screen);
        UpdateCursor(HTNOWHERE);
        return;
    }
    const int hit = OnNcHitTest(screen);
    if (ev.Moving() || ev.Dragging()) {
        OnNcMouseMove(hit, screen);
        UpdateCursor(hit);
    } else if (ev.LeftDown()) {
        if (OnNcLButtonDown(hit, screen))
            return;
        // The caption can be dragged while maximized, but a resize is not started then.
        // BeginNativeResize itself drops hits that are no edge.
        if (hit == HTCAPTION)
            BeginNativeMove(screen);
        else if (!IsMaximized())
            BeginNativeResize(hit, screen);
    } else if (ev.LeftUp()) {
        OnNcLButtonUp(hit, screen);
    } else if (ev.LeftDClick()) {
        if (OnNcLButtonDblClk(hit, screen))
            return;
        if (hit == HTCAPTION && m_sizable)
            PostSysCommand(IsMaximized() ? SC_RESTORE : SC_MAXIMIZE);
    }
}
