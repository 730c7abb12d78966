// The library's factory. The session window itself is not built yet: the
// factory sets up the library's trace and reports that no window can be
// made, which the host treats as any failure to open one.
#include <mutex>

#include <wx/msgdlg.h>

#include "interfaces/IDlgMsg.h"
#include "trace/TraceStream.h"

namespace {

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

IDlgMsg* CreateDlgMsg(IDlgMsgNotify& /*notify*/, const tagUserInfo& /*peer*/, const tagUserInfo& /*self*/,
                      bool /*minimised*/)
{
    StartTrace();
    return nullptr;
}
