#pragma once
// Every UDP media endpoint writes its datagrams with the codec and sends them
// through the local relay's socket; without a relay nothing goes out.
#include <cstdint>

#include "media/LocalMCUManager.h"
#include "media/McuDatagram.h"

namespace kvmedia {

// The largest relay datagram an endpoint sends.
constexpr int kMaxMcuDatagram = 65507;

inline bool SendMcuDatagram(const McuDatagram& d, std::uint32_t ip, std::uint16_t port)
{
    CLocalMCUManager* relay = CLocalMCUManager::Instance();
    char out[kMaxMcuDatagram];
    const int n = relay ? WriteMcuDatagram(d, out, sizeof out) : 0;
    if (n <= 0)
        return false;
    relay->SendUdpData(out, n, ip, port);
    return true;
}

inline McuDatagram McuIds(std::uint8_t type, std::uint8_t command, std::uint32_t id1, std::uint32_t id2 = 0)
{
    McuDatagram d;
    d.type = type;
    d.command = command;
    d.id1 = id1;
    d.id2 = id2;
    return d;
}

}  // namespace kvmedia
