#pragma once
// The send queue of one stream connection. Any thread puts blocks in; the
// connection's service thread takes them out oldest first.
#include <deque>

#include "DataBuffer.h"
#include "base/CritSec.h"

namespace kvnet::internal {

class CBufferPool {
public:
    CBufferPool() = default;
    CBufferPool(const CBufferPool&) = delete;
    CBufferPool& operator=(const CBufferPool&) = delete;
    virtual ~CBufferPool();

    // raw: the bytes unchanged; otherwise one frame. A failed store queues
    // nothing. False when nothing was queued.
    bool PutData(const char* data, int len, bool raw);
    // Oldest block or null; the caller owns it.
    CDataBuffer* GetDataBuffer();
    int GetCount();
    void Flush();

private:
    CCritSec m_lock;
    std::deque<CDataBuffer*> m_blocks;
};

}  // namespace kvnet::internal
