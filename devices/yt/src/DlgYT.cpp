/*
 * Draws the camera control's button strip and speed bar and turns mouse events into calls on
 * m_model, which holds the hot button, the press and the speed. Each mouse handler notes the hot
 * button and speed, lets the model react, then calls Sync to bring mouse capture and the picture
 * into line. CDlgYT wraps the window for callers and copes with the window being gone, so its
 * methods check m_wnd first.
 */
#include "DlgYT.h"

#include <wx/dcbuffer.h>

#include "DialogUnits.h"
#include "YTBitmaps.h"
#include "ui/Gdi.h"

namespace {

constexpr COLORREF kBarFrame = RGB(0x1C, 0x3C, 0xB4);
constexpr COLORREF kBarFill = RGB(0xFF, 0xFF, 0xFF);

}  // namespace

// The base is default-constructed and the window made later by Create, because the background
// style and the hidden state have to be set beforehand. wxBG_STYLE_PAINT is what the buffered
// paint DC in OnPaint relies on.
CYTPanelWnd::CYTPanelWnd(wxWindow* parent, IDlgYTNotify* notify) : m_model(notify)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    const CRect r = DluRect(0, 0, 190, 10);
    // Created hidden: the owner places and shows it.
    Hide();
    Create(parent, wxID_ANY, wxPoint(0, 0), wxSize(r.Width(), r.Height()), wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE);
    SetFont(MakeFont(CFontSpec{L"Tahoma", 11}));
    // The size handler is not bound yet during Create, so the model gets its first size, 285 x 16
    // pixels, by hand.
    m_model.Resize(r.Width(), r.Height());
    Bind(wxEVT_PAINT, &CYTPanelWnd::OnPaint, this);
    Bind(wxEVT_SIZE, &CYTPanelWnd::OnSize, this);
    Bind(wxEVT_MOTION, &CYTPanelWnd::OnMouse, this);
    Bind(wxEVT_LEFT_DOWN, &CYTPanelWnd::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &CYTPanelWnd::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CYTPanelWnd::OnMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &CYTPanelWnd::OnMouse, this);
    Bind(wxEVT_ENTER_WINDOW, &CYTPanelWnd::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CYTPanelWnd::OnCaptureLost, this);
}

void CYTPanelWnd::SetSpeed(int speed)
{
    m_model.SetSpeed(speed);
    Refresh(false);
}

void CYTPanelWnd::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const CBitmap& normal = YTBitmap(kYTBitmapButtons);
    const CBitmap& hot = YTBitmap(kYTBitmapButtonsHot);
    for (int i = 0; i < CYTPanelModel::kButtons; ++i) {
        const CRect cell = m_model.CellRect(i);
        // The same rectangle serves as source and target, so the button bitmaps must be laid out
        // exactly like the panel's cells.
        DrawBitmapPart(dc, i == m_model.GetHot() ? hot : normal, cell, cell, false);
    }
    // The tile covers everything right of kBarLeft, so it has to be painted before the frame and
    // the fill.
    const CBitmap& tile = YTBitmap(kYTBitmapTile);
    TileBitmapPart(dc, tile, CRect(0, 0, tile.Width(), tile.Height()),
                   CRect(CYTPanelModel::kBarLeft, 0, size.x, size.y));
    FrameRect(dc, m_model.FrameRect(), kBarFrame);
    FillSolidRect(dc, m_model.FillRect(), kBarFill);
}

void CYTPanelWnd::OnMouse(wxMouseEvent& ev)
{
    const int hot = m_model.GetHot();
    const int speed = m_model.GetSpeed();
    const int x = ev.GetX(), y = ev.GetY();
    const wxEventType type = ev.GetEventType();
    // A pointer that jumps into the panel may report no motion, only that
    // it entered.
    if (type == wxEVT_MOTION || type == wxEVT_ENTER_WINDOW)
        m_model.OnMouseMove(x, y);
    // A second press soon after a first comes as a double click only.
    else if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK)
        m_model.OnLeftDown(x, y);
    else if (type == wxEVT_LEFT_UP)
        m_model.OnLeftUp(x, y);
    // Held by a press, the panel may hear of the pointer leaving it only by
    // this event: it is the move that takes the pointer outside.
    else if (type == wxEVT_LEAVE_WINDOW && m_model.IsPressing())
        m_model.OnMouseMove(x, y);
    else if (type == wxEVT_LEAVE_WINDOW)
        m_model.OnMouseLeave();
    Sync(hot, speed);
}

// wxWidgets expects a window that captures the mouse to handle this event. The capture is already
// gone here, so the model is told and Sync has nothing to release.
void CYTPanelWnd::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    const int hot = m_model.GetHot();
    const int speed = m_model.GetSpeed();
    m_model.OnCaptureLost();
    Sync(hot, speed);
}

void CYTPanelWnd::OnSize(wxSizeEvent& ev)
{
    const wxSize size = GetClientSize();
    m_model.Resize(size.x, size.y);
    Refresh(false);
    ev.Skip();
}

// Takes the hot button and speed from before the event and repaints if either differs now. Capture
// lasts as long as a press, so a button let go outside the panel is still heard; the HasCapture
// checks prevent capturing twice or releasing a capture not held.
void CYTPanelWnd::Sync(int hot, int speed)
{
    if (m_model.IsPressing() && !HasCapture())
        CaptureMouse();
    else if (!m_model.IsPressing() && HasCapture())
        ReleaseMouse();
    if (hot != m_model.GetHot() || speed != m_model.GetSpeed())
        Refresh(false);
}

CDlgYT::~CDlgYT()
{
    Release();
}

// m_wnd is cleared before the window is destroyed, so a second call, such as the destructor's
// after an explicit Release, does nothing. Capture is given back first because a window must not
// be destroyed while holding it.
void CDlgYT::Release()
{
    if (CYTPanelWnd* wnd = m_wnd.get()) {
        m_wnd.Release();
        if (wnd->HasCapture())
            wnd->ReleaseMouse();
        wnd->Destroy();
    }
}

void CDlgYT::SetSpeed(int speed)
{
    if (m_wnd)
        m_wnd->SetSpeed(speed);
}

// Gives an empty rectangle once the window is gone; a null rect is ignored.
void CDlgYT::GetWindowRect(CRect* rect)
{
    if (!rect)
        return;
    *rect = m_wnd ? CRect(CPoint(m_wnd->GetScreenPosition().x, m_wnd->GetScreenPosition().y),
                          CSize(m_wnd->GetSize().x, m_wnd->GetSize().y))
                  : CRect();
}

bool CDlgYT::SetWindowPos(wxWindow*, int x, int y, int cx, int cy, UINT flags)
{
    if (!m_wnd)
        return false;
    const wxPoint pos = (flags & SWP_NOMOVE) ? m_wnd->GetPosition() : wxPoint(x, y);
    const wxSize size = (flags & SWP_NOSIZE) ? m_wnd->GetSize() : wxSize(cx, cy);
    // Without wxSIZE_ALLOW_MINUS_ONE, wxWidgets would read a coordinate of -1 as "keep the current
    // one" instead of one pixel outside the parent.
    m_wnd->SetSize(pos.x, pos.y, size.x, size.y, wxSIZE_ALLOW_MINUS_ONE);
    // Show wins if both flags are set; with neither, visibility stays unchanged.
    if (flags & SWP_SHOWWINDOW)
        m_wnd->Show();
    else if (flags & SWP_HIDEWINDOW)
        m_wnd->Hide();
    return true;
}

bool CDlgYT::ShowWindow(int command)
{
    if (!m_wnd)
        return false;
    // Read before the change, since the caller is told the earlier state. This is the window's own
    // flag, whereas IsWindowVisible also needs its parents to be shown.
    const bool was = m_wnd->IsShown();
    m_wnd->Show(command != SW_HIDE);
    return was;
}

bool CDlgYT::IsWindowVisible()
{
    return m_wnd && m_wnd->IsShownOnScreen();
}

wxWindow* CDlgYT::GetWnd()
{
    return m_wnd.get();
}

// The caller owns the returned object, while the window itself is a child of parent. A window
// whose Create failed has no handle and is destroyed here.
IDlgYT* CreateDlgYT(IDlgYTNotify* notify, wxWindow* parent)
{
    if (!parent)
        return nullptr;
    auto* wnd = new CYTPanelWnd(parent, notify);
    if (!wnd->GetHandle()) {
        wnd->Destroy();
        return nullptr;
    }
    return new CDlgYT(wnd);
}
