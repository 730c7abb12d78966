// The library's factory: the session window is made while the library's own
// module is the one resources come from, with no parent, and shown.
#include <mutex>

#include <wx/msgdlg.h>

#include "DlgMsg.h"
#include "base/Paths.h"
#include "interfaces/IDlgMsg.h"
#include "trace/TraceStream.h"
#include "ui/AutoLockResource.h"

namespace {

// The library's module handle for the resource guard.
char g_module;

void StartTrace()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TraceInit([](const std::wstring& text, const std::wstring& title) {
            wxMessageBox(text, title, wxOK | wxICON_ERROR);
        });
    });
}

}  // namespace

IDlgMsg* CreateDlgMsg(IDlgMsgNotify& notify, const tagUserInfo& peer, const tagUserInfo& self, bool minimised)
{
    StartTrace();
    IThreadLoop* loop = GetMainThreadLoop();
    if (!loop)
        loop = GetCurrentThreadLoop();
    if (!loop)
        return nullptr;
    auto* window = new CDlgMsg(notify, peer, self, GetAplicationPath(), *loop);
    {
        AutoLockResource guard(&g_module);
        // A set-up that stops at a step (no tool bar, no web pane) leaves
        // the window without the steps after it, as it is.
        window->Create();
    }
    if (!window->GetHandle()) {
        window->Release();
        return nullptr;
    }
    window->ShowSession(minimised);
    return window;
}
