#pragma once
// The send queue of a desktop or file endpoint that pumps frames one at a
// time into its reliable session (a relay sink, a UDP sender, a file
// receiver's upstream). Frames are copied in whole. A far end that stops
// acknowledging would make the queue grow without bound while the channel's
// other consumers drain, so a queue that reaches 256 frames or 32 MiB is cut:
// it drops what it holds, takes nothing more, and its owner reports itself
// disconnected, so that the relay or the application removes it.
//
// Threads: Push on the owner's feeding thread (under the channel's lock);
// the pump on the relay thread; counts from any thread.
#include <atomic>
#include <cstdint>

#include "base/BufferPool.h"

class CDataBuffer;
class CSCTPSession;

namespace kvmedia {

class CStreamFrameQueue : public CBufferPool {
public:
    static constexpr int kMaxFrames = 256;
    static constexpr std::uint64_t kMaxBytes = 32u << 20;
    // The largest frame a desktop or file session carries.
    static constexpr std::uint32_t kFrameLimit = 16u << 20;

    // Copies the frame in; false when it was dropped (over the frame limit,
    // no memory, or the queue has been cut).
    bool Push(const char* data, int len);
    CDataBuffer* GetDataBuffer() override;
    void Flush() override;
    bool IsCut() const { return m_bCut.load(); }
    std::uint64_t GetBytes() const { return m_bytes.load(); }

private:
    std::atomic<std::uint64_t> m_bytes{0};
    std::atomic<bool> m_bCut{false};
};

// One pump of the relay thread: the oldest frame into the session when it
// holds none, then one session pass; true when something was sent.
bool PumpOneFrame(CStreamFrameQueue& queue, CSCTPSession& session);

}  // namespace kvmedia
