#include "interfaces/IReminder.h"

// The pane of this library is not built yet: the factory makes nothing, and
// the main window runs without it (every command and notification meant for
// it does nothing).
IReminder* CreateReminder(IReminderNotify& /*notify*/, wxWindow* /*parent*/)
{
    return nullptr;
}
