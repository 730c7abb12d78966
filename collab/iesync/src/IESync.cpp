#include "interfaces/IIESync.h"

#include "DlgIESync.h"

IIESync* CreateIESync(IIESyncNotify& notify, wxWindow* parent)
{
    auto* window = new CDlgIESync(notify);
    if (!window->Create(parent)) {
        // Never made a window: nothing of it is left to destroy.
        delete static_cast<wxPanel*>(window);
        return nullptr;
    }
    return window;
}
