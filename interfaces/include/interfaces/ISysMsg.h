#pragma once
// The system-message pane of the main window's plug-in area.
//
// Threads: user-interface thread for every slot.
#include "base/CmdPacket.h"
#include "interfaces/KVExport.h"
#include "interfaces/PluginExport.h"
#include "interfaces/UserInfo.h"

class KV_INTERFACE ISysMsgNotify {
public:
    virtual void SendServerCommand(CCmdPacket& packet) = 0;
    virtual void SetSysMsgCount(int count) = 0;

protected:
    ~ISysMsgNotify() = default;
};

class KV_INTERFACE ISysMsg {
public:
    virtual void Release() = 0;
    virtual wxWindow* GetDialog() = 0;
    virtual void SetSkin(bool apply) = 0;
    // "GET_SYSMSG_LIST" and "GET_SYSMSG" answers of the server.
    virtual void OnPacket(CCmdPacket& packet) = 0;
    virtual void OnLogin(const tagUserInfo& user) = 0;

protected:
    ~ISysMsg() = default;
};

KVPLUGIN_API ISysMsg* CreateSysMsg(ISysMsgNotify& notify, wxWindow* parent);
