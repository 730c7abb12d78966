/*
 * Streams a file channel to one remote receiver over UDP, pairing an SCTP session with a link
 * object that holds the peer's address and the outgoing queue. Channel data is queued on the link,
 * DoSendData pumps that queue through this sink, and the session's packets leave through the link
 * under the sink's id. Packets from the peer go into the session, and the frames it yields are
 * passed to the channel.
 */
#include "media/FileSinkUDP.h"

#include "StreamSinkLink.h"
#include "media/McuDatagram.h"
#include "media/FileChannel.h"

using namespace kvmedia;

namespace {
constexpr StreamSinkCodes kCodes{MCU_MEDIA_FILE, MCU_FILE_CONNECT_ACK, MCU_FILE_KEEPALIVE_ACK, MCU_FILE_SINK_DATA};
}

CFileSinkUDP::CFileSinkUDP(CFileChannel& channel, std::uint32_t ip, std::uint16_t port, std::uint32_t receiverId)
    : CFileSink(channel), m_link(new CStreamSinkUDPLink(kCodes, ip, port, receiverId))
{
    SetFrameSizeLimit(CStreamFrameQueue::kFrameLimit);
}

CFileSinkUDP::~CFileSinkUDP()
{
    // Must come before the delete, because the release flushes the link. Virtual dispatch would
    // not reach a derived class from here, and the qualified name makes that plain.
    CFileSinkUDP::ReleaseConnections();
    delete m_link;
}

bool CFileSinkUDP::Connect()
{
    if (CSCTPSession::Connect())
        return true;
    CSCTPSession::ReleaseConnections();
    return false;
}

void CFileSinkUDP::ReleaseConnections()
{
    CFileSink::ReleaseConnections();
    CSCTPSession::ReleaseConnections();
    m_link->Flush();
}

std::uint32_t CFileSinkUDP::GetIP() const
{
    return m_link->ip;
}

std::uint16_t CFileSinkUDP::GetPort() const
{
    return m_link->port;
}

std::uint32_t CFileSinkUDP::GetFileReceiverID() const
{
    return m_link->receiverId;
}

void CFileSinkUDP::OnReceivedConnect()
{
    m_link->AnswerConnect(GetFileSinkID());
}

void CFileSinkUDP::OnReceivedKeepAlive()
{
    m_link->AnswerKeepAlive(GetFileSinkID());
}

void CFileSinkUDP::OnReceivedFrameACK(const char* data, int len)
{
    m_link->Heard();
    OnReceivedPacket(data, len);
}

bool CFileSinkUDP::IsDisconnected()
{
    return m_link->IsDisconnected();
}

void CFileSinkUDP::OnFileChannelData(const void* data, int len)
{
    m_link->Queue(data, len);
}

bool CFileSinkUDP::DoSendData()
{
    return m_link->Pump(*this);
}

std::uint32_t CFileSinkUDP::GetBufferingFrameCount()
{
    return m_link->QueuedFrames();
}

void CFileSinkUDP::OnSCTPSessionNotifyReceivedFrame(const char* data, int len)
{
    // Empty frames stop here, so the channel gets at least one byte.
    if (len >= 1)
        m_channel.OnFileSinkData(data, len);
}

void CFileSinkUDP::OnSCTPSessionNotifySendData(const char* data, int len)
{
    m_link->SendPacket(GetFileSinkID(), data, len);
}
