/*
 * Routes video datagrams and sending passes for the local relay over one set of tables holding
 * channels, UDP sinks, receivers and senders. The add, remove and clear methods pass straight
 * through to the tables. A datagram is parsed, then its command selects the table and its first id
 * the entry, except that a connect request goes to the tables' own OnConnect. Beyond what the
 * audio part does, video has a sending pass and takes frame acknowledgements, both for its sinks
 * and for its senders.
 */
#include "media/LocalMCUVideo.h"

#include <new>

#include "VideoSenderTCP.h"
#include "VideoSenderUDP.h"
#include "LocalRelayRead.h"
#include "RelayTables.h"
#include "media/VideoChannel.h"
#include "media/VideoReceiver.h"
#include "media/VideoSinkUDP.h"
#include "media/MediaDrops.h"
#include "media/VideoSender.h"

namespace kvmedia {
// Maps the names CRelayTables expects onto the video classes. The sink getters return four
// different things, namely channel, receiver and own id, so a mix-up here would compile and
// misroute packets.
struct VideoRelayTraits {
    using Channel = CVideoChannel;
    using Sink = CVideoSinkUDP;
    using Receiver = CVideoReceiver;
    using Sender = CVideoSender;
    static std::uint32_t ChannelId(Channel& c) { return c.GetVideoChannelID(); }
    static std::uint32_t SinkChannel(Sink& s) { return s.GetVideoChannelID(); }
    static std::uint32_t SinkReceiver(Sink& s) { return s.GetVideoReceiverID(); }
    static std::uint32_t SinkId(Sink& s) { return s.GetVideoSinkID(); }
    static std::uint32_t ReceiverId(Receiver& r) { return r.GetVideoReceiverID(); }
};
}  // namespace kvmedia

CLocalMCUVideo::CLocalMCUVideo()
    : CLiveInstance(this), m_tables(std::make_unique<kvmedia::CRelayTables<kvmedia::VideoRelayTraits>>())
{
}

CLocalMCUVideo::~CLocalMCUVideo() = default;

void CLocalMCUVideo::AddVideoChannel(CVideoChannel* channel)
{
    m_tables->AddChannel(channel);
}

void CLocalMCUVideo::RemoveVideoChannel(std::uint32_t channelId)
{
    m_tables->RemoveChannel(channelId);
}

void CLocalMCUVideo::ClearVideoChannel()
{
    m_tables->ClearChannels();
}

void CLocalMCUVideo::AddVideoSink(std::uint32_t sinkId, CVideoSinkUDP* sink)
{
    m_tables->AddSink(sinkId, sink);
}

void CLocalMCUVideo::RemoveVideoSink(std::uint32_t sinkId)
{
    m_tables->RemoveSink(sinkId);
}

void CLocalMCUVideo::CheckVideoSink()
{
    m_tables->CheckSinks();
}

void CLocalMCUVideo::CloseVideoSink(std::uint32_t channelId)
{
    m_tables->CloseSinks(channelId);
}

void CLocalMCUVideo::ClearVideoSink()
{
    m_tables->ClearSinks();
}

void CLocalMCUVideo::AddVideoReceiver(CVideoReceiver* receiver)
{
    m_tables->AddReceiver(receiver);
}

void CLocalMCUVideo::RemoveVideoReceiver(std::uint32_t receiverId)
{
    m_tables->RemoveReceiver(receiverId);
}

void CLocalMCUVideo::ReleaseConnections()
{
    // Empties the sinks before the channels they refer to by id.
    ClearVideoSink();
    ClearVideoChannel();
}

void CLocalMCUVideo::DoCheck()
{
    CheckVideoSink();
}

bool CLocalMCUVideo::DoSendData()
{
    // True tells the manager's thread that something was sent, and it goes on to the next round
    // without waiting.
    return m_tables->SendingPass();
}

std::size_t CLocalMCUVideo::GetSinkCount()
{
    return m_tables->SinkCount();
}

CVideoSenderUDP* CLocalMCUVideo::CreateVideoSenderUDP(IVideoSenderNotify& notify, std::uint32_t channelId)
{
    // One instance pointer is read and used throughout, so making and entering the sender act on
    // the same relay.
    CLocalMCUVideo* self = Instance();
    CVideoSenderUDP* sender =
        self ? self->m_tables->MakeSender(
                   channelId,
                   [&](CVideoChannel& channel) { return new (std::nothrow) CVideoSenderUDP(channel, notify); })
             : nullptr;
    // From here on, register answers, enable or disable commands and MCU_VIDEO_RELAY_DATA carrying
    // this token reach the sender. The entry stays until RemoveVideoSenderUDP is called with the
    // token.
    if (sender)
        self->m_tables->AddSender(sender->GetToken(), sender);
    return sender;
}

void CLocalMCUVideo::RemoveVideoSenderUDP(std::uint32_t token)
{
    // A missing relay is accepted quietly, so owners may drop their senders after it has gone.
    if (CLocalMCUVideo* self = Instance())
        self->m_tables->RemoveSender(token);
}

CVideoSenderTCP* CLocalMCUVideo::CreateVideoSenderTCP(IVideoSenderNotify& notify, std::uint32_t channelId)
{
    CLocalMCUVideo* self = Instance();
    // The caller receives the sender without any AddSender call here, so datagram commands are not
    // directed to it by this function.
    return self ? self->m_tables->MakeSender(
                      channelId,
                      [&](CVideoChannel& channel) { return new (std::nothrow) CVideoSenderTCP(channel, notify); })
                : nullptr;
}

void CLocalMCUVideo::OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    McuDatagram d;
    // A datagram that cannot be read for this media type ends here, before any table is touched.
    if (!ReadForLocalRelay(MCU_MEDIA_VIDEO, data, len, d))
        return;
    switch (d.command) {
    case MCU_VIDEO_CONNECT:
        m_tables->OnConnect(d.id1, d.id2, d.userId, ip, port);
        return;
    case MCU_VIDEO_CONNECT_ACK:
        // In answers to a receiver, id1 is the local receiver and id2 is handed on with the source
        // address for the receiver to judge.
        m_tables->WithReceiver(d.id1, [&](CVideoReceiver& r) { r.OnReceivedConnectACK(d.id2, ip, port); });
        return;
    case MCU_VIDEO_SINK_DATA:
        m_tables->WithReceiver(d.id1,
                               [&](CVideoReceiver& r) { r.OnReceivedData(d.id2, d.payload, d.payloadLen, ip, port); });
        return;
    case MCU_VIDEO_ENABLE_ACK:
        m_tables->WithReceiver(d.id1, [&](CVideoReceiver& r) { r.OnReceivedEnableACK(d.id2, ip, port); });
        return;
    case MCU_VIDEO_DISABLE_ACK:
        m_tables->WithReceiver(d.id1, [&](CVideoReceiver& r) { r.OnReceivedDisableACK(d.id2, ip, port); });
        return;
    case MCU_VIDEO_ENABLE:
        // For sinks the address is part of the lookup, so a command needs both the right id and
        // the source the lookup is given.
        m_tables->WithSink(d.id1, ip, port, [](CVideoSinkUDP& s) { s.OnReceivedEnable(); });
        return;
    case MCU_VIDEO_DISABLE:
        m_tables->WithSink(d.id1, ip, port, [](CVideoSinkUDP& s) { s.OnReceivedDisable(); });
        return;
    case MCU_VIDEO_RECEIVER_DATA:
        // Here the payload runs backwards: the remote receiver sends acknowledgement data to the
        // sink that feeds it.
        m_tables->WithSink(d.id1, ip, port, [&](CVideoSinkUDP& s) { s.OnReceivedFrameACK(d.payload, d.payloadLen); });
        return;
    case MCU_VIDEO_RELAY_DATA:
        // The same kind of acknowledgement for a local sender that feeds a relay. Senders are
        // looked up by token alone, so the source address goes along to the handler.
        m_tables->WithSender(d.id1, [&](CVideoSender& s) { s.OnReceivedFrameACK(d.payload, d.payloadLen, ip, port); });
        return;
    case MCU_VIDEO_DISCONNECT:
        m_tables->Disconnect(d.id1, ip, port);
        return;
    case MCU_VIDEO_REGISTER_ACK:
        // id1 is the token under which CreateVideoSenderUDP entered the sender.
        m_tables->WithSender(d.id1, [&](CVideoSender& s) { s.OnReceivedConnectACK(d.id2, ip, port); });
        return;
    case MCU_VIDEO_SENDER_ENABLE:
        m_tables->WithSender(d.id1, [&](CVideoSender& s) { s.OnReceivedEnable(d.id2, ip, port); });
        return;
    case MCU_VIDEO_SENDER_DISABLE:
        m_tables->WithSender(d.id1, [&](CVideoSender& s) { s.OnReceivedDisable(ip, port); });
        return;
    default:
        // Unknown commands are only counted; no answer goes back.
        CountMediaDrop(EMediaDrop::UnknownCommand);
        return;
    }
}
