/*
 * Queues copies of encoded frames and keeps a byte total beside them, so the guard can judge both
 * count and size. Push, GetDataBuffer and Flush change the two under m_csBuffers.
 */
#include "VideoFrameQueue.h"

#include <new>

#include "base/DataBuffer.h"
#include "media/MediaDrops.h"

namespace kvmedia {

CVideoFrameQueue::Result CVideoFrameQueue::Push(const char* data, int len)
{
    Result r;
    CAutoLock lock(&m_csBuffers);
    // With 300 frames queued, a delta frame empties the queue and is refused itself: flushed
    // becomes 300, then 301.
    const CVideoQueueGuard::Decision d = m_guard.Admit(IsKeyFrame(data), GetCount(), m_bytes.load(), len);
    if (d.flush) {
        r.flushed = static_cast<std::uint32_t>(GetCount());
        // Flush takes m_csBuffers again, so the lock must be re-entrant.
        Flush();
    }
    r.askKeyFrame = d.askKeyFrame;
    if (!d.queue) {
        ++r.flushed;
        CountMediaDrop(EMediaDrop::QueueOverflow);
        return r;
    }
    auto* buffer = new (std::nothrow) CDataBuffer;
    if (!buffer || !buffer->StoreData(data, len)) {
        delete buffer;
        return r;
    }
    // Counted only once the copy has succeeded.
    m_bytes.fetch_add(static_cast<std::uint64_t>(len));
    CBufferPool::SetDataBuffer(buffer);
    r.queued = true;
    return r;
}

CDataBuffer* CVideoFrameQueue::GetDataBuffer()
{
    CAutoLock lock(&m_csBuffers);
    CDataBuffer* buffer = CBufferPool::GetDataBuffer();
    if (buffer)
        m_bytes.fetch_sub(static_cast<std::uint64_t>(buffer->GetLen()));
    return buffer;
}

void CVideoFrameQueue::Flush()
{
    CAutoLock lock(&m_csBuffers);
    CBufferPool::Flush();
    m_bytes.store(0);
}

}  // namespace kvmedia
