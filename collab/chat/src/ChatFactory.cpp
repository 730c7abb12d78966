#include "interfaces/IDlgChat.h"

#include "DlgChat.h"
#include "ui/AutoLockResource.h"

namespace {
// The library's own module handle for the resource guard.
char g_module;
}  // namespace

IDlgChat* CreateDlgChat(IDlgChatNotify& notify, tagVodozadBaseItem& vodozad)
{
    AutoLockResource guard(&g_module);
    auto* window = new CDlgChat(notify, vodozad);
    // The window is a child of no one until the host's layout cell takes
    // it: it starts under the application's top window, hidden.
    if (!window->Create(wxTheApp ? wxTheApp->GetTopWindow() : nullptr)) {
        delete static_cast<wxPanel*>(window);
        return nullptr;
    }
    return window;
}
