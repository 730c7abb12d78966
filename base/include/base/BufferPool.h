#pragma once
// The hand-over point between threads: a locked first-in-first-out queue of
// buffers. Any thread may put a buffer in while another takes one out; the
// pool owns what it holds, a buffer taken out belongs to the taker. Media
// endpoints and framed connections derive from it to own their send queue.
#include "base/CritSec.h"
#include "base/KVBaseExport.h"
#include "base/ListPtr.h"

class CDataBuffer;

class KVBASE_API CBufferPool {
public:
    CBufferPool();
    // Deletes every buffer still queued.
    virtual ~CBufferPool();
    CBufferPool(const CBufferPool&) = delete;
    CBufferPool& operator=(const CBufferPool&) = delete;

    // Appends at the back and takes ownership; a null buffer is ignored (it
    // would read as an empty pool when taken out).
    virtual void SetDataBuffer(CDataBuffer* buffer);
    // Removes the oldest buffer and gives it to the caller; null when empty.
    virtual CDataBuffer* GetDataBuffer();
    virtual int GetCount();
    virtual void Flush();

protected:
    CCritSec m_csBuffers;
    CListPtr m_listBuffers;  // of CDataBuffer*, under m_csBuffers
};
