#pragma once
// The bandwidth test, measured against the first media relay.
//
// Threads: user-interface thread for every slot.
#include "interfaces/KVExport.h"
#include "interfaces/PluginExport.h"

class KV_INTERFACE IBandWidth {
public:
    virtual wxWindow* GetDialog() = 0;
    virtual void Release() = 0;
    // ip: dotted text of the relay's first address.
    virtual void SetServer(const char* ip, int port) = 0;
    virtual void SetSkin(bool apply) = 0;
    virtual void ShowTip() = 0;
    virtual void CloseTip() = 0;

protected:
    ~IBandWidth() = default;
};

KVPLUGIN_API IBandWidth* CreateBandWidth(wxWindow* parent);
