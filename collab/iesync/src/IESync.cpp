#include "interfaces/IIESync.h"

// The pane of this library is not built yet: the factory makes nothing, and
// the main window runs without it (every command and notification meant for
// it does nothing).
IIESync* CreateIESync(IIESyncNotify& /*notify*/, wxWindow* /*parent*/)
{
    return nullptr;
}
