#include "media/LocalMCUAudio.h"

#include <new>

#include "AudioSenderTCP.h"
#include "AudioSenderUDP.h"
#include "LocalRelayRead.h"
#include "media/AudioChannel.h"
#include "media/AudioReceiver.h"
#include "media/AudioSinkUDP.h"
#include "media/MediaDrops.h"
#include "media/RelayWake.h"

CLocalMCUAudio::CLocalMCUAudio() : CLiveInstance(this) {}

CLocalMCUAudio::~CLocalMCUAudio() = default;

void CLocalMCUAudio::AddAudioChannel(CAudioChannel* channel)
{
    CAutoLock lock(&m_csChannels);
    m_channels[channel->GetAudioChannelID()] = channel;
}

void CLocalMCUAudio::RemoveAudioChannel(std::uint32_t channelId)
{
    {
        CAutoLock lock(&m_csChannels);
        m_channels.erase(channelId);
    }
    CloseAudioSink(channelId);
}

void CLocalMCUAudio::ClearAudioChannel()
{
    CAutoLock lock(&m_csChannels);
    while (!m_channels.empty()) {
        CAudioChannel* channel = m_channels.begin()->second;
        m_channels.erase(m_channels.begin());
        channel->ReleaseConnections();
        delete channel;
    }
}

void CLocalMCUAudio::AddAudioSink(std::uint32_t sinkId, CAudioSinkUDP* sink)
{
    CAutoLock lock(&m_csSinks);
    m_sinks[sinkId] = sink;
}

void CLocalMCUAudio::RemoveAudioSink(std::uint32_t sinkId)
{
    CAutoLock lock(&m_csSinks);
    m_sinks.erase(sinkId);
}

template <class Pred>
CAudioSinkUDP* CLocalMCUAudio::TakeSink(Pred pred)
{
    CAutoLock lock(&m_csSinks);
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
        if (pred(*it->second)) {
            CAudioSinkUDP* sink = it->second;
            m_sinks.erase(it);
            return sink;
        }
    }
    return nullptr;
}

namespace {
void Free(CAudioSinkUDP* sink)
{
    sink->ReleaseConnections();
    delete sink;
}
}  // namespace

void CLocalMCUAudio::CheckAudioSink()
{
    while (CAudioSinkUDP* sink = TakeSink([](CAudioSinkUDP& s) { return s.IsDisconnected(); }))
        Free(sink);
}

void CLocalMCUAudio::CloseAudioSink(std::uint32_t channelId)
{
    while (CAudioSinkUDP* sink = TakeSink([channelId](CAudioSinkUDP& s) { return s.GetAudioChannelID() == channelId; }))
        Free(sink);
}

void CLocalMCUAudio::ClearAudioSink()
{
    while (CAudioSinkUDP* sink = TakeSink([](CAudioSinkUDP&) { return true; }))
        Free(sink);
}

void CLocalMCUAudio::AddAudioReceiver(CAudioReceiver* receiver)
{
    CAutoLock lock(&m_csReceivers);
    m_receivers[receiver->GetAudioReceiverID()] = receiver;
}

void CLocalMCUAudio::RemoveAudioReceiver(std::uint32_t receiverId)
{
    CAutoLock lock(&m_csReceivers);
    m_receivers.erase(receiverId);
}

void CLocalMCUAudio::ReleaseConnections()
{
    ClearAudioSink();
    ClearAudioChannel();
}

void CLocalMCUAudio::DoCheck()
{
    CheckAudioSink();
}

std::size_t CLocalMCUAudio::GetSinkCount()
{
    CAutoLock lock(&m_csSinks);
    return m_sinks.size();
}

CAudioSenderUDP* CLocalMCUAudio::CreateAudioSenderUDP(IAudioSenderNotify& notify, std::uint32_t channelId)
{
    CLocalMCUAudio* self = Instance();
    if (!self)
        return nullptr;
    CAudioSenderUDP* sender = nullptr;
    {
        CAutoLock lock(&self->m_csChannels);
        auto it = self->m_channels.find(channelId);
        if (it == self->m_channels.end())
            return nullptr;
        sender = new (std::nothrow) CAudioSenderUDP(*it->second, notify);
    }
    if (!sender)
        return nullptr;
    CAutoLock lock(&self->m_csSenders);
    self->m_senders[sender->GetToken()] = sender;
    return sender;
}

void CLocalMCUAudio::RemoveAudioSenderUDP(std::uint32_t token)
{
    if (CLocalMCUAudio* self = Instance()) {
        CAutoLock lock(&self->m_csSenders);
        self->m_senders.erase(token);
    }
}

CAudioSenderTCP* CLocalMCUAudio::CreateAudioSenderTCP(IAudioSenderNotify& notify, std::uint32_t channelId)
{
    CLocalMCUAudio* self = Instance();
    if (!self)
        return nullptr;
    CAutoLock lock(&self->m_csChannels);
    auto it = self->m_channels.find(channelId);
    return it == self->m_channels.end() ? nullptr : new (std::nothrow) CAudioSenderTCP(*it->second, notify);
}

CAudioSinkUDP* CLocalMCUAudio::FindSink(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port)
{
    auto it = m_sinks.find(sinkId);
    if (it == m_sinks.end()) {
        CountMediaDrop(EMediaDrop::UnknownId);
        return nullptr;
    }
    if (it->second->GetIP() != ip || it->second->GetPort() != port) {
        CountMediaDrop(EMediaDrop::WrongSource);
        return nullptr;
    }
    return it->second;
}

void CLocalMCUAudio::OnConnect(std::uint32_t receiverId, std::uint32_t channelId, std::uint32_t userId,
                               std::uint32_t ip, std::uint16_t port)
{
    {
        CAutoLock lock(&m_csSinks);
        for (auto& [id, sink] : m_sinks) {
            if (sink->GetAudioChannelID() == channelId && sink->GetAudioReceiverID() == receiverId &&
                sink->GetIP() == ip && sink->GetPort() == port) {
                sink->OnReceivedConnect();
                return;
            }
        }
    }
    // The channel stays registered until the sink is in the sink table, so
    // that the channel's release finds it there.
    CAutoLock lock(&m_csChannels);
    auto it = m_channels.find(channelId);
    if (it == m_channels.end()) {
        CountMediaDrop(EMediaDrop::UnknownId);
        return;
    }
    auto* sink = new (std::nothrow) CAudioSinkUDP(*it->second, ip, port, receiverId, userId);
    if (!sink)
        return;
    if (!sink->Connect()) {
        delete sink;
        return;
    }
    sink->Attach();
    CAutoLock sinks(&m_csSinks);
    AddAudioSink(sink->GetAudioSinkID(), sink);
    sink->OnReceivedConnect();
}

void CLocalMCUAudio::OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    McuDatagram d;
    if (!ReadForLocalRelay(MCU_MEDIA_AUDIO, data, len, d))
        return;
    switch (d.command) {
    case MCU_AUDIO_CONNECT:
        OnConnect(d.id1, d.id2, d.userId, ip, port);
        return;
    case MCU_AUDIO_CONNECT_ACK:
    case MCU_AUDIO_SINK_DATA:
    case MCU_AUDIO_ENABLE_ACK:
    case MCU_AUDIO_DISABLE_ACK: {
        CAutoLock lock(&m_csReceivers);
        auto it = m_receivers.find(d.id1);
        if (it == m_receivers.end()) {
            CountMediaDrop(EMediaDrop::UnknownId);
            return;
        }
        CAudioReceiver* r = it->second;
        if (d.command == MCU_AUDIO_CONNECT_ACK)
            r->OnReceivedConnectACK(d.id2, ip, port);
        else if (d.command == MCU_AUDIO_SINK_DATA)
            r->OnReceivedData(d.id2, d.payload, d.payloadLen, ip, port);
        else if (d.command == MCU_AUDIO_ENABLE_ACK)
            r->OnReceivedEnableACK(d.id2, ip, port);
        else
            r->OnReceivedDisableACK(d.id2, ip, port);
        return;
    }
    case MCU_AUDIO_ENABLE:
    case MCU_AUDIO_DISABLE: {
        CAutoLock lock(&m_csSinks);
        if (CAudioSinkUDP* sink = FindSink(d.id1, ip, port)) {
            if (d.command == MCU_AUDIO_ENABLE)
                sink->OnReceivedEnable();
            else
                sink->OnReceivedDisable();
        }
        return;
    }
    case MCU_AUDIO_DISCONNECT: {
        CAudioSinkUDP* sink = nullptr;
        {
            CAutoLock lock(&m_csSinks);
            sink = FindSink(d.id1, ip, port);
            if (sink)
                m_sinks.erase(d.id1);
        }
        if (sink)
            Free(sink);
        return;
    }
    case MCU_AUDIO_REGISTER_ACK:
    case MCU_AUDIO_SENDER_ENABLE:
    case MCU_AUDIO_SENDER_DISABLE: {
        CAutoLock lock(&m_csSenders);
        auto it = m_senders.find(d.id1);
        if (it == m_senders.end()) {
            CountMediaDrop(EMediaDrop::UnknownId);
            return;
        }
        if (d.command == MCU_AUDIO_REGISTER_ACK)
            it->second->OnReceivedConnectACK(d.id2, ip, port);
        else if (d.command == MCU_AUDIO_SENDER_ENABLE)
            it->second->OnReceivedEnable(d.id2, ip, port);
        else
            it->second->OnReceivedDisable(ip, port);
        return;
    }
    default:
        CountMediaDrop(EMediaDrop::UnknownCommand);
        return;
    }
}
