#pragma once
// Driving a modal settings wizard from a benchmark: the program queues its
// measure with CallAfter before the wizard runs, and the measure finds the
// wizard by its title, presses its buttons and runs its loop while it
// waits.
#include <wx/app.h>
#include <wx/wizard.h>

#include <chrono>
#include <functional>
#include <thread>

#include "WizardFind.h"

namespace benchwizard {

using wizardtest::FindWizard;

// A click on the button id below window, if there is one.
inline void Press(wxWindow* window, int id)
{
    wxWindow* button = window->FindWindow(id);
    if (!button)
        return;
    wxCommandEvent ev(wxEVT_BUTTON, id);
    ev.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(ev);
}

// Runs the event loop until done() holds or timeoutMs pass; returns done().
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        wxTheApp->Yield(true);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace benchwizard
