/*
 * Sends a channel's frames to a relay over a TCP link. Frames flow once the user, the relay and
 * the completed handshake all allow it. Each frame then passes a size limit and the queue guard,
 * gets its counter written into a copy and goes to the link. The relay steers the flow with
 * one-byte frames, and key-frame requests from it and from the guard reach the owner through the
 * same notification.
 */
#include "VideoSenderTCP.h"

#include <new>
#include <vector>

#include "ByteOrder.h"
#include "RelaySet.h"
#include "media/LocalMCUVideo.h"
#include "media/McuTcpValidate.h"
#include "media/MediaDrops.h"

using namespace kvmedia;

CVideoSenderTCP::CVideoSenderTCP(CVideoChannel& channel, IVideoSenderNotify& notify) : CVideoSender(channel, notify) {}

bool CVideoSenderTCP::Connect(std::uint32_t ip1, std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port,
                              int proxyType, const char* proxyHost, std::uint16_t proxyPort, const char* proxyUser,
                              const char* proxyPassword)
{
    const CRelaySet set{{ip1, ip2, ip3}, port};
    if (set.NoAddress() || port == 0)
        return false;
    m_link = new (std::nothrow) CClientTCP(*this);
    char channel[4];
    // The handshake body is the channel id, high byte first: 0x01020304 goes out as 01 02 03 04.
    PutU32BE(channel, GetVideoChannelID());
    if (!m_link || !m_link->Start(MCU_TCP_VIDEO_SENDER, channel, sizeof channel))
        return false;
    // SendFrame uses m_link unchecked, so the sink joins the channel only once the link exists and
    // has started.
    Attach();
    for (std::uint32_t ip : set.Distinct())
        m_link->Connect(ip, port, proxyType, proxyHost, proxyPort, proxyUser, proxyPassword);
    return true;
}

void CVideoSenderTCP::ReleaseConnections()
{
    // Detached first, so the channel stops feeding frames before the link is released.
    Detach();
    if (m_link)
        m_link->ReleaseConnections();
    delete this;
}

bool CVideoSenderTCP::IsDisconnected()
{
    return !m_link || m_link->IsDisconnected();
}

bool CVideoSenderTCP::IsTransportEnable()
{
    return m_bUserEnable.load() && m_bRelayEnable.load() && m_bValidated.load();
}

bool CVideoSenderTCP::OnValidate(std::uint32_t type, const void* data, int len)
{
    McuTcpValidate own;
    own.type = MCU_TCP_VIDEO_SENDER;
    own.channel = GetVideoChannelID();
    McuTcpAnswer answer;
    if (CheckMcuTcpAnswer(own, type, data, len, false, answer))
        return true;
    CountMediaDrop(EMediaDrop::TcpAnswer);
    return false;
}

void CVideoSenderTCP::OnConnected(std::uint32_t relayIp)
{
    // Set before the owner is told, so a query made from the notification already sees the
    // handshake as done.
    m_bValidated.store(true);
    m_notify.OnVideoSenderConnected(relayIp);
}

void CVideoSenderTCP::OnReceivedFrame(const char* data, int len)
{
    // Commands are exactly one byte long; other lengths are ignored, as are unknown codes.
    if (len != 1)
        return;
    switch (data[0]) {
    case 0x04:
        m_bRelayEnable.store(true);
        break;
    case 0x05:
        m_bRelayEnable.store(false);
        break;
    case 0x06:
        m_notify.OnVideoSenderRequestKeyFrame();
        break;
    default:
        break;
    }
}

void CVideoSenderTCP::SendFrame(const char* data, int len)
{
    if (!CarriesVideoFrame(data, len))
        return;
    // Refused before the guard sees it, so an oversized key frame does not end a wait for a key
    // frame.
    if (static_cast<std::uint32_t>(len) > kFrameLimit) {
        CountMediaDrop(EMediaDrop::FrameOverCap);
        return;
    }
    // Read before any flush, because the same number is added to the drop count. A delta frame
    // meeting 300 queued ones adds 300 and then 1 for itself.
    const int queued = m_link->GetBufferingFrameCount();
    const CVideoQueueGuard::Decision d = m_guard.Admit(IsKeyFrame(data), queued, 0, len);
    if (d.flush) {
        m_dropped.fetch_add(static_cast<std::uint32_t>(queued));
        m_link->ClearBuffers();
    }
    if (d.askKeyFrame)
        m_notify.OnVideoSenderRequestKeyFrame();
    if (!d.queue) {
        m_dropped.fetch_add(1);
        CountMediaDrop(EMediaDrop::QueueOverflow);
        return;
    }
    // The channel hands the same buffer to its other sinks, so the counter must go into a private
    // copy.
    std::vector<char> copy(data, data + len);
    // The counter fills bytes 1 and 2, leaving the key-frame flag in byte 0 alone. Refused frames
    // take no number, but queued frames flushed later leave a gap.
    PutU16BE(copy.data() + 1, m_counter++);
    m_link->SendData(copy.data(), len);
}

std::uint32_t CVideoSenderTCP::QueuedFrames()
{
    return m_link ? static_cast<std::uint32_t>(m_link->GetBufferingFrameCount()) : 0;
}

KVLIBMC_API IVideoSender* CreateVideoSenderTCP(IVideoSenderNotify& notify, std::uint32_t channelId, std::uint32_t ip1,
                                               std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port, int proxyType,
                                               const char* proxyHost, std::uint16_t proxyPort, const char* proxyUser,
                                               const char* proxyPassword)
{
    CVideoSenderTCP* sender = CLocalMCUVideo::CreateVideoSenderTCP(notify, channelId);
    if (!sender)
        return nullptr;
    if (!sender->Connect(ip1, ip2, ip3, port, proxyType, proxyHost, proxyPort, proxyUser, proxyPassword)) {
        // Detaches the sink, releases a link if one was made and deletes the sender.
        sender->ReleaseConnections();
        return nullptr;
    }
    return sender;
}
