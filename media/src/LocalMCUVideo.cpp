#include "media/LocalMCUVideo.h"

#include <new>

#include "VideoSenderTCP.h"
#include "VideoSenderUDP.h"
#include "LocalRelayRead.h"
#include "media/VideoChannel.h"
#include "media/VideoReceiver.h"
#include "media/VideoSinkUDP.h"
#include "media/MediaDrops.h"
#include "media/RelayWake.h"
#include "media/VideoSender.h"

CLocalMCUVideo::CLocalMCUVideo() : CLiveInstance(this) {}

CLocalMCUVideo::~CLocalMCUVideo() = default;

void CLocalMCUVideo::AddVideoChannel(CVideoChannel* channel)
{
    CAutoLock lock(&m_csChannels);
    m_channels[channel->GetVideoChannelID()] = channel;
}

void CLocalMCUVideo::RemoveVideoChannel(std::uint32_t channelId)
{
    {
        CAutoLock lock(&m_csChannels);
        m_channels.erase(channelId);
    }
    CloseVideoSink(channelId);
}

void CLocalMCUVideo::ClearVideoChannel()
{
    CAutoLock lock(&m_csChannels);
    while (!m_channels.empty()) {
        CVideoChannel* channel = m_channels.begin()->second;
        m_channels.erase(m_channels.begin());
        channel->ReleaseConnections();
        delete channel;
    }
}

void CLocalMCUVideo::AddVideoSink(std::uint32_t sinkId, CVideoSinkUDP* sink)
{
    CAutoLock lock(&m_csSinks);
    m_sinks[sinkId] = sink;
}

void CLocalMCUVideo::RemoveVideoSink(std::uint32_t sinkId)
{
    CAutoLock lock(&m_csSinks);
    m_sinks.erase(sinkId);
}

template <class Pred>
CVideoSinkUDP* CLocalMCUVideo::TakeSink(Pred pred)
{
    CAutoLock lock(&m_csSinks);
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
        if (pred(*it->second)) {
            CVideoSinkUDP* sink = it->second;
            m_sinks.erase(it);
            return sink;
        }
    }
    return nullptr;
}

namespace {
void Free(CVideoSinkUDP* sink)
{
    sink->ReleaseConnections();
    delete sink;
}
}  // namespace

void CLocalMCUVideo::CheckVideoSink()
{
    while (CVideoSinkUDP* sink = TakeSink([](CVideoSinkUDP& s) { return s.IsDisconnected(); }))
        Free(sink);
}

void CLocalMCUVideo::CloseVideoSink(std::uint32_t channelId)
{
    while (CVideoSinkUDP* sink = TakeSink([channelId](CVideoSinkUDP& s) { return s.GetVideoChannelID() == channelId; }))
        Free(sink);
}

void CLocalMCUVideo::ClearVideoSink()
{
    while (CVideoSinkUDP* sink = TakeSink([](CVideoSinkUDP&) { return true; }))
        Free(sink);
}

void CLocalMCUVideo::AddVideoReceiver(CVideoReceiver* receiver)
{
    CAutoLock lock(&m_csReceivers);
    m_receivers[receiver->GetVideoReceiverID()] = receiver;
}

void CLocalMCUVideo::RemoveVideoReceiver(std::uint32_t receiverId)
{
    CAutoLock lock(&m_csReceivers);
    m_receivers.erase(receiverId);
}

void CLocalMCUVideo::ReleaseConnections()
{
    ClearVideoSink();
    ClearVideoChannel();
}

void CLocalMCUVideo::DoCheck()
{
    CheckVideoSink();
}

bool CLocalMCUVideo::DoSendData()
{
    bool sent = false;
    {
        CAutoLock lock(&m_csSinks);
        for (auto& [id, sink] : m_sinks)
            sent = sink->DoSendData() || sent;
    }
    CAutoLock lock(&m_csSenders);
    for (auto& [token, sender] : m_senders)
        sent = sender->DoSendData() || sent;
    return sent;
}

std::size_t CLocalMCUVideo::GetSinkCount()
{
    CAutoLock lock(&m_csSinks);
    return m_sinks.size();
}

CVideoSenderUDP* CLocalMCUVideo::CreateVideoSenderUDP(IVideoSenderNotify& notify, std::uint32_t channelId)
{
    CLocalMCUVideo* self = Instance();
    if (!self)
        return nullptr;
    CVideoSenderUDP* sender = nullptr;
    {
        CAutoLock lock(&self->m_csChannels);
        auto it = self->m_channels.find(channelId);
        if (it == self->m_channels.end())
            return nullptr;
        sender = new (std::nothrow) CVideoSenderUDP(*it->second, notify);
    }
    if (!sender)
        return nullptr;
    CAutoLock lock(&self->m_csSenders);
    self->m_senders[sender->GetToken()] = sender;
    return sender;
}

void CLocalMCUVideo::RemoveVideoSenderUDP(std::uint32_t token)
{
    if (CLocalMCUVideo* self = Instance()) {
        CAutoLock lock(&self->m_csSenders);
        self->m_senders.erase(token);
    }
}

CVideoSenderTCP* CLocalMCUVideo::CreateVideoSenderTCP(IVideoSenderNotify& notify, std::uint32_t channelId)
{
    CLocalMCUVideo* self = Instance();
    if (!self)
        return nullptr;
    CAutoLock lock(&self->m_csChannels);
    auto it = self->m_channels.find(channelId);
    return it == self->m_channels.end() ? nullptr : new (std::nothrow) CVideoSenderTCP(*it->second, notify);
}

CVideoSinkUDP* CLocalMCUVideo::FindSink(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port)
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

void CLocalMCUVideo::OnConnect(std::uint32_t receiverId, std::uint32_t channelId, std::uint32_t userId,
                               std::uint32_t ip, std::uint16_t port)
{
    {
        CAutoLock lock(&m_csSinks);
        for (auto& [id, sink] : m_sinks) {
            if (sink->GetVideoChannelID() == channelId && sink->GetVideoReceiverID() == receiverId &&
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
    auto* sink = new (std::nothrow) CVideoSinkUDP(*it->second, ip, port, receiverId, userId);
    if (!sink)
        return;
    if (!sink->Connect()) {
        delete sink;
        return;
    }
    sink->Attach();
    CAutoLock sinks(&m_csSinks);
    AddVideoSink(sink->GetVideoSinkID(), sink);
    sink->OnReceivedConnect();
}

void CLocalMCUVideo::OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    McuDatagram d;
    if (!ReadForLocalRelay(MCU_MEDIA_VIDEO, data, len, d))
        return;
    switch (d.command) {
    case MCU_VIDEO_CONNECT:
        OnConnect(d.id1, d.id2, d.userId, ip, port);
        return;
    case MCU_VIDEO_RECEIVER_DATA: {
        CAutoLock lock(&m_csSinks);
        if (CVideoSinkUDP* sink = FindSink(d.id1, ip, port))
            sink->OnReceivedFrameACK(d.payload, d.payloadLen);
        return;
    }
    case MCU_VIDEO_CONNECT_ACK:
    case MCU_VIDEO_SINK_DATA:
    case MCU_VIDEO_ENABLE_ACK:
    case MCU_VIDEO_DISABLE_ACK: {
        CAutoLock lock(&m_csReceivers);
        auto it = m_receivers.find(d.id1);
        if (it == m_receivers.end()) {
            CountMediaDrop(EMediaDrop::UnknownId);
            return;
        }
        CVideoReceiver* r = it->second;
        if (d.command == MCU_VIDEO_CONNECT_ACK)
            r->OnReceivedConnectACK(d.id2, ip, port);
        else if (d.command == MCU_VIDEO_SINK_DATA)
            r->OnReceivedData(d.id2, d.payload, d.payloadLen, ip, port);
        else if (d.command == MCU_VIDEO_ENABLE_ACK)
            r->OnReceivedEnableACK(d.id2, ip, port);
        else
            r->OnReceivedDisableACK(d.id2, ip, port);
        return;
    }
    case MCU_VIDEO_ENABLE:
    case MCU_VIDEO_DISABLE: {
        CAutoLock lock(&m_csSinks);
        if (CVideoSinkUDP* sink = FindSink(d.id1, ip, port)) {
            if (d.command == MCU_VIDEO_ENABLE)
                sink->OnReceivedEnable();
            else
                sink->OnReceivedDisable();
        }
        return;
    }
    case MCU_VIDEO_DISCONNECT: {
        CVideoSinkUDP* sink = nullptr;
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
    case MCU_VIDEO_REGISTER_ACK:
    case MCU_VIDEO_SENDER_ENABLE:
    case MCU_VIDEO_SENDER_DISABLE:
    case MCU_VIDEO_RELAY_DATA: {
        CAutoLock lock(&m_csSenders);
        auto it = m_senders.find(d.id1);
        if (it == m_senders.end()) {
            CountMediaDrop(EMediaDrop::UnknownId);
            return;
        }
        if (d.command == MCU_VIDEO_REGISTER_ACK)
            it->second->OnReceivedConnectACK(d.id2, ip, port);
        else if (d.command == MCU_VIDEO_SENDER_ENABLE)
            it->second->OnReceivedEnable(d.id2, ip, port);
        else if (d.command == MCU_VIDEO_RELAY_DATA)
            it->second->OnReceivedFrameACK(d.payload, d.payloadLen, ip, port);
        else
            it->second->OnReceivedDisable(ip, port);
        return;
    }
    default:
        CountMediaDrop(EMediaDrop::UnknownCommand);
        return;
    }
}
