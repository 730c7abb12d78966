/*
 * Receives video as session packets over UDP. CUdpReceiverLink decides whose datagrams count and
 * where replies go, while CSCTPSession turns packets into frames and produces packets of its own.
 * Incoming data runs from OnReceivedData through the session to the owner; outgoing packets come
 * back through OnSCTPSessionNotifySendData and leave for the bound relay. The local relay finds
 * the receiver by its id, so it is registered before the connect request goes out.
 */
#include "VideoReceiverUDP.h"

#include <vector>

#include "McuSend.h"
#include "media/LocalMCUVideo.h"

using namespace kvmedia;

CVideoReceiverUDP::CVideoReceiverUDP(IVideoReceiverNotify& notify, std::uint32_t channelId, std::uint32_t userId)
    : CVideoReceiver(notify, channelId, userId)
{
    SetFrameSizeLimit(kFrameLimit);
}

bool CVideoReceiverUDP::Connect(const CRelaySet& a, const CRelaySet& b)
{
    CLocalMCUVideo* relay = CLocalMCUVideo::Instance();
    if (!relay || !CSCTPSession::Connect())
        return false;
    // The answer handlers use m_link unchecked, so it is built before the receiver is registered.
    // SetState then hands over a choice made by Enable before there was a link.
    m_link = std::make_unique<CUdpReceiverLink>(kCodes, GetVideoReceiverID(), m_channelId, m_userId, a, b);
    m_link->SetState(m_bEnable.load());
    relay->AddVideoReceiver(this);
    m_link->SendConnect();
    return true;
}

void CVideoReceiverUDP::ReleaseConnections()
{
    if (m_link)
        m_link->Close();
    // Taken off the relay before the session closes and the object goes, so that the relay no
    // longer holds a receiver about to be deleted.
    if (CLocalMCUVideo* relay = CLocalMCUVideo::Instance())
        relay->RemoveVideoReceiver(GetVideoReceiverID());
    CSCTPSession::ReleaseConnections();
    delete this;
}

void CVideoReceiverUDP::Enable(bool enable)
{
    m_bEnable.store(enable);
    if (m_link)
        m_link->SetState(enable);
}

bool CVideoReceiverUDP::IsDisconnected()
{
    return !m_link || m_link->Poll();
}

void CVideoReceiverUDP::RequestKeyFrame()
{
    // The session is pumped only by arriving acknowledgements: a request whose
    // packet is lost goes out again with the next request.
    const char request = 0;
    // A request is a one-byte session frame; DoSendData then pushes it out without waiting for
    // other traffic.
    SendFrameData(&request, 1);
    CSCTPSession::DoSendData();
}

void CVideoReceiverUDP::AdjustReceiverWindow(bool good)
{
    const unsigned window = GetReceiverWindowSize();
    // Good grows the window by a quarter, bad halves it: 100 becomes 125 or 50. The sum is done in
    // unsigned because 220 * 5 / 4 = 275 exceeds a byte; it is then capped at 255.
    const unsigned scaled = good ? window * 5 / 4 : window / 2;
    SetReceiverWindowSize(static_cast<std::uint8_t>(scaled > 255 ? 255 : scaled));
}

void CVideoReceiverUDP::OnReceivedConnectACK(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port)
{
    const CUdpReceiverLink::EAnswer answer = m_link->OnConnectAnswer(sinkId, ip, port);
    if (answer == CUdpReceiverLink::EAnswer::Ignored)
        return;
    m_link->Poll();
    // The owner hears of the connection once, on the first answer; later accepted ones only run
    // Poll.
    if (answer == CUdpReceiverLink::EAnswer::First)
        m_notify.OnVideoReceiverConnected(ip);
}

void CVideoReceiverUDP::OnReceivedEnableACK(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port)
{
    // Only the source check and the sign of life matter here, so the result is not used.
    m_link->Hear(sinkId, ip, port);
}

void CVideoReceiverUDP::OnReceivedDisableACK(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port)
{
    m_link->Hear(sinkId, ip, port);
}

void CVideoReceiverUDP::OnReceivedData(std::uint32_t sinkId, const char* data, int len, std::uint32_t ip,
                                       std::uint16_t port)
{
    // Packets the link does not accept never reach the session, so they cannot disturb its state.
    if (m_link->Hear(sinkId, ip, port))
        OnReceivedPacket(data, len);
}

void CVideoReceiverUDP::OnSCTPSessionNotifyReceivedFrame(const char* data, int len)
{
    std::vector<char> frame(data, data + len);
    m_notify.OnVideoReceiverData(frame.data(), len);
}

void CVideoReceiverUDP::OnSCTPSessionNotifySendData(const char* data, int len)
{
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    // The session is started before m_link is made and may produce packets before a relay is
    // bound; with no destination these are dropped.
    if (!m_link || !m_link->Bound(ip, port))
        return;
    McuDatagram d = McuIds(MCU_MEDIA_VIDEO, MCU_VIDEO_RECEIVER_DATA, m_link->SinkID());
    d.payload = data;
    d.payloadLen = len;
    SendMcuDatagram(d, ip, port);
}

KVLIBMC_API IVideoReceiver* CreateVideoReceiverUDP(IVideoReceiverNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                   std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                   std::uint32_t b3, std::uint16_t bPort, std::uint32_t userId)
{
    auto* receiver = new CVideoReceiverUDP(notify, channelId, userId);
    if (!receiver->Connect({{a1, a2, a3}, aPort}, {{b1, b2, b3}, bPort})) {
        // Also serves a receiver that failed before its link existed, and deletes it.
        receiver->ReleaseConnections();
        return nullptr;
    }
    return receiver;
}
