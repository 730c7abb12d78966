#pragma once
// What a desktop or file relay sink does for its remote receiver, shared by
// the UDP sinks (CDesktopSinkUDP, CFileSinkUDP) and the TCP sinks:
// - UDP: the connect and keep-alive answers (each sent twice), the silence
//   limit (180 s), the frame queue pumped one frame at a time into the
//   reliable session, whose packets go to the receiver; a queue cut at its
//   bound makes the sink disconnected;
// - TCP: the accepted session's answer [type][4][channel id], frames of two
//   bytes or more each way, the keep-alive on every 11th idle poll, and a
//   session whose send backlog reaches the queue bound counts as dead.
//
// Threads: as the sinks (DesktopSinkUDP.h, DesktopSinkTCP.h).
#include <atomic>
#include <cstdint>

#include "StreamFrameQueue.h"
#include "media/TcpIdle.h"

class CSCTPSession;
class ITcpSession;
class ITcpSessionNotify;

namespace kvmedia {

struct StreamSinkCodes {
    std::uint8_t type, connectAck, keepAliveAck, sinkData;
};

class CStreamSinkUDPLink {
public:
    static constexpr std::uint32_t kSilenceMs = 180000;

    CStreamSinkUDPLink(const StreamSinkCodes& codes, std::uint32_t ip, std::uint16_t port, std::uint32_t receiverId);

    void AnswerConnect(std::uint32_t sinkId);
    void AnswerKeepAlive(std::uint32_t sinkId);
    void Heard();
    bool IsDisconnected();
    // A frame from the channel; frames under two bytes carry nothing.
    void Queue(const void* data, int len);
    // One pump of the relay thread.
    bool Pump(CSCTPSession& session);
    void SendPacket(std::uint32_t sinkId, const char* data, int len);
    void Flush() { m_queue.Flush(); }
    std::uint32_t QueuedFrames() { return static_cast<std::uint32_t>(m_queue.GetCount()); }

    const std::uint32_t ip;
    const std::uint16_t port;
    const std::uint32_t receiverId;

private:
    void Answer(std::uint8_t command, std::uint32_t sinkId);

    const StreamSinkCodes m_codes;
    std::atomic<std::uint32_t> m_lastHeard;
    CStreamFrameQueue m_queue;
};

class CStreamSinkTCPLink {
public:
    static constexpr std::uint8_t kIdlePolls = 11;

    explicit CStreamSinkTCPLink(ITcpSession* session) : m_session(session) {}

    // Becomes the session's notify and answers [type][4][channel id]; false
    // without a session.
    bool Accept(ITcpSessionNotify& notify, std::uint32_t type, std::uint32_t channelId);
    void Send(const void* data, int len);
    bool IsDisconnected();
    std::uint32_t QueuedFrames();
    void Release();

private:
    std::atomic<ITcpSession*> m_session;
    CTcpIdle m_idle{kIdlePolls};
};

}  // namespace kvmedia
