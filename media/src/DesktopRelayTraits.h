/*
 * Gives the desktop classes, message codes and getters neutral names, so that relay code written
 * against a traits type can work on them. FileRelayTraits offers the same names for files, apart
 * from one flag.
 */
#pragma once
// The types and codes of the local relay's desktop part (StreamRelayPart.h).
#include <cstdint>
#include <new>

#include "DesktopSender.h"
#include "StreamRelayPart.h"
#include "media/DesktopChannel.h"
#include "media/DesktopReceiver.h"
#include "media/DesktopSinkTCP.h"
#include "media/DesktopSinkUDP.h"
#include "media/McuTcpValidate.h"

namespace kvmedia {
struct DesktopRelayTraits {
    using Channel = CDesktopChannel;
    using Sink = CDesktopSink;
    using UdpSink = CDesktopSinkUDP;
    using TcpSink = CDesktopSinkTCP;
    using Receiver = CDesktopReceiver;
    using Sender = CDesktopSender;
    static constexpr std::uint8_t kType = MCU_MEDIA_DESKTOP;
    static constexpr std::uint8_t kConnect = MCU_DESKTOP_CONNECT;
    static constexpr std::uint32_t kTcpType = MCU_TCP_DESKTOP_RECEIVER;
    // FileRelayTraits has no such member and carries kReceiversBeforeSenders instead, so code
    // shared by both has to allow for its absence.
    static constexpr bool kReceiversPump = true;
    static std::uint32_t ChannelId(Channel& c) { return c.GetDesktopChannelID(); }
    static std::uint32_t SinkChannel(Sink& s) { return s.GetDesktopChannelID(); }
    // Takes the UDP type, so a plain Sink has to go through AsUdp first.
    static std::uint32_t SinkReceiver(UdpSink& s) { return s.GetDesktopReceiverID(); }
    static std::uint32_t SinkId(Sink& s) { return s.GetDesktopSinkID(); }
    static std::uint32_t ReceiverId(Receiver& r) { return r.GetDesktopReceiverID(); }
    // Null for a TCP sink; callers have to test the result.
    static UdpSink* AsUdp(Sink& s) { return dynamic_cast<UdpSink*>(&s); }
    static UdpSink* MakeUdpSink(Channel& channel, std::uint32_t ip, std::uint16_t port, std::uint32_t receiverId)
    {
        // With nothrow a failed allocation of the sink gives null. The sink is only built here,
        // not connected.
        return new (std::nothrow) UdpSink(channel, ip, port, receiverId);
    }
};
}  // namespace kvmedia
