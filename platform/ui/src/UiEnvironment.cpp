#include "ui/UiEnvironment.h"

#include <wx/module.h>

#include <cstdlib>

namespace {

bool g_glDisabledHere = false;

// Runs with the other modules of wx, after the toolkit has started: GDK
// reads GDK_GL once, when it starts.
class CUiEnvironmentModule : public wxModule {
public:
    bool OnInit() override
    {
        if (g_glDisabledHere) {
            unsetenv("GDK_GL");
            g_glDisabledHere = false;
        }
        return true;
    }
    void OnExit() override {}

private:
    wxDECLARE_DYNAMIC_CLASS(CUiEnvironmentModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(CUiEnvironmentModule, wxModule);

}  // namespace

void PrepareUiEnvironment()
{
    setenv("GDK_BACKEND", "x11", 1);
    if (!std::getenv("GDK_GL")) {
        setenv("GDK_GL", "disable", 1);
        g_glDisabledHere = true;
    }
}
