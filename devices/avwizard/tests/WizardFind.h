#pragma once
// The shown settings wizard of a title, for the display tests and the
// benchmarks that drive one.
#include <wx/toplevel.h>
#include <wx/wizard.h>

namespace wizardtest {

inline wxWizard* FindWizard(const char* title)
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* wizard = dynamic_cast<wxWizard*>(w);
            wizard && wizard->IsShown() && wizard->GetTitle() == wxString::FromUTF8(title))
            return wizard;
    return nullptr;
}

}  // namespace wizardtest
