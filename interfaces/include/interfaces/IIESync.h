#pragma once
// A co-browsing pane: browser tabs whose navigation can be shared inside a
// vodozad. The main window holds three of them.
//
// Threads: user-interface thread for every slot.
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/KVExport.h"
#include "interfaces/PluginExport.h"

class KV_INTERFACE IIESyncNotify {
public:
    // A navigation to share with the other members.
    virtual void SendIESyncPacket(CCmdPacket& packet) = 0;

protected:
    ~IIESyncNotify() = default;
};

class KV_INTERFACE IIESync {
public:
    virtual void Release() = 0;
    // Brings up the tab that shows address, else opens a new tab there.
    virtual void Navigate(const std::wstring& address) = 0;
    virtual wxWindow* GetWnd() = 0;

protected:
    ~IIESync() = default;
};

KVPLUGIN_API IIESync* CreateIESync(IIESyncNotify& notify, wxWindow* parent);
