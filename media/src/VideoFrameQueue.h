#pragma once
// The queue of whole video frames of a relay sink or a UDP sender, between
// the encoding thread that fills it and the relay thread that pumps it into
// the reliable session; bounded by the video queue rule (VideoQueueGuard.h).
//
// Threads: Push on the encoding thread; Pop on the relay thread; counts from
// any thread.
#include <atomic>
#include <cstdint>

#include "VideoQueueGuard.h"
#include "base/BufferPool.h"

class CDataBuffer;

namespace kvmedia {

class CVideoFrameQueue : public CBufferPool {
public:
    struct Result {
        bool queued = false;
        std::uint32_t flushed = 0;  // frames lost by flushing, this one included when dropped
        bool askKeyFrame = false;
    };

    // Copies the frame in; frames of 3 bytes or less must not come here.
    Result Push(const char* data, int len);
    // The oldest frame, null when none; the caller owns it.
    CDataBuffer* GetDataBuffer() override;
    void Flush() override;
    std::uint64_t GetBytes() const { return m_bytes.load(); }

private:
    CVideoQueueGuard m_guard;  // under m_csBuffers
    std::atomic<std::uint64_t> m_bytes{0};
};

}  // namespace kvmedia
