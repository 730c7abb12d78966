/*
 * Routes audio datagrams to the sinks, receivers and senders of the local relay, which sit with
 * the audio channels in one set of tables. The upper methods are thin calls into those tables,
 * fitted to the audio classes by a traits struct. An incoming datagram is parsed, then dispatched
 * on its command; apart from a connect request, it goes to the entry named by its first id.
 * Senders come from static functions that need a live relay instance, and UDP senders are also
 * entered in the tables so that replies can find them.
 */
#include "media/LocalMCUAudio.h"

#include <new>

#include "AudioSenderTCP.h"
#include "AudioSenderUDP.h"
#include "LocalRelayRead.h"
#include "RelayTables.h"
#include "media/AudioChannel.h"
#include "media/AudioReceiver.h"
#include "media/AudioSinkUDP.h"
#include "media/MediaDrops.h"

namespace kvmedia {
// Gives CRelayTables the four audio classes and one uniform name for each id getter;
// VideoRelayTraits does the same for video, so both share one template.
struct AudioRelayTraits {
    using Channel = CAudioChannel;
    using Sink = CAudioSinkUDP;
    using Receiver = CAudioReceiver;
    using Sender = CAudioSender;
    static std::uint32_t ChannelId(Channel& c) { return c.GetAudioChannelID(); }
    static std::uint32_t SinkChannel(Sink& s) { return s.GetAudioChannelID(); }
    static std::uint32_t SinkReceiver(Sink& s) { return s.GetAudioReceiverID(); }
    static std::uint32_t SinkId(Sink& s) { return s.GetAudioSinkID(); }
    static std::uint32_t ReceiverId(Receiver& r) { return r.GetAudioReceiverID(); }
};
}  // namespace kvmedia

CLocalMCUAudio::CLocalMCUAudio()
    : CLiveInstance(this), m_tables(std::make_unique<kvmedia::CRelayTables<kvmedia::AudioRelayTraits>>())
{
}

CLocalMCUAudio::~CLocalMCUAudio() = default;

void CLocalMCUAudio::AddAudioChannel(CAudioChannel* channel)
{
    m_tables->AddChannel(channel);
}

void CLocalMCUAudio::RemoveAudioChannel(std::uint32_t channelId)
{
    m_tables->RemoveChannel(channelId);
}

void CLocalMCUAudio::ClearAudioChannel()
{
    m_tables->ClearChannels();
}

void CLocalMCUAudio::AddAudioSink(std::uint32_t sinkId, CAudioSinkUDP* sink)
{
    m_tables->AddSink(sinkId, sink);
}

void CLocalMCUAudio::RemoveAudioSink(std::uint32_t sinkId)
{
    m_tables->RemoveSink(sinkId);
}

void CLocalMCUAudio::CheckAudioSink()
{
    m_tables->CheckSinks();
}

void CLocalMCUAudio::CloseAudioSink(std::uint32_t channelId)
{
    m_tables->CloseSinks(channelId);
}

void CLocalMCUAudio::ClearAudioSink()
{
    m_tables->ClearSinks();
}

void CLocalMCUAudio::AddAudioReceiver(CAudioReceiver* receiver)
{
    m_tables->AddReceiver(receiver);
}

void CLocalMCUAudio::RemoveAudioReceiver(std::uint32_t receiverId)
{
    m_tables->RemoveReceiver(receiverId);
}

void CLocalMCUAudio::ReleaseConnections()
{
    // Sinks go first, while the channels they belong to are still registered.
    ClearAudioSink();
    ClearAudioChannel();
}

void CLocalMCUAudio::DoCheck()
{
    CheckAudioSink();
}

std::size_t CLocalMCUAudio::GetSinkCount()
{
    return m_tables->SinkCount();
}

CAudioSenderUDP* CLocalMCUAudio::CreateAudioSenderUDP(IAudioSenderNotify& notify, std::uint32_t channelId)
{
    // The result is null when no relay is live or MakeSender yields nothing; the nothrow new turns
    // a failed allocation into null instead of an exception.
    CLocalMCUAudio* self = Instance();
    CAudioSenderUDP* sender =
        self ? self->m_tables->MakeSender(
                   channelId,
                   [&](CAudioChannel& channel) { return new (std::nothrow) CAudioSenderUDP(channel, notify); })
             : nullptr;
    // Entered under its token, the id by which WithSender later finds it for register answers and
    // enable or disable commands. A non-null sender implies a non-null self, so self needs no
    // second test.
    if (sender)
        self->m_tables->AddSender(sender->GetToken(), sender);
    return sender;
}

void CLocalMCUAudio::RemoveAudioSenderUDP(std::uint32_t token)
{
    // Without a live relay there is no table left to clean, so a late removal simply does nothing.
    if (CLocalMCUAudio* self = Instance())
        self->m_tables->RemoveSender(token);
}

CAudioSenderTCP* CLocalMCUAudio::CreateAudioSenderTCP(IAudioSenderNotify& notify, std::uint32_t channelId)
{
    CLocalMCUAudio* self = Instance();
    // Unlike the UDP version, this makes no AddSender call, and there is no token for the caller
    // to remove later.
    return self ? self->m_tables->MakeSender(
                      channelId,
                      [&](CAudioChannel& channel) { return new (std::nothrow) CAudioSenderTCP(channel, notify); })
                : nullptr;
}

void CLocalMCUAudio::OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    McuDatagram d;
    // The manager has already cut off the leading media type byte, so the expected type is passed
    // separately and data begins just behind that byte.
    if (!ReadForLocalRelay(MCU_MEDIA_AUDIO, data, len, d))
        return;
    switch (d.command) {
    case MCU_AUDIO_CONNECT:
        m_tables->OnConnect(d.id1, d.id2, d.userId, ip, port);
        return;
    case MCU_AUDIO_CONNECT_ACK:
        // Commands for a receiver carry its id in id1. The handler gets id2 and the source address
        // along with it, since the lookup itself is by id alone.
        m_tables->WithReceiver(d.id1, [&](CAudioReceiver& r) { r.OnReceivedConnectACK(d.id2, ip, port); });
        return;
    case MCU_AUDIO_SINK_DATA:
        m_tables->WithReceiver(d.id1,
                               [&](CAudioReceiver& r) { r.OnReceivedData(d.id2, d.payload, d.payloadLen, ip, port); });
        return;
    case MCU_AUDIO_ENABLE_ACK:
        m_tables->WithReceiver(d.id1, [&](CAudioReceiver& r) { r.OnReceivedEnableACK(d.id2, ip, port); });
        return;
    case MCU_AUDIO_DISABLE_ACK:
        m_tables->WithReceiver(d.id1, [&](CAudioReceiver& r) { r.OnReceivedDisableACK(d.id2, ip, port); });
        return;
    case MCU_AUDIO_ENABLE:
        // Sink lookups take the source address as well as the id, so these handlers are not given
        // ip and port.
        m_tables->WithSink(d.id1, ip, port, [](CAudioSinkUDP& s) { s.OnReceivedEnable(); });
        return;
    case MCU_AUDIO_DISABLE:
        m_tables->WithSink(d.id1, ip, port, [](CAudioSinkUDP& s) { s.OnReceivedDisable(); });
        return;
    case MCU_AUDIO_DISCONNECT:
        m_tables->Disconnect(d.id1, ip, port);
        return;
    case MCU_AUDIO_REGISTER_ACK:
        m_tables->WithSender(d.id1, [&](CAudioSender& s) { s.OnReceivedConnectACK(d.id2, ip, port); });
        return;
    case MCU_AUDIO_SENDER_ENABLE:
        m_tables->WithSender(d.id1, [&](CAudioSender& s) { s.OnReceivedEnable(d.id2, ip, port); });
        return;
    case MCU_AUDIO_SENDER_DISABLE:
        m_tables->WithSender(d.id1, [&](CAudioSender& s) { s.OnReceivedDisable(ip, port); });
        return;
    default:
        CountMediaDrop(EMediaDrop::UnknownCommand);
        return;
    }
}
