#include "base/BufferPool.h"

#include "base/DataBuffer.h"

CBufferPool::CBufferPool() = default;

CBufferPool::~CBufferPool()
{
    CBufferPool::Flush();
}

void CBufferPool::SetDataBuffer(CDataBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    CAutoLock lock(&m_csBuffers);
    const std::uint32_t before = m_listBuffers.size();
    m_listBuffers.push_back(buffer);
    // The list drops an element it cannot make a node for; the pool owns it
    // now, so it must not leak.
    if (m_listBuffers.size() == before)
        delete buffer;
}

CDataBuffer* CBufferPool::GetDataBuffer()
{
    CAutoLock lock(&m_csBuffers);
    if (m_listBuffers.size() == 0)
        return nullptr;
    auto* buffer = static_cast<CDataBuffer*>(m_listBuffers.front());
    m_listBuffers.pop_front();
    return buffer;
}

int CBufferPool::GetCount()
{
    CAutoLock lock(&m_csBuffers);
    return static_cast<int>(m_listBuffers.size());
}

void CBufferPool::Flush()
{
    CAutoLock lock(&m_csBuffers);
    while (m_listBuffers.size() != 0) {
        delete static_cast<CDataBuffer*>(m_listBuffers.front());
        m_listBuffers.pop_front();
    }
}
