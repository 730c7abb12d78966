#pragma once
// The window of a CCoolBarCtrl: it hands the bar its paint requests, mouse
// and keys, runs the 100 ms hover timer and shows the hot item's tool tip.
// Controls placed on the bar (an edit box, a slider, a text) live as its
// children: the bar repaints when one of them gains or loses the keyboard
// focus, their commands and scroll events go on to the bar's parent, and a
// static text takes the bar's colour ("system.base.midtone").
//
// Threads: user-interface thread only.
#include <set>

#include <wx/timer.h>
#include <wx/window.h>

#include "ui/WinTypes.h"

class CCoolBarCtrl;

class CCoolBarWnd : public wxWindow {
public:
    CCoolBarWnd(wxWindow* parent, UINT id, CCoolBarCtrl* bar);
    ~CCoolBarWnd() override;

    // The bar is going away before its window.
    void Detach() { m_bar = nullptr; }
    void SetHoverTimer(bool on);
    void ShowTip(const wxString& tip);

private:
    void OnPaint(wxPaintEvent& ev);
    void OnMouse(wxMouseEvent& ev);
    void OnKey(wxKeyEvent& ev);
    // The focused control on the bar: its loss of the focus repaints too.
    void WatchFocus(wxWindow* focused);
    void OnWatchedFocusLost(wxFocusEvent& ev);
    void OnWatchedDestroyed(wxWindowDestroyEvent& ev);
    // Gives the static texts on the bar the bar's colour when it changed.
    void ColourStatics();

    CCoolBarCtrl* m_bar;
    std::set<wxWindow*> m_watched;
    wxTimer m_hover;
    wxString m_tip;
};
