/*
 * Passes heap-allocated blocks from sending threads to the writing one: PutData builds a block,
 * GetDataBuffer hands over its ownership, and Flush deletes what was not taken. Payloads are
 * copied before the lock is taken.
 */
#include "BufferPool.h"

#include <new>

namespace kvnet::internal {

CBufferPool::~CBufferPool()
{
    Flush();
}

bool CBufferPool::PutData(const char* data, int len, bool raw)
{
    auto* block = new (std::nothrow) CDataBuffer;
    if (!block)
        return false;
    if (!(raw ? block->StoreData(data, len) : block->StoreFrame(data, len))) {
        delete block;
        return false;
    }
    CAutoLock lock(&m_lock);
    try {
        // The deque may fail to grow; the block is still ours then and would leak without the
        // delete.
        m_blocks.push_back(block);
    } catch (const std::bad_alloc&) {
        delete block;
        return false;
    }
    return true;
}

CDataBuffer* CBufferPool::GetDataBuffer()
{
    CAutoLock lock(&m_lock);
    if (m_blocks.empty())
        return nullptr;
    CDataBuffer* block = m_blocks.front();
    m_blocks.pop_front();
    return block;
}

int CBufferPool::GetCount()
{
    CAutoLock lock(&m_lock);
    return static_cast<int>(m_blocks.size());
}

void CBufferPool::Flush()
{
    // Swapping empties the queue in one step, so the blocks are freed without holding up senders.
    std::deque<CDataBuffer*> blocks;
    {
        CAutoLock lock(&m_lock);
        blocks.swap(m_blocks);
    }
    for (CDataBuffer* block : blocks)
        delete block;
}

}  // namespace kvnet::internal
