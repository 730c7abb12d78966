#pragma once
// Co-browsing: browser tabs whose navigation a vodozad shares. The leader's
// window reports its addresses, tab switches and closes through the notify;
// the other members' windows apply them through OnIESyncPacket. The main
// window holds three of them as plain web panels whose commands go nowhere.
//
// Threads: user-interface thread for every slot.
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/KVExport.h"
#include "interfaces/PluginExport.h"

class CTMWndChild;

class KV_INTERFACE IIESyncNotify {
public:
    // A command for the other members; nothing of the packet is kept.
    virtual void SendIESyncPacket(CCmdPacket& packet) = 0;

protected:
    ~IIESyncNotify() = default;
};

class KV_INTERFACE IIESync {
public:
    // Ends the window; also the layout child's ReleaseConnections.
    virtual void Release() = 0;
    virtual CTMWndChild* GetTMWnd() = 0;
    // A command another member's window sent ("iesync_cmd" 0, 1 or 2).
    virtual void OnIESyncPacket(CCmdPacket& packet) = 0;
    // Locked, the window takes no input; received commands still apply.
    virtual void SetLocked(bool locked) = 0;
    // Brings up the tab that last showed address, else opens a new tab there.
    virtual void Navigate(const std::wstring& address) = 0;
    virtual wxWindow* GetWnd() = 0;

protected:
    ~IIESync() = default;
};

// Null when the window cannot be made.
KVPLUGIN_API IIESync* CreateIESync(IIESyncNotify& notify, wxWindow* parent);
