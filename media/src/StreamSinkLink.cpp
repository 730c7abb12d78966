/*
 * Carries frames from a relay channel to one remote receiver, over datagrams or an accepted TCP
 * session. On the datagram side Queue stores a frame and wakes the relay thread, Pump feeds the
 * reliable session, and SendPacket takes that session's packets to the address fixed at
 * construction. The TCP side hands frames straight to the session, whose pointer is atomic: once
 * Release has taken it, the other methods find null and send nothing.
 */
#include "StreamSinkLink.h"

#include <memory>

#include "ByteOrder.h"
#include "EndpointRules.h"
#include "McuSend.h"
#include "Silence.h"
#include "base/DataBuffer.h"
#include "kvnet/ITcpServer.h"
#include "media/MediaDrops.h"
#include "media/RelayWake.h"
#include "media/SCTPSession.h"

namespace kvmedia {

CStreamSinkUDPLink::CStreamSinkUDPLink(const StreamSinkCodes& codes, std::uint32_t ip_, std::uint16_t port_,
                                       std::uint32_t receiverId_)
    : ip(ip_), port(port_), receiverId(receiverId_), m_codes(codes), m_lastHeard(GetTimestamp())
{
}

void CStreamSinkUDPLink::Answer(std::uint8_t command, std::uint32_t sinkId)
{
    // The receiver's id goes first because the far side's dispatch looks its receiver up by the
    // first id and passes the second on as the sink id.
    const McuDatagram d = McuIds(m_codes.type, command, receiverId, sinkId);
    SendMcuDatagram(d, ip, port);
    SendMcuDatagram(d, ip, port);
}

void CStreamSinkUDPLink::AnswerConnect(std::uint32_t sinkId)
{
    Heard();
    Answer(m_codes.connectAck, sinkId);
}

void CStreamSinkUDPLink::AnswerKeepAlive(std::uint32_t sinkId)
{
    Heard();
    Answer(m_codes.keepAliveAck, sinkId);
}

void CStreamSinkUDPLink::Heard()
{
    kvmedia::Heard(m_lastHeard);
}

bool CStreamSinkUDPLink::IsDisconnected()
{
    return m_queue.IsCut() || SilentPast(m_lastHeard, kSilenceMs);
}

void CStreamSinkUDPLink::Queue(const void* data, int len)
{
    if (CarriesStreamFrame(data, len) && m_queue.Push(static_cast<const char*>(data), len))
        WakeMediaRelay();
}

bool CStreamSinkUDPLink::Pump(CSCTPSession& session)
{
    return PumpOneFrame(m_queue, session);
}

void CStreamSinkUDPLink::SendPacket(std::uint32_t sinkId, const char* data, int len)
{
    McuDatagram d = McuIds(m_codes.type, m_codes.sinkData, receiverId, sinkId);
    d.payload = data;
    d.payloadLen = len;
    SendMcuDatagram(d, ip, port);
}

bool CStreamSinkTCPLink::Accept(ITcpSessionNotify& notify, std::uint32_t type, std::uint32_t channelId)
{
    ITcpSession* session = m_session.load();
    if (!session)
        return false;
    // Set before the answer goes out, so that whatever the receiver sends in response already
    // finds its notify.
    session->SetNotify(&notify);
    char answer[12];
    // Big-endian words: for channel 5 the last eight bytes are 00 00 00 04 00 00 00 05, the 4
    // being the body's length.
    PutU32BE(answer, type);
    PutU32BE(answer + 4, 4);
    PutU32BE(answer + 8, channelId);
    session->SendData(answer, sizeof answer, true);
    return true;
}

void CStreamSinkTCPLink::Send(const void* data, int len)
{
    ITcpSession* session = m_session.load();
    if (!session || !CarriesStreamFrame(data, len))
        return;
    if (static_cast<std::uint32_t>(len) > CStreamFrameQueue::kFrameLimit) {
        CountMediaDrop(EMediaDrop::FrameOverCap);
        return;
    }
    session->SendData(static_cast<const char*>(data), len, false);
    m_idle.Restart();
}

bool CStreamSinkTCPLink::IsDisconnected()
{
    ITcpSession* session = m_session.load();
    if (!session)
        return true;
    if (session->GetBufferedCount() >= CStreamFrameQueue::kMaxFrames) {
        CountMediaDrop(EMediaDrop::ConsumerCut);
        return true;
    }
    return PollTcpKeepAlive(session, m_idle);
}

std::uint32_t CStreamSinkTCPLink::QueuedFrames()
{
    ITcpSession* session = m_session.load();
    return session ? static_cast<std::uint32_t>(session->GetBufferedCount()) : 0;
}

void CStreamSinkTCPLink::Release()
{
    // The exchange lets one caller alone take the pointer, so a second Release does nothing. The
    // notify is cleared before the session is let go.
    if (ITcpSession* session = m_session.exchange(nullptr)) {
        session->SetNotify(nullptr);
        session->Release();
    }
}

}  // namespace kvmedia
