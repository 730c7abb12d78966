#include "interfaces/IIESync.h"

#include "DlgIESync.h"
#include "ui/AutoLockResource.h"

namespace {
// The library's own module handle for the resource guard.
char g_module;
}  // namespace

IIESync* CreateIESync(IIESyncNotify& notify, wxWindow* parent)
{
    AutoLockResource guard(&g_module);
    auto* window = new CDlgIESync(notify);
    if (!window->Create(parent)) {
        // Never made a window: nothing of it is left to destroy.
        delete static_cast<wxPanel*>(window);
        return nullptr;
    }
    return window;
}
