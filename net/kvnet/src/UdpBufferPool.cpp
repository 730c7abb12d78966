/*
 * Owns each queued datagram from PutData until GetDataBuffer hands it over or Flush deletes it.
 */
#include "UdpBufferPool.h"

#include <new>

namespace kvnet::internal {

CUdpBufferPool::~CUdpBufferPool()
{
    Flush();
}

bool CUdpBufferPool::PutData(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    auto* datagram = new (std::nothrow) CUdpDataBuffer;
    if (!datagram)
        return false;
    // Copied before the lock is taken, so a large datagram does not hold up the thread taking
    // others out.
    if (!datagram->StoreData(data, len, ip, port)) {
        delete datagram;
        return false;
    }
    CAutoLock lock(&m_lock);
    try {
        m_datagrams.push_back(datagram);
    } catch (const std::bad_alloc&) {
        // The queue did not take the pointer, so it is still owned here.
        delete datagram;
        return false;
    }
    return true;
}

CUdpDataBuffer* CUdpBufferPool::GetDataBuffer()
{
    CAutoLock lock(&m_lock);
    if (m_datagrams.empty())
        return nullptr;
    CUdpDataBuffer* datagram = m_datagrams.front();
    m_datagrams.pop_front();
    return datagram;
}

void CUdpBufferPool::Flush()
{
    std::deque<CUdpDataBuffer*> datagrams;
    {
        CAutoLock lock(&m_lock);
        // Swapped out so that the deletions run without the lock.
        datagrams.swap(m_datagrams);
    }
    for (CUdpDataBuffer* datagram : datagrams)
        delete datagram;
}

}  // namespace kvnet::internal
