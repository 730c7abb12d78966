/*
 * Queues a channel's video frames and feeds them one at a time into a reliable session whose
 * packets travel to a relay as datagrams. The encoding side enters at SendFrame and stops at the
 * queue; the relay thread, woken after a push, takes frames out in DoSendData. The link decides
 * which relay address is listened to and whether sending is on, so incoming session packets pass
 * through it first. Connect must succeed before use, and ReleaseConnections ends the object's
 * life.
 */
#include "VideoSenderUDP.h"

#include "VideoFrameQueue.h"
#include "base/DataBuffer.h"
#include "media/LocalMCUVideo.h"
#include "media/MediaDrops.h"
#include "media/RelayWake.h"

using namespace kvmedia;

namespace {
constexpr UdpSenderCodes kCodes{MCU_MEDIA_VIDEO,
                                MCU_VIDEO_REGISTER,
                                MCU_VIDEO_SENDER_ENABLE_ACK,
                                MCU_VIDEO_SENDER_DISABLE_ACK,
                                MCU_VIDEO_SENDER_DISCONNECT,
                                MCU_VIDEO_SENDER_DATA};
}

CVideoSenderUDP::CVideoSenderUDP(CVideoChannel& channel, IVideoSenderNotify& notify)
    : CVideoSender(channel, notify), m_queue(std::make_unique<CVideoFrameQueue>())
{
    SetFrameSizeLimit(kFrameLimit);
}

CVideoSenderUDP::~CVideoSenderUDP() = default;

bool CVideoSenderUDP::Connect(std::uint32_t ip1, std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port)
{
    const CRelaySet set{{ip1, ip2, ip3}, port};
    if (set.NoAddress() || port == 0 || !CSCTPSession::Connect())
        return false;
    // The link exists before Attach, because IsTransportEnable and the outgoing packets both
    // depend on it.
    m_link = std::make_unique<CUdpSenderLink>(kCodes, GetToken(), GetVideoChannelID(), set);
    Attach();
    m_link->SendRegister();
    return true;
}

void CVideoSenderUDP::ReleaseConnections()
{
    // Lookup by token and the channel are left before the link and session close. The object
    // deletes itself at the end, so no caller may touch it after this returns.
    CLocalMCUVideo::RemoveVideoSenderUDP(GetToken());
    Detach();
    if (m_link)
        m_link->Close();
    CSCTPSession::ReleaseConnections();
    delete this;
}

bool CVideoSenderUDP::IsDisconnected()
{
    return !m_link || m_link->Poll();
}

bool CVideoSenderUDP::IsTransportEnable()
{
    return m_bUserEnable.load() && m_link && m_link->Sending();
}

void CVideoSenderUDP::OnReceivedConnectACK(std::uint32_t senderId, std::uint32_t ip, std::uint16_t port)
{
    if (m_link && m_link->OnRegisterAnswer(senderId, ip, port))
        m_notify.OnVideoSenderConnected(ip);
}

void CVideoSenderUDP::OnReceivedEnable(std::uint32_t value, std::uint32_t ip, std::uint16_t port)
{
    if (m_link)
        m_link->OnRelayEnable(value, ip, port);
}

void CVideoSenderUDP::OnReceivedDisable(std::uint32_t ip, std::uint16_t port)
{
    if (m_link)
        m_link->OnRelayDisable(ip, port);
}

void CVideoSenderUDP::OnReceivedFrameACK(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    if (m_link && m_link->Hear(ip, port))
        OnReceivedPacket(data, len);
}

void CVideoSenderUDP::SendFrame(const char* data, int len)
{
    if (!CarriesVideoFrame(data, len))
        return;
    // A frame of exactly 4 << 20 = 4194304 bytes still passes; one byte more is dropped and
    // counted.
    if (static_cast<std::uint32_t>(len) > kFrameLimit) {
        CountMediaDrop(EMediaDrop::FrameOverCap);
        return;
    }
    const CVideoFrameQueue::Result r = m_queue->Push(data, len);
    // The two results are independent: a push may ask for a key frame whether or not it queued
    // this one.
    if (r.askKeyFrame)
        m_notify.OnVideoSenderRequestKeyFrame();
    if (r.queued)
        WakeMediaRelay();
}

std::uint32_t CVideoSenderUDP::QueuedFrames()
{
    return static_cast<std::uint32_t>(m_queue->GetCount());
}

bool CVideoSenderUDP::DoSendData()
{
    // At most one frame moves per call, and it stays queued while the session cannot take it. The
    // session's own DoSendData runs either way.
    if (m_queue->GetCount() > 0 && CanSendFrameData()) {
        std::unique_ptr<CDataBuffer> frame(m_queue->GetDataBuffer());
        if (frame)
            SendFrameData(frame->GetData(), frame->GetLen());
    }
    return CSCTPSession::DoSendData();
}

void CVideoSenderUDP::OnSCTPSessionNotifyReceivedFrame(const char* data, int len)
{
    if (len == 1 && data[0] == 0)
        m_notify.OnVideoSenderRequestKeyFrame();
}

void CVideoSenderUDP::OnSCTPSessionNotifySendData(const char* data, int len)
{
    if (m_link)
        m_link->SendToRelay(MCU_VIDEO_SENDER_DATA, data, len);
}

KVLIBMC_API IVideoSender* CreateVideoSenderUDP(IVideoSenderNotify& notify, std::uint32_t channelId, std::uint32_t ip1,
                                               std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port)
{
    CVideoSenderUDP* sender = CLocalMCUVideo::CreateVideoSenderUDP(notify, channelId);
    if (!sender)
        return nullptr;
    if (!sender->Connect(ip1, ip2, ip3, port)) {
        // Also frees the sender, hence the null result.
        sender->ReleaseConnections();
        return nullptr;
    }
    return sender;
}
