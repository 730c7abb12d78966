#pragma once
// The scroll buttons of the folder tab strip: drawn by hand, repeating while
// held (500 ms, then every 150 ms).
//
// Threads: user-interface thread only.
#include <functional>

#include <wx/timer.h>
#include <wx/window.h>

class CFolderButton : public wxWindow {
public:
    // id 1 first, 2 previous, 3 next, 4 last; onCommand gets the id.
    CFolderButton(wxWindow* parent, int id, std::function<void(int)> onCommand);

private:
    void OnPaint(wxPaintEvent& ev);
    void OnLeftDown(wxMouseEvent& ev);
    void OnLeftUp(wxMouseEvent& ev);
    void OnTimer(wxTimerEvent& ev);
    void Fire();

    std::function<void(int)> m_onCommand;
    wxTimer m_timer;
    bool m_pushed = false;
    bool m_firstDelay = false;
};
