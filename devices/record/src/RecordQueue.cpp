/*
 * Media threads reserve room at the end of the newest batch under the lock and copy into it after
 * letting go; the writer takes the oldest batch and waits until its copying count is zero. A taken
 * batch comes back through PutBack when its write failed or through Recycle when it was written,
 * and m_bytes follows only what is queued.
 */
#include "RecordQueue.h"

#include <cstring>
#include <new>
#include <thread>

namespace kvrecord {

namespace {

// Written batches kept for the next ones: their memory is already mapped.
constexpr std::size_t kSpareBatches = 1000;

}  // namespace

std::unique_ptr<CRecordBatch> CRecordQueue::NewBatch()
{
    // Push calls this with m_lock held, which also guards the spare list.
    if (!m_spare.empty()) {
        std::unique_ptr<CRecordBatch> batch = std::move(m_spare.back());
        m_spare.pop_back();
        return batch;
    }
    std::unique_ptr<CRecordBatch> batch(new (std::nothrow) CRecordBatch);
    if (batch) {
        batch->bytes.reset(new (std::nothrow) std::uint8_t[m_capacity]);
        if (!batch->bytes)
            batch.reset();
    }
    return batch;
}

bool CRecordQueue::Push(const KVC_RECORD_HEAD& head, const std::uint8_t* payload, std::uint32_t payloadLength,
                        CKVCRecordStream* stream, bool limited, std::uint64_t limit, bool& batchReady)
{
    batchReady = false;
    const std::uint32_t length = static_cast<std::uint32_t>(kKVCRecordHeadSize) + payloadLength;
    if (length > m_capacity)
        return false;
    CRecordBatch* batch = nullptr;
    std::uint32_t at = 0;
    {
        CAutoLock lock(&m_lock);
        // The record being added counts too: with 900 bytes queued and a limit of 1000, one of 100
        // goes in, one of 101 does not.
        if (limited && m_bytes + length > limit)
            return false;
        if (m_batches.empty() || m_batches.back()->used + length > m_capacity) {
            std::unique_ptr<CRecordBatch> fresh = NewBatch();
            if (!fresh)
                return false;
            // The batch before is whole now: the writer may take it at once.
            batchReady = !m_batches.empty();
            m_batches.push_back(std::move(fresh));
        }
        batch = m_batches.back().get();
        at = batch->used;
        try {
            // Entered before used, records and m_bytes move, so a failed allocation here leaves no
            // reserved room without a record in it.
            if (stream)
                batch->indexed.push_back(CRecordBatch::Indexed{at, head.time, stream});
        } catch (const std::bad_alloc&) {
            return false;
        }
        batch->used += length;
        ++batch->records;
        m_bytes += length;
        // Raised under the lock, so TakeBatch cannot take the batch without seeing this copy.
        batch->copying.fetch_add(1, std::memory_order_relaxed);
    }
    // Outside the lock: the writer that takes this batch waits for it.
    WriteKVCRecordHead(head, batch->bytes.get() + at);
    if (payloadLength > 0)
        std::memcpy(batch->bytes.get() + at + kKVCRecordHeadSize, payload, payloadLength);
    // Release pairs with the acquire in TakeBatch: once the count reads zero, the copied bytes are
    // visible to the writer.
    batch->copying.fetch_sub(1, std::memory_order_release);
    return true;
}

std::unique_ptr<CRecordBatch> CRecordQueue::TakeBatch()
{
    std::unique_ptr<CRecordBatch> batch;
    {
        CAutoLock lock(&m_lock);
        if (m_batches.empty())
            return nullptr;
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        // A batch being written no longer counts against the limit; PutBack counts it again.
        m_bytes -= batch->used;
    }
    // No room can be reserved in it any more; the copies under way take a
    // few microseconds.
    while (batch->copying.load(std::memory_order_acquire) != 0)
        std::this_thread::yield();
    return batch;
}

void CRecordQueue::PutBack(std::unique_ptr<CRecordBatch> batch)
{
    CAutoLock lock(&m_lock);
    m_bytes += batch->used;
    m_batches.push_front(std::move(batch));
}

void CRecordQueue::Recycle(std::unique_ptr<CRecordBatch> batch)
{
    batch->used = 0;
    batch->records = 0;
    batch->indexed.clear();
    CAutoLock lock(&m_lock);
    if (m_spare.size() < kSpareBatches)
        m_spare.push_back(std::move(batch));
}

void CRecordQueue::Clear()
{
    // Declared before the lock, so they are destroyed after it is released and the memory is freed
    // outside it.
    std::deque<std::unique_ptr<CRecordBatch>> dropped;
    std::vector<std::unique_ptr<CRecordBatch>> spare;
    CAutoLock lock(&m_lock);
    dropped.swap(m_batches);
    spare.swap(m_spare);
    m_bytes = 0;
}

std::uint64_t CRecordQueue::GetBytes()
{
    CAutoLock lock(&m_lock);
    return m_bytes;
}

}  // namespace kvrecord
