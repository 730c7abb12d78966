#pragma once
// What the desktop and file senders and receivers (StreamSender.h,
// StreamReceiver.h) need to know of their medium: its types, codes and the
// few rules in which the two media differ.
#include <cstdint>

#include "DesktopSender.h"
#include "FileSender.h"
#include "StreamCommands.h"
#include "media/DesktopChannel.h"
#include "media/DesktopReceiver.h"
#include "media/FileChannel.h"
#include "media/FileReceiver.h"
#include "media/LocalMCUDesktop.h"
#include "media/LocalMCUFile.h"
#include "media/McuDatagram.h"
#include "media/McuTcpValidate.h"

namespace kvmedia {

struct DesktopMedium {
    using Channel = CDesktopChannel;
    using Sink = CDesktopSink;
    using Sender = CDesktopSender;
    using Receiver = CDesktopReceiver;
    using SenderNotify = IDesktopSenderNotify;
    using ReceiverNotify = IDesktopReceiverNotify;
    using Part = CLocalMCUDesktop;

    static constexpr std::uint8_t kType = MCU_MEDIA_DESKTOP;
    static constexpr std::uint8_t kConnect = MCU_DESKTOP_CONNECT;
    static constexpr std::uint32_t kTcpSender = MCU_TCP_DESKTOP_SENDER;
    static constexpr std::uint32_t kTcpReceiver = MCU_TCP_DESKTOP_RECEIVER;
    // The shortest frame the UDP sender queues.
    static constexpr int kSenderShortest = 1;
    static constexpr std::uint8_t kTcpSenderIdlePolls = 11;
    static constexpr bool kDataRestartsSenderIdle = true;
    // The UDP receivers deliver every frame; the file ones two bytes or more.
    static constexpr int kReceiverShortest = 1;
    // Upstream frames go straight into the session; the file receivers queue
    // theirs and submit one at a time.
    static constexpr bool kQueuesUpstream = false;
    static constexpr int kPeerDisconnectCopies = 2;

    static std::uint32_t ChannelId(Channel& c) { return c.GetDesktopChannelID(); }
    static std::uint32_t ReceiverId(Receiver& r) { return r.GetDesktopReceiverID(); }
    static void ToOwner(Channel& c, const char* data, int len) { c.OnDesktopSinkData(data, len); }
    static void SenderConnected(SenderNotify& n, std::uint32_t ip) { n.OnDesktopSenderConnected(ip); }
    static void Deliver(ReceiverNotify& n, const char* data, int len) { n.OnDesktopReceiverData(data, len); }
    static void ReceiverConnected(ReceiverNotify& n, std::uint32_t ip) { n.OnDesktopReceiverConnected(ip); }
    static void RemoveSenderUDP(std::uint32_t token) { Part::RemoveDesktopSenderUDP(token); }
    static void RemoveReceiver(std::uint32_t id)
    {
        if (Part* part = Part::Instance())
            part->RemoveDesktopReceiver(id);
    }
};

struct FileMedium {
    using Channel = CFileChannel;
    using Sink = CFileSink;
    using Sender = CFileSender;
    using Receiver = CFileReceiver;
    using SenderNotify = IFileSenderNotify;
    using ReceiverNotify = IFileReceiverNotify;
    using Part = CLocalMCUFile;

    static constexpr std::uint8_t kType = MCU_MEDIA_FILE;
    static constexpr std::uint8_t kConnect = MCU_FILE_CONNECT;
    static constexpr std::uint32_t kTcpSender = MCU_TCP_FILE_SENDER;
    static constexpr std::uint32_t kTcpReceiver = MCU_TCP_FILE_RECEIVER;
    static constexpr int kSenderShortest = 2;
    static constexpr std::uint8_t kTcpSenderIdlePolls = 12;
    static constexpr bool kDataRestartsSenderIdle = false;
    static constexpr int kReceiverShortest = 2;
    static constexpr bool kQueuesUpstream = true;
    static constexpr int kPeerDisconnectCopies = 3;

    static std::uint32_t ChannelId(Channel& c) { return c.GetFileChannelID(); }
    static std::uint32_t ReceiverId(Receiver& r) { return r.GetFileReceiverID(); }
    static void ToOwner(Channel& c, const char* data, int len) { c.OnFileSinkData(data, len); }
    static void SenderConnected(SenderNotify& n, std::uint32_t ip) { n.OnFileSenderConnected(ip); }
    static void Deliver(ReceiverNotify& n, const char* data, int len) { n.OnFileReceiverData(data, len); }
    static void ReceiverConnected(ReceiverNotify& n, std::uint32_t ip) { n.OnFileReceiverConnected(ip); }
    static void RemoveSenderUDP(std::uint32_t token) { Part::RemoveFileSenderUDP(token); }
    static void RemoveReceiver(std::uint32_t id)
    {
        if (Part* part = Part::Instance())
            part->RemoveFileReceiver(id);
    }
};

// A medium's command by its offset from the connect (StreamRelayPart.h).
template <class M>
constexpr std::uint8_t Command(std::uint8_t offset)
{
    return static_cast<std::uint8_t>(M::kConnect + offset);
}

}  // namespace kvmedia
