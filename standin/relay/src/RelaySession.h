#pragma once
// The relay's end of a reliable ordered session over UDP: whole frames in
// both directions, cut into chunks of 1040 bytes behind a 12-byte header,
// acknowledged one by one and sent again on a doubling timer until they are.
//
// Packet: [sequence u16][version 2 bits, flag, command 5 bits][window 5 bits,
// begin, end, key][8 reserved bytes][chunk]. Command 0 is data, 1 an
// acknowledgement (flag 1: delivered in order; 0: held, something earlier
// is missing), whose window field carries min(receiver window, 31).
//
// The relay sends one frame at a time per session: the next is cut into
// packets only once the previous one has been acknowledged whole, so a slow
// leg holds its backlog as whole frames, which the owner can drop. Held
// out-of-order packets are kept only within the reorder window, frames only
// up to the frame limit, and every byte kept is taken from the relay's
// memory first.
//
// The owner may hold the session back: it then neither delivers nor
// acknowledges new data packets, so that the peer keeps them in its window
// and sends no more (its owner sees the backlog grow and slows down). What
// arrives meanwhile is kept within the reorder window; once released, the
// next pass delivers it and acknowledges it at once, so that the peer need
// not wait for its resend timer.
//
// Timers run on the caller's clock (milliseconds of Asio's steady clock).
// Threads: the relay's I/O thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "RelayMemory.h"

struct CRelaySessionLimits {
    std::uint32_t reorderWindow = 256;
    std::uint32_t maxFrameBytes = 16u << 20;
};

class CRelaySession {
public:
    static constexpr int kHeaderSize = 12;
    static constexpr std::uint32_t kChunkSize = 1040;
    static constexpr std::uint8_t kReceiverWindow = 160;

    using SendFn = std::function<void(const char* data, int len)>;
    using FrameFn = std::function<void(std::string frame)>;

    CRelaySession(CRelayMemory& memory, const CRelaySessionLimits& limits, SendFn send, FrameFn frame);
    ~CRelaySession();
    CRelaySession(const CRelaySession&) = delete;
    CRelaySession& operator=(const CRelaySession&) = delete;

    // Every raw packet from the peer.
    void OnPacket(const char* data, int len, std::uint64_t now);
    // Queues one whole frame behind the others; false (nothing queued) for an
    // empty frame, one over the frame limit, or memory the relay cannot give.
    bool QueueFrame(std::string frame);
    // Drops the frames that have not started yet.
    void ClearQueue();
    std::size_t QueuedFrames() const { return m_frames.size(); }
    std::uint64_t QueuedBytes() const { return m_queuedBytes; }
    // Bytes not yet acknowledged by the peer: queued frames and the packets
    // of the current one.
    std::uint64_t BacklogBytes() const { return m_queuedBytes + m_flightBytes; }
    // Bytes of packets the peer has acknowledged so far: its progress.
    std::uint64_t AcknowledgedBytes() const { return m_acknowledged; }
    void HoldBack(bool hold) { m_holdBack = hold; }
    // Starts the next frame when the last is done, admits what the window
    // allows and sends what is due; true when anything was sent.
    bool Pump(std::uint64_t now);
    // Something queued, waiting, unacknowledged or, once released, held
    // packets to deliver.
    bool Busy() const
    {
        return !m_frames.empty() || !m_pending.empty() || !m_inFlight.empty() || (!m_holdBack && Deliverable());
    }

    std::uint64_t FramesDelivered() const { return m_framesIn; }
    std::uint64_t FramesDropped() const { return m_framesDropped; }

private:
    struct CFlight {
        std::uint16_t seq;
        std::string bytes;
        std::uint64_t lastSent = 0;
        std::uint32_t timeout = 100;
        bool sent = false;
        bool received = false;
    };

    void OnData(const char* data, int len);
    // Delivers the held packets that are next in order, unless held back;
    // true when it delivered any.
    bool DeliverInOrder();
    bool Deliverable() const { return !m_held.empty() && m_held.begin()->first == m_expected; }
    void Acknowledged(const CFlight& flight);
    void OnAck(bool flag, std::uint16_t seq, std::uint8_t window);
    void SendAck(bool flag, std::uint16_t seq);
    void Deliver(const std::string& packet);
    void DropPartial();
    void StartNextFrame();

    CRelayMemory& m_memory;
    CRelaySessionLimits m_limits;
    SendFn m_send;
    FrameFn m_frame;

    // Sending.
    std::deque<std::string> m_frames;
    std::uint64_t m_queuedBytes = 0;    // of m_frames, taken from the memory
    std::deque<std::string> m_pending;  // packets of the current frame not yet in the window
    std::deque<CFlight> m_inFlight;
    std::uint64_t m_flightBytes = 0;  // of m_pending and m_inFlight
    std::uint16_t m_nextSeq = 0;
    std::uint32_t m_sendWindow = 16;
    std::uint64_t m_acknowledged = 0;

    // Receiving: m_expected counts sequence numbers without wrapping, so that
    // held packets sort by arrival order on the stream.
    std::uint64_t m_expected = 0;
    std::map<std::uint64_t, std::string> m_held;
    std::uint64_t m_heldBytes = 0;
    std::string m_partial;
    bool m_inFrame = false;
    bool m_holdBack = false;

    std::uint64_t m_framesIn = 0;
    std::uint64_t m_framesDropped = 0;
};
