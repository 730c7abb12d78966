#pragma once
// The broadcast centre (live channels and programmes on demand).
//
// Threads: user-interface thread for every slot.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/KVExport.h"
#include "interfaces/PluginExport.h"
#include "interfaces/UserInfo.h"

// A broadcast item as a broadcast link names it.
struct tagCAST_ITEM {
    std::uint32_t id = 0;
    std::string name;
    std::uint8_t status = 0;  // 1 live channel, 2 programme on demand
};

// Posted to the broadcast centre's window (title "网络电视") by a second
// instance handing over a broadcast link: wParam the item id, lParam the kind.
constexpr unsigned WM_CAST_JOIN = 1724;

class KV_INTERFACE ICastNotify {
public:
    virtual void SendCastCommand(CCmdPacket& packet) = 0;
    virtual std::string GetNatIP() = 0;
    virtual std::string GetLocalIP() = 0;
    virtual void OpenLiveInVodozad(const tagCAST_ITEM& item) = 0;
    // The centre's window closed; the host releases the object.
    virtual void OnCastClosed() = 0;

protected:
    ~ICastNotify() = default;
};

class KV_INTERFACE ICast {
public:
    virtual void Release() = 0;
    virtual void SetSkin(bool apply) = 0;
    virtual void OnServerCommand(CCmdPacket& packet) = 0;
    // Null until the window exists.
    virtual wxWindow* GetWnd() = 0;
    virtual void PlayItem(const tagCAST_ITEM& item) = 0;

protected:
    ~ICast() = default;
};

// Null, with nothing left behind, when the window cannot be made.
KVPLUGIN_API ICast* CreateCast(ICastNotify& notify, wxWindow* parent, const tagUserInfo& user);
