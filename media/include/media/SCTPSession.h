#pragma once
// The reliable ordered session over UDP: turns an unreliable datagram path
// into a loss-free, in-order stream of whole frames, full duplex. It carries
// video, desktop, file and whiteboard data inside relay datagrams. A session
// owns no socket: its owner derives from it, hands it every raw packet from
// the peer (OnReceivedPacket) and sends every raw packet it produces
// (OnSCTPSessionNotifySendData) wrapped in its own datagram header.
//
// Frames are cut into chunks of at most the chunk size (1040 bytes by
// default); each chunk is one packet. A frame is queued whole or not at all,
// and a receiver never delivers a frame spliced from two: a begin chunk
// discards a partial frame, chunks without a frame in progress are skipped.
// Frames beyond the session's frame limit (16 MiB by default; owners set one
// per medium) are discarded whole by the receiver, and the sender's queue of
// packets not yet in the window holds at most twice the limit in bytes.
//
// Threads: OnReceivedPacket runs on the owner's receive path (the media
// socket's receive thread), and with it the acknowledgement handling, a
// sending pass and the frame notification; DoSendData on the relay thread;
// SendFrameData on any thread. Lock order: in-flight lock, then the pending
// lock. Transmission runs under the in-flight lock; delivery and
// acknowledgements under the reorder lock.
#include <atomic>
#include <cstdint>
#include <deque>

#include "base/CritSec.h"
#include "media/SCTPPacket.h"
#include "media/SCTPSessionReceiver.h"
#include "media/SCTPSessionSender.h"

class CSCTPSession : public CSCTPSessionSender, public CSCTPSessionReceiver {
public:
    static constexpr std::uint32_t kDefaultChunkSize = 1040;
    static constexpr std::uint32_t kDefaultFrameLimit = 16u << 20;
    // The largest chunk whose packet, behind the largest relay datagram
    // header, still fits in one UDP datagram.
    static constexpr std::uint32_t kMaxChunkSize = 65507 - 10 - CSCTPPacket::kHeaderSize;
    static constexpr std::uint8_t kDefaultReceiverWindow = 160;

    CSCTPSession();
    ~CSCTPSession() override;

    CSCTPPacket* GetSCTPPacket() override;
    void OnSendingPacketData(CSCTPPacket* packet) override;
    // One whole frame from the peer; data is valid only during the call.
    virtual void OnSCTPSessionNotifyReceivedFrame(const char* data, int len) = 0;
    // Send these raw bytes to the peer.
    virtual void OnSCTPSessionNotifySendData(const char* data, int len) = 0;

    void OnReceivedOrderedPacketData(CSCTPPacket* packet) override;
    void SendPacketACK(bool flag, std::uint16_t sequence) override;

    // Resets both directions and allocates the reassembly buffer; false when
    // that allocation fails.
    bool Connect();
    // Deletes every pending, in-flight and held packet.
    void ReleaseConnections();
    // Cuts one frame into packets and queues them, all or none. False for a
    // null pointer, a length of 0 or less, a queue that would exceed twice the
    // frame limit in bytes, or memory that cannot be had.
    bool SendFrameData(const char* data, int len);
    // Nothing pending and nothing in flight.
    bool CanSendFrameData();
    // One pass of admission and (re)transmission; true when something was
    // transmitted.
    bool DoSendData();
    // Every raw packet from the peer.
    void OnReceivedPacket(const char* data, int len);

    // Chunk size for frames submitted afterwards, 1 to kMaxChunkSize.
    void SetMaxSendFrameSize(std::uint32_t size);
    // Stored within 16..160; acknowledgements advertise at most 31 of it, the
    // most five bits carry.
    void SetReceiverWindowSize(std::uint8_t window);
    std::uint8_t GetReceiverWindowSize() const { return m_receiverWindow.load(); }
    // The largest frame accepted in either direction (at least 1 byte).
    void SetFrameSizeLimit(std::uint32_t bytes);
    std::uint32_t GetFrameSizeLimit() const { return m_frameLimit.load(); }

    // Observation for tests and benchmarks.
    std::uint64_t GetPendingBytes();
    std::uint32_t GetReassemblyCapacity() const { return m_reassemblyCapacity; }

protected:
    void OnReceivedStreamPacket(const CSCTPPacket& packet);
    void OnReceivedStreamACK(const CSCTPPacket& packet);
    void SendOutData(char* data, int len);

private:
    void FreePending();
    // Skips the rest of the frame in progress.
    void DiscardFrame(bool lastChunk);

    CCritSec m_csPending;
    std::deque<CSCTPPacket*> m_pending;  // under m_csPending
    std::uint64_t m_pendingBytes = 0;    // payload bytes in m_pending, under m_csPending

    // Reassembly: touched only by the receive path, under the reorder lock.
    char* m_reassembly = nullptr;
    std::uint32_t m_reassemblyCapacity = 0;
    std::uint32_t m_reassemblyFill = 0;
    bool m_inFrame = false;   // a begin chunk was appended and its end not yet seen
    bool m_skipping = false;  // the frame in progress was discarded

    char m_ack[CSCTPPacket::kHeaderSize] = {};
    std::atomic<std::uint32_t> m_chunkSize{kDefaultChunkSize};
    std::atomic<std::uint8_t> m_receiverWindow{kDefaultReceiverWindow};
    std::atomic<std::uint32_t> m_frameLimit{kDefaultFrameLimit};
};
