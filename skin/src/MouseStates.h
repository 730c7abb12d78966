#pragma once
// The mouse handling the owner-drawn push button and check box share.
//
// Threads: user-interface thread only.
#include <functional>
#include <utility>

#include <wx/window.h>

// Keeps hover true while the mouse is over the control, repainting it at
// each change.
inline void TrackHover(wxWindow& control, bool& hover)
{
    control.Bind(wxEVT_ENTER_WINDOW, [&control, &hover](wxMouseEvent&) {
        hover = true;
        control.Refresh(false);
    });
    control.Bind(wxEVT_LEAVE_WINDOW, [&control, &hover](wxMouseEvent&) {
        hover = false;
        control.Refresh(false);
    });
}

// Calls pressed at every press of the left button: a second click soon after
// the first comes as a double click.
inline void OnLeftPress(wxWindow& control, const std::function<void()>& pressed)
{
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK})
        control.Bind(type, [pressed](wxMouseEvent&) { pressed(); });
}
