#pragma once
// The monitoring-channel viewer, a panel of the main column.
//
// Threads: user-interface thread for every slot.
#include <cstdint>

#include "base/CmdPacket.h"
#include "interfaces/KVExport.h"
#include "interfaces/PluginExport.h"
#include "interfaces/UserInfo.h"

class KV_INTERFACE IMcNotify {
public:
    virtual void SendMcCommand(CCmdPacket& packet) = 0;
    // The second relay ring: 0 when there is no entry, else the entry's
    // index + 1 for GetNextSendMCU.
    virtual int GetFirstSendMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                                std::uint16_t& port) = 0;
    virtual int GetNextSendMCU(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                               std::uint16_t& port) = 0;
    virtual void OnP2PAck(CCmdPacket& packet) = 0;

protected:
    ~IMcNotify() = default;
};

class KV_INTERFACE IMc {
public:
    virtual void Release() = 0;
    virtual wxWindow* GetDialog() = 0;
    virtual void Show(bool show) = 0;
    virtual void Redraw(bool erase) = 0;
    virtual void OnLogin(const tagUserInfo& user) = 0;
    virtual void OnPacket(CCmdPacket& packet) = 0;
    virtual void OnLogout() = 0;

protected:
    ~IMc() = default;
};

// The pane is a child of parent; null on failure.
KVPLUGIN_API IMc* CreateMc(IMcNotify& notify, wxWindow* parent);
