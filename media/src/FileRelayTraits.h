/*
 * Maps the file classes, message codes and getters to the neutral names that DesktopRelayTraits
 * also uses, so one relay template can serve either medium. It holds no state; the functions just
 * forward to the object they are given.
 */
#pragma once
// The types and codes of the local relay's file part (StreamRelayPart.h).
#include <cstdint>
#include <new>

#include "FileSender.h"
#include "StreamRelayPart.h"
#include "media/FileChannel.h"
#include "media/FileReceiver.h"
#include "media/FileSinkTCP.h"
#include "media/FileSinkUDP.h"
#include "media/McuTcpValidate.h"

namespace kvmedia {
struct FileRelayTraits {
    using Channel = CFileChannel;
    using Sink = CFileSink;
    using UdpSink = CFileSinkUDP;
    using TcpSink = CFileSinkTCP;
    using Receiver = CFileReceiver;
    using Sender = CFileSender;
    static constexpr std::uint8_t kType = MCU_MEDIA_FILE;
    static constexpr std::uint8_t kConnect = MCU_FILE_CONNECT;
    static constexpr std::uint32_t kTcpType = MCU_TCP_FILE_RECEIVER;
    // Found only in the file traits, as kReceiversPump is only in the desktop ones; shared code
    // cannot take either for granted.
    static constexpr bool kReceiversBeforeSenders = true;
    static std::uint32_t ChannelId(Channel& c) { return c.GetFileChannelID(); }
    static std::uint32_t SinkChannel(Sink& s) { return s.GetFileChannelID(); }
    static std::uint32_t SinkReceiver(UdpSink& s) { return s.GetFileReceiverID(); }
    static std::uint32_t SinkId(Sink& s) { return s.GetFileSinkID(); }
    static std::uint32_t ReceiverId(Receiver& r) { return r.GetFileReceiverID(); }
    // The cast tells the transports apart at run time: a CFileSinkUDP comes back as itself, a
    // CFileSinkTCP as null.
    static UdpSink* AsUdp(Sink& s) { return dynamic_cast<UdpSink*>(&s); }
    static UdpSink* MakeUdpSink(Channel& channel, std::uint32_t ip, std::uint16_t port, std::uint32_t receiverId)
    {
        // Returns null when memory for the sink runs out, so the result has to be tested before
        // use.
        return new (std::nothrow) UdpSink(channel, ip, port, receiverId);
    }
};
}  // namespace kvmedia
