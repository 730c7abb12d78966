// The peer-to-peer link manager in the form it has until the media transport
// exists: it keeps no peers and probes nothing, so the main window's
// start-up goes on and every signalling packet is dropped.
#include <new>

#include "interfaces/IP2P.h"

namespace {

class CP2PManager final : public IP2P {
public:
    void OnP2PCommand(CCmdPacket&) override {}
    void Release() override { delete this; }
    void SetNATServer(std::uint32_t, std::uint16_t) override {}
    void OnUserOffline(std::uint32_t) override {}
};

}  // namespace

KVLIBMC_API IP2P* CreateP2P(IP2PNotify&)
{
    return new (std::nothrow) CP2PManager;
}
