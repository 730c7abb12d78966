#include "interfaces/ISysMsg.h"

// The pane of this library is not built yet: the factory makes nothing, and
// the main window runs without it (every command and notification meant for
// it does nothing).
ISysMsg* CreateSysMsg(ISysMsgNotify& /*notify*/, wxWindow* /*parent*/)
{
    return nullptr;
}
