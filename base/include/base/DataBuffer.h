#pragma once
// An owned byte block that is reused while it is large enough. No lock: its
// holder guards it; ownership moves with the pointer (see CBufferPool).
#include "base/KVBaseExport.h"

class KVBASE_API CDataBuffer {
public:
    CDataBuffer();
    virtual ~CDataBuffer();
    CDataBuffer(const CDataBuffer&) = delete;
    CDataBuffer& operator=(const CDataBuffer&) = delete;

    // Replaces the content with size bytes from data. Null data or a size of
    // 0 or less leaves the buffer empty and succeeds. A block smaller than
    // size is replaced by one of exactly size bytes; false when that cannot
    // be had, the buffer then being empty.
    bool StoreData(const char* data, int size);
    char* GetData() { return m_pData; }
    const char* GetData() const { return m_pData; }
    int GetLen() const { return m_nLen; }
    int GetCapacity() const { return m_nBufferSize; }

private:
    char* m_pData = nullptr;
    int m_nLen = 0;
    int m_nBufferSize = 0;
};
