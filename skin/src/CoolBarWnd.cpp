/*
 * Links a native window to the bar object behind it: paint, size, mouse and key events go to the
 * bar, and a repeating timer tells the bar where the mouse is. The link runs both ways and either
 * end can go first, so Detach clears m_bar here and the destructor clears the bar's m_wnd. Code
 * that reaches the bar therefore tests m_bar before using it. Child controls are followed through
 * handlers bound on the children themselves, recorded in m_watched so that they can be taken off
 * again.
 */
#include "CoolBarWnd.h"

#include "ui/ControlTable.h"
#include <wx/dcbuffer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "skin/CoolBarCtrl.h"
#include "skin/SkinResources.h"
#include "ui/Gdi.h"

namespace {

constexpr int kHoverMs = 100;

}  // namespace

CCoolBarWnd::CCoolBarWnd(wxWindow* parent, UINT id, CCoolBarCtrl* bar)
    : wxWindow(parent, WindowIdFor(id), wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS, "CCoolBarCtrl"),
      m_bar(bar), m_hover(this)
{
    // wxAutoBufferedPaintDC in OnPaint needs this style; it also stops the background from being
    // erased before each paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CCoolBarWnd::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        if (m_bar) {
            const wxSize s = GetClientSize();
            m_bar->SetBarSize(CSize(s.x, s.y));
        }
        Refresh(false);
        ev.Skip();
    });
    for (auto type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN})
        Bind(type, &CCoolBarWnd::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &CCoolBarWnd::OnKey, this);
    // A control on the bar that gains the focus (an edit's EN_SETFOCUS) or
    // loses it (EN_KILLFOCUS) changes how the bar looks around it.
    Bind(wxEVT_CHILD_FOCUS, [this](wxChildFocusEvent& ev) {
        // The event comes up from a child, so the focus is asked for directly to learn which
        // window to watch for its loss.
        WatchFocus(wxWindow::FindFocus());
        Refresh(false);
        ev.Skip();
    });
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        if (m_bar)
            m_bar->OnCaptureLost();
    });
    m_hover.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (!m_bar)
            return;
        // The position is polled because a window gets no motion events once the mouse has left
        // it, and leaving is what the bar has to notice.
        const wxPoint mouse = ScreenToClient(wxGetMousePosition());
        const bool inside = GetClientRect().Contains(mouse) && IsShownOnScreen();
        wxWindow* top = wxGetTopLevelParent(this);
        // A modal dialog disables the top-level window, so the bar is also told whether that
        // window still takes input.
        m_bar->OnHoverTimer(CPoint(mouse.x, mouse.y), inside, !top || top->IsEnabled());
    });
}

CCoolBarWnd::~CCoolBarWnd()
{
    // The children go after this object: none may call back into it.
    for (wxWindow* w : m_watched) {
        w->Unbind(wxEVT_KILL_FOCUS, &CCoolBarWnd::OnWatchedFocusLost, this);
        w->Unbind(wxEVT_DESTROY, &CCoolBarWnd::OnWatchedDestroyed, this);
    }
    m_hover.Stop();
    if (m_bar)
        m_bar->m_wnd = nullptr;
}

void CCoolBarWnd::SetHoverTimer(bool on)
{
    // Starting a running timer would begin its interval again, so repeated calls could keep
    // putting off the next tick.
    if (on && !m_hover.IsRunning())
        m_hover.Start(kHoverMs);
    else if (!on)
        m_hover.Stop();
}

void CCoolBarWnd::ShowTip(const wxString& tip)
{
    if (tip == m_tip)
        return;
    m_tip = tip;
    if (tip.empty())
        UnsetToolTip();
    else
        SetToolTip(tip);
}

void CCoolBarWnd::WatchFocus(wxWindow* focused)
{
    // The set also guards the bindings: a second Bind on the same control would run the handlers
    // twice.
    if (!focused || focused == this || m_watched.count(focused))
        return;
    m_watched.insert(focused);
    focused->Bind(wxEVT_KILL_FOCUS, &CCoolBarWnd::OnWatchedFocusLost, this);
    focused->Bind(wxEVT_DESTROY, &CCoolBarWnd::OnWatchedDestroyed, this);
}

void CCoolBarWnd::OnWatchedFocusLost(wxFocusEvent& ev)
{
    Refresh(false);
    ev.Skip();
}

void CCoolBarWnd::OnWatchedDestroyed(wxWindowDestroyEvent& ev)
{
    // The pointer serves just as a key here, since the window is already being destroyed; erasing
    // a key that is not in the set does nothing.
    m_watched.erase(static_cast<wxWindow*>(ev.GetEventObject()));
    ev.Skip();
}

void CCoolBarWnd::ColourStatics()
{
    const wxColour colour = ToWx(SkinResources().GetColour(L"system.base.midtone"));
    for (wxWindow* child : GetChildren()) {
        // This runs at each paint, so unchanged texts must be left alone; otherwise each paint
        // would ask for another repaint of the children.
        if (dynamic_cast<wxStaticText*>(child) && child->GetBackgroundColour() != colour) {
            child->SetBackgroundColour(colour);
            child->Refresh();
        }
    }
}

void CCoolBarWnd::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    if (m_bar)
        m_bar->DoPaint(dc);
    ColourStatics();
}

void CCoolBarWnd::OnMouse(wxMouseEvent& ev)
{
    if (!m_bar)
        return;
    const CPoint p(ev.GetX(), ev.GetY());
    const wxEventType type = ev.GetEventType();
    if (type == wxEVT_MOTION) {
        m_bar->OnMouseMove(p);
    } else if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
        // A child control of the bar (an edit box) gives the focus back.
        if (wxWindow* focus = FindFocus(); focus && focus != this && focus->GetParent() == this)
            SetFocus();
        // The second press of a quick pair arrives as a double click, so both types count as a
        // press. Only a press that leaves no item pressed is passed on to the default handling.
        m_bar->OnLButtonDown(p);
        if (!m_bar->GetPressedItem())
            ev.Skip();
    } else if (type == wxEVT_LEFT_UP) {
        m_bar->OnLButtonUp(p);
    } else if (type == wxEVT_RIGHT_DOWN) {
        m_bar->OnRButtonDown();
        ev.Skip();
    }
}

void CCoolBarWnd::OnKey(wxKeyEvent& ev)
{
    int key = 0;
    if (ev.GetKeyCode() == WXK_RETURN || ev.GetKeyCode() == WXK_NUMPAD_ENTER)
        key = VK_RETURN;
    else if (ev.GetKeyCode() == WXK_ESCAPE)
        key = VK_ESCAPE;
    // Keys other than Return and Escape, and those the bar refuses, continue to the default
    // handling.
    if (!m_bar || !key || !m_bar->OnKeyDown(key))
        ev.Skip();
}
