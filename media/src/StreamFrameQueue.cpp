/*
 * Bounds a send queue by frame count and bytes, and feeds it into a session one frame at a time.
 * Push copies frames in and GetDataBuffer takes them out, both keeping m_bytes in step under
 * m_csBuffers; PumpOneFrame submits the next frame only when the session has nothing pending or in
 * flight.
 */
#include "StreamFrameQueue.h"

#include <memory>
#include <new>

#include "base/DataBuffer.h"
#include "media/MediaDrops.h"
#include "media/SCTPSession.h"

namespace kvmedia {

bool CStreamFrameQueue::Push(const char* data, int len)
{
    if (!data || len <= 0)
        return false;
    if (static_cast<std::uint32_t>(len) > kFrameLimit) {
        CountMediaDrop(EMediaDrop::FrameOverCap);
        return false;
    }
    CAutoLock lock(&m_csBuffers);
    if (m_bCut.load())
        return false;
    // With 31 MiB held, a 2 MiB frame cuts the queue; so does a frame arriving when 256 are held.
    if (static_cast<int>(m_listBuffers.size()) >= kMaxFrames ||
        m_bytes.load() + static_cast<std::uint64_t>(len) > kMaxBytes) {
        m_bCut.store(true);
        CountMediaDrop(EMediaDrop::ConsumerCut);
        CBufferPool::Flush();
        m_bytes.store(0);
        return false;
    }
    std::unique_ptr<CDataBuffer> buffer(new (std::nothrow) CDataBuffer);
    if (!buffer || !buffer->StoreData(data, len))
        return false;
    m_bytes.fetch_add(static_cast<std::uint64_t>(len));
    CBufferPool::SetDataBuffer(buffer.release());
    return true;
}

CDataBuffer* CStreamFrameQueue::GetDataBuffer()
{
    CAutoLock lock(&m_csBuffers);
    CDataBuffer* buffer = CBufferPool::GetDataBuffer();
    if (buffer)
        m_bytes.fetch_sub(static_cast<std::uint64_t>(buffer->GetLen()));
    return buffer;
}

void CStreamFrameQueue::Flush()
{
    CAutoLock lock(&m_csBuffers);
    // The cut flag stays set: flushing does not reopen the queue.
    CBufferPool::Flush();
    m_bytes.store(0);
}

bool PumpOneFrame(CStreamFrameQueue& queue, CSCTPSession& session)
{
    if (queue.GetCount() > 0 && session.CanSendFrameData()) {
        // SendFrameData copies the bytes into packets, so the frame can be freed on return.
        std::unique_ptr<CDataBuffer> frame(queue.GetDataBuffer());
        if (frame)
            session.SendFrameData(frame->GetData(), frame->GetLen());
    }
    return session.DoSendData();
}

}  // namespace kvmedia
