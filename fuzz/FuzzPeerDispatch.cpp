// A received peer packet of any bytes through the dispatcher: one row read
// or nothing, whatever the attributes hold.
#include <cstddef>
#include <cstdint>

#include "PeerPacketDispatcher.h"

namespace {

class Target : public IPeerPacketTarget {
public:
    std::uint64_t sum = 0;
    void OnRunItem(const tagRunItem& r) override { sum += r.calltype + r.item.videomcuport; }
    void OnFileSdp(const tagChannelSdp& r) override { sum += r.channelid + r.mcu.port; }
    void OnDataSdp(const tagChannelSdp& r) override { sum += r.channelid + r.mcu.ip2; }
    void OnDesktopCall(const tagDesktopCall& r) override { sum += r.startdata.size() + r.natip.size(); }
    void OnWbPutCall(std::uint32_t id) override { sum += id; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CCmdPacket packet(reinterpret_cast<const char*>(data), static_cast<std::uint32_t>(size));
    Target target;
    DispatchPeerPacket(packet, target);
    return 0;
}
