#pragma once
// The call description one side of a call gives the other in "run_item": its
// two channel ids and the relay (MCU) each sender uses. The ten fields travel
// as attributes of that packet under their own keys; all three addresses 0
// means that the relay is not known yet.
#include <cstdint>

#include "base/CmdPacket.h"

struct tagAVChannelItem {
    std::uint32_t audiochannelid = 0;
    std::uint32_t videochannelid = 0;
    std::uint32_t audiomcuip0 = 0;
    std::uint32_t audiomcuip1 = 0;
    std::uint32_t audiomcuip2 = 0;
    std::uint16_t audiomcuport = 0;
    std::uint32_t videomcuip0 = 0;
    std::uint32_t videomcuip1 = 0;
    std::uint32_t videomcuip2 = 0;
    std::uint16_t videomcuport = 0;
    friend bool operator==(const tagAVChannelItem&, const tagAVChannelItem&) = default;
};

void WriteAVChannelItem(CCmdPacket& packet, const tagAVChannelItem& item);
// Absent attributes read 0.
void ReadAVChannelItem(const CCmdPacket& packet, tagAVChannelItem& item);
