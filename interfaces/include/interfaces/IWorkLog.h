#pragma once
// The work-log pane of the main window's plug-in area.
//
// Threads: user-interface thread for every slot.
#include <cstdint>
#include <list>

#include "base/CmdPacket.h"
#include "interfaces/KVExport.h"
#include "interfaces/PluginExport.h"
#include "interfaces/UserInfo.h"

class KV_INTERFACE IWorkLogNotify {
public:
    // Lets the user pick the receivers of a work log; true when the user
    // confirmed, with users filled. False while another pick is open.
    virtual bool SelectWorkLogReceivers(std::list<tagUserInfo>& users, wxWindow* owner) = 0;
    virtual void SendServerCommand(CCmdPacket& packet) = 0;
    virtual void SetWorkLogCount(int count) = 0;

protected:
    ~IWorkLogNotify() = default;
};

class KV_INTERFACE IWorkLog {
public:
    virtual void Release() = 0;
    virtual wxWindow* GetDialog() = 0;
    virtual void SetSkin(bool apply) = 0;
    // "GET_WORKLOG" and "WORK_LOG" answers of the server.
    virtual void OnPacket(CCmdPacket& packet) = 0;
    virtual void OnLogin(const tagUserInfo& user) = 0;

protected:
    ~IWorkLog() = default;
};

KVPLUGIN_API IWorkLog* CreateWorkLog(IWorkLogNotify& notify, wxWindow* parent);
