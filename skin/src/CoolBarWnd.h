#pragma once
// The window of a CCoolBarCtrl: it hands the bar its paint requests, mouse
// and keys, runs the 100 ms hover timer and shows the hot item's tool tip.
//
// Threads: user-interface thread only.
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

    CCoolBarCtrl* m_bar;
    wxTimer m_hover;
    wxString m_tip;
};
