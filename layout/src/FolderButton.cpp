/*
 * Draws an arrow button and turns presses into calls of the command callback. A press captures the
 * mouse and starts the timer, each tick fires a command, and the release stops the timer and fires
 * once more. m_pushed ties these together: it shifts the drawing and decides whether a release
 * still counts.
 */
#include "FolderButton.h"

#include <wx/dcbuffer.h>

#include "FolderTabModel.h"
#include "ui/Gdi.h"

CFolderButton::CFolderButton(wxWindow* parent, int id, std::function<void(int)> onCommand)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(kFolderScrollMetric, kFolderScrollMetric), wxBORDER_NONE),
      m_onCommand(std::move(onCommand)), m_timer(this)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CFolderButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CFolderButton::OnLeftDown, this);
    // The second press of a fast pair arrives as a double-click and not as a button-down; without
    // this line it would be lost.
    Bind(wxEVT_LEFT_DCLICK, &CFolderButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CFolderButton::OnLeftUp, this);
    Bind(wxEVT_TIMER, &CFolderButton::OnTimer, this);
    // Losing the capture cancels the press without a command. With m_pushed cleared, a later
    // release does not fire either.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        m_timer.Stop();
        m_pushed = false;
        Refresh();
    });
}

void CFolderButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    const int w = sz.x;
    const int h = sz.y;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ToWx(kFolderBackColour)));
    dc.DrawRectangle(0, 0, w, h);
    const int shift = m_pushed ? 1 : 0;
    const COLORREF shadow = GetSysColour(SysColour::ButtonShadow);
    const wxColour pen = IsEnabled() ? *wxBLACK : ToWx(shadow);
    dc.SetPen(wxPen(pen));
    dc.DrawLine(0, 0, w, 0);

    const wxColour light = m_pushed ? ToWx(kFolderBackColour) : *wxWHITE;
    const wxColour dark = ToWx(shadow);
    // Two nested rings give a bevel two pixels thick, light at the top and left, dark at the
    // bottom and right.
    for (int inset = 1; inset <= 2; ++inset) {
        const int l = inset - 1, t = inset, r = w - inset, b = h - inset;
        dc.SetPen(wxPen(light));
        dc.DrawLine(l, t, r, t);
        dc.DrawLine(l, t, l, b);
        dc.SetPen(wxPen(dark));
        dc.DrawLine(l, b, r + 1, b);
        dc.DrawLine(r, t, r, b);
    }

    dc.SetPen(wxPen(pen));
    const int id = GetId();
    // The arrow is 9 pixels high at its base and is centred: a height of 17 gives (17 - 9) / 2 =
    // 4, plus 1 while pushed.
    const int top = (h - 9) / 2 + shift;
    const bool left = id == 1 || id == 2;
    int x = 0;
    // x is the column of the arrow's base. At a width of 17, id 3 covers columns 6 to 10 and id 2
    // columns 9 down to 5. Ids 1 and 4 start one pixel further back, at 10 and 5, to leave room
    // for the bar at the tip.
    switch (id) {
    case 1: x = w - (w - 5) / 2 - 1; break;
    case 2: x = w - (w - 5) / 2 - 2; break;
    case 3: x = (w - 5) / 2; break;
    default: x = (w - 5) / 2 - 1; break;
    }
    x += shift;
    // Five vertical lines 9, 7, 5, 3, 1 long towards the tip.
    int tip = x;
    for (int k = 0; k < 5; ++k) {
        const int len = 9 - 2 * k;
        const int lx = left ? x - k : x + k;
        dc.DrawLine(lx, top + k, lx, top + k + len);
        tip = lx;
    }
    if (id == 1 || id == 4) {
        const int bx = left ? tip - 1 : tip + 1;
        dc.DrawLine(bx, top, bx, top + 9);
    }
}

void CFolderButton::Fire()
{
    // A button disabled while it is held ends its own repeat here.
    if (!IsEnabled()) {
        m_timer.Stop();
        return;
    }
    if (m_onCommand)
        m_onCommand(GetId());
}

void CFolderButton::OnLeftDown(wxMouseEvent&)
{
    m_pushed = true;
    if (!HasCapture())
        CaptureMouse();
    Refresh();
    m_firstDelay = true;
    m_timer.Start(500);
}

void CFolderButton::OnLeftUp(wxMouseEvent&)
{
    const bool was = m_pushed;
    m_timer.Stop();
    m_pushed = false;
    // The capture is given back before Fire, so the callback runs with the mouse free.
    if (HasCapture())
        ReleaseMouse();
    Refresh();
    // A click sends the command once on release, as a push button does.
    if (was)
        Fire();
}

void CFolderButton::OnTimer(wxTimerEvent&)
{
    if (m_firstDelay) {
        m_firstDelay = false;
        // Restarting changes the interval from the first delay to the repeat rate. A button held
        // for 700 ms fires at 500, at 650 and on release, three times in all.
        m_timer.Start(150);
    }
    Fire();
}
