/*
 * Serves one desktop viewer over UDP by joining two parts: m_link, which queues frames and sends
 * datagrams, and the CSCTPSession base, which handles the session's packets. Channel data is
 * queued in the link, and DoSendData later pumps it through the session, whose packets come back
 * to the link for sending. Frames received by the session go to the channel.
 */
#include "media/DesktopSinkUDP.h"

#include "StreamSinkLink.h"
#include "media/McuDatagram.h"
#include "media/DesktopChannel.h"

using namespace kvmedia;

namespace {
// The codes are matched by position, so their order has to follow StreamSinkCodes.
constexpr StreamSinkCodes kCodes{MCU_MEDIA_DESKTOP, MCU_DESKTOP_CONNECT_ACK, MCU_DESKTOP_KEEPALIVE_ACK,
                                 MCU_DESKTOP_SINK_DATA};
}

CDesktopSinkUDP::CDesktopSinkUDP(CDesktopChannel& channel, std::uint32_t ip, std::uint16_t port,
                                 std::uint32_t receiverId)
    : CDesktopSink(channel), m_link(new CStreamSinkUDPLink(kCodes, ip, port, receiverId))
{
    // The session takes its limit from the frame queue's own constant, which keeps the two equal.
    SetFrameSizeLimit(CStreamFrameQueue::kFrameLimit);
}

CDesktopSinkUDP::~CDesktopSinkUDP()
{
    CDesktopSinkUDP::ReleaseConnections();
    delete m_link;
}

bool CDesktopSinkUDP::Connect()
{
    if (CSCTPSession::Connect())
        return true;
    // Undoes the session part only; an attachment to the channel is left as it is.
    CSCTPSession::ReleaseConnections();
    return false;
}

void CDesktopSinkUDP::ReleaseConnections()
{
    CDesktopSink::ReleaseConnections();
    CSCTPSession::ReleaseConnections();
    // Comes after the detach, so the channel cannot queue new frames behind the flush.
    m_link->Flush();
}

std::uint32_t CDesktopSinkUDP::GetIP() const
{
    return m_link->ip;
}

std::uint16_t CDesktopSinkUDP::GetPort() const
{
    return m_link->port;
}

std::uint32_t CDesktopSinkUDP::GetDesktopReceiverID() const
{
    return m_link->receiverId;
}

void CDesktopSinkUDP::OnReceivedConnect()
{
    m_link->AnswerConnect(GetDesktopSinkID());
}

void CDesktopSinkUDP::OnReceivedKeepAlive()
{
    m_link->AnswerKeepAlive(GetDesktopSinkID());
}

void CDesktopSinkUDP::OnReceivedFrameACK(const char* data, int len)
{
    // The link notes the sign of life before the session part takes the packet.
    m_link->Heard();
    OnReceivedPacket(data, len);
}

bool CDesktopSinkUDP::IsDisconnected()
{
    return m_link->IsDisconnected();
}

void CDesktopSinkUDP::OnDesktopChannelData(const void* data, int len)
{
    m_link->Queue(data, len);
}

bool CDesktopSinkUDP::DoSendData()
{
    return m_link->Pump(*this);
}

std::uint32_t CDesktopSinkUDP::GetBufferingFrameCount()
{
    return m_link->QueuedFrames();
}

void CDesktopSinkUDP::OnSCTPSessionNotifyReceivedFrame(const char* data, int len)
{
    // A length of 1 is dropped and 2 passes, the same bound as CarriesStreamFrame sets for TCP.
    if (len >= 2)
        m_channel.OnDesktopSinkData(data, len);
}

void CDesktopSinkUDP::OnSCTPSessionNotifySendData(const char* data, int len)
{
    m_link->SendPacket(GetDesktopSinkID(), data, len);
}
