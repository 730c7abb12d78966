#pragma once
// Driving a modal wizard from a test: the script runs inside the wizard's
// modal loop once the window is up, and a script that leaves it open ends
// with Cancel.
#include "WizardFind.h"
#include "uitest/DisplayTest.h"

#include <wx/app.h>
#include <wx/tglbtn.h>
#include <wx/wizard.h>

#include <functional>

namespace wizardtest {

// A control of the current page.
template <class T>
T* Find(wxWizard* wizard, int id)
{
    return wizard->GetCurrentPage() ? dynamic_cast<T*>(wizard->GetCurrentPage()->FindWindow(id)) : nullptr;
}

// A click on a button (or push-like check box) below window.
inline void Press(wxWindow* window, int id)
{
    wxWindow* button = window->FindWindow(id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent ev(button->IsKindOf(wxCLASSINFO(wxToggleButton)) ? wxEVT_TOGGLEBUTTON : wxEVT_BUTTON, id);
    ev.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(ev);
}

// run starts the wizard and returns its result.
inline int RunWizard(const char* title, const std::function<int()>& run, const std::function<void(wxWizard*)>& script)
{
    bool shown = false;
    wxTheApp->CallAfter([&] {
        wxWizard* wizard = nullptr;
        shown = kvtest::WaitUntil([&] { return (wizard = FindWizard(title)) != nullptr; });
        if (!shown)
            return;
        script(wizard);
        if ((wizard = FindWizard(title)) != nullptr)
            Press(wizard, wxID_CANCEL);
    });
    const int result = run();
    EXPECT_TRUE(shown) << "the wizard did not show";
    return result;
}

}  // namespace wizardtest
