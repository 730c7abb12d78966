#pragma once
// The reminder pane of the main window's plug-in area.
//
// Threads: user-interface thread for every slot.
#include "interfaces/KVExport.h"
#include "interfaces/PluginExport.h"

class KV_INTERFACE IReminderNotify {
public:
    virtual void SetReminderCount(int count) = 0;
    // A reminder fell due: the host brings its pane into view.
    virtual void ShowMainWindow() = 0;

protected:
    ~IReminderNotify() = default;
};

class KV_INTERFACE IReminder {
public:
    virtual void Release() = 0;
    virtual wxWindow* GetDialog() = 0;
    virtual void SetSkin(bool apply) = 0;
    virtual void OnLogin() = 0;
    virtual void OnLogout() = 0;

protected:
    ~IReminder() = default;
};

KVPLUGIN_API IReminder* CreateReminder(IReminderNotify& notify, wxWindow* parent);
