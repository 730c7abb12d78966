/*
 * Serves one receiver over UDP: channel frames are queued, then pumped by DoSendData into a
 * reliable session whose packets go to the receiver's fixed address. The receiver's connect,
 * enable, disable and acknowledgement messages each refresh the last-heard time, and prolonged
 * silence is what makes the sink count as disconnected.
 */
#include "media/VideoSinkUDP.h"

#include "McuSend.h"
#include "Silence.h"
#include "VideoFrameQueue.h"
#include "base/DataBuffer.h"
#include "media/MediaDrops.h"
#include "media/RelayWake.h"

using namespace kvmedia;

CVideoSinkUDP::CVideoSinkUDP(CVideoChannel& channel, std::uint32_t ip, std::uint16_t port, std::uint32_t receiverId,
                             std::uint32_t userId)
    : CVideoSink(channel, userId),
      m_ip(ip),
      m_port(port),
      m_receiverId(receiverId),
      m_lastHeard(GetTimestamp()),
      m_queue(std::make_unique<CVideoFrameQueue>())
{
    SetFrameSizeLimit(kFrameLimit);
}

CVideoSinkUDP::~CVideoSinkUDP() = default;

bool CVideoSinkUDP::Connect()
{
    if (CSCTPSession::Connect())
        return true;
    // A failed start still releases the session, so the caller gets no half-open one.
    CSCTPSession::ReleaseConnections();
    return false;
}

void CVideoSinkUDP::ReleaseConnections()
{
    // Leaving the channel comes first, so that the final flush is not followed by newly delivered
    // frames.
    CVideoSink::ReleaseConnections();
    CSCTPSession::ReleaseConnections();
    m_queue->Flush();
}

bool CVideoSinkUDP::IsDisconnected()
{
    // The time starts at construction, so a new sink has the full kSilenceMs to be heard from.
    return CVideoSink::IsDisconnected() || SilentPast(m_lastHeard, kSilenceMs);
}

void CVideoSinkUDP::OnVideoChannelData(const void* data, int len)
{
    if (!m_bEnable.load() || !CarriesVideoFrame(data, len))
        return;
    if (static_cast<std::uint32_t>(len) > kFrameLimit) {
        CountMediaDrop(EMediaDrop::FrameOverCap);
        return;
    }
    const CVideoFrameQueue::Result r = m_queue->Push(static_cast<const char*>(data), len);
    if (r.askKeyFrame)
        OnRequestKeyFrame();
    if (r.queued)
        WakeMediaRelay();
}

std::uint32_t CVideoSinkUDP::GetBufferingFrameCount()
{
    return static_cast<std::uint32_t>(m_queue->GetCount());
}

bool CVideoSinkUDP::DoSendData()
{
    if (m_queue->GetCount() > 0 && CanSendFrameData()) {
        // The buffer is owned here once taken; the null check covers a queue emptied since the
        // count was read.
        std::unique_ptr<CDataBuffer> frame(m_queue->GetDataBuffer());
        if (frame)
            SendFrameData(frame->GetData(), frame->GetLen());
    }
    return CSCTPSession::DoSendData();
}

void CVideoSinkUDP::Answer(std::uint8_t command)
{
    SendMcuDatagram(McuIds(MCU_MEDIA_VIDEO, command, m_receiverId, GetVideoSinkID()), m_ip, m_port);
}

void CVideoSinkUDP::OnReceivedConnect()
{
    Heard(m_lastHeard);
    // Two copies, so that one lost datagram still leaves the receiver an answer.
    Answer(MCU_VIDEO_CONNECT_ACK);
    Answer(MCU_VIDEO_CONNECT_ACK);
}

void CVideoSinkUDP::OnReceivedEnable()
{
    // Back after a disable: the receiver needs a key frame to decode from.
    if (!m_bEnable.exchange(true))
        OnRequestKeyFrame();
    // A repeated enable asks for no further key frame but is still answered, as the first answer
    // may have been lost.
    Heard(m_lastHeard);
    Answer(MCU_VIDEO_ENABLE_ACK);
}

void CVideoSinkUDP::OnReceivedDisable()
{
    // This stops new frames at OnVideoChannelData; it does not flush those already queued.
    m_bEnable.store(false);
    Heard(m_lastHeard);
    Answer(MCU_VIDEO_DISABLE_ACK);
}

void CVideoSinkUDP::OnReceivedFrameACK(const char* data, int len)
{
    Heard(m_lastHeard);
    OnReceivedPacket(data, len);
}

void CVideoSinkUDP::OnSCTPSessionNotifyReceivedFrame(const char* data, int len)
{
    if (len == 1 && data[0] == 0)
        OnRequestKeyFrame();
}

void CVideoSinkUDP::OnSCTPSessionNotifySendData(const char* data, int len)
{
    McuDatagram d = McuIds(MCU_MEDIA_VIDEO, MCU_VIDEO_SINK_DATA, m_receiverId, GetVideoSinkID());
    d.payload = data;
    d.payloadLen = len;
    SendMcuDatagram(d, m_ip, m_port);
}
