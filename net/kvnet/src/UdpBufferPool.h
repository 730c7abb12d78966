#pragma once
// The datagram queue of a UDP endpoint: any thread puts datagrams in, the
// endpoint's thread takes them out oldest first.
#include <cstdint>
#include <deque>

#include "UdpDataBuffer.h"
#include "base/CritSec.h"

namespace kvnet::internal {

class CUdpBufferPool {
public:
    CUdpBufferPool() = default;
    CUdpBufferPool(const CUdpBufferPool&) = delete;
    CUdpBufferPool& operator=(const CUdpBufferPool&) = delete;
    virtual ~CUdpBufferPool();

    // A datagram that cannot be stored is not queued. False then.
    bool PutData(const char* data, int len, std::uint32_t ip, std::uint16_t port);
    // Oldest datagram or null; the caller owns it.
    CUdpDataBuffer* GetDataBuffer();
    void Flush();

private:
    CCritSec m_lock;
    std::deque<CUdpDataBuffer*> m_datagrams;
};

}  // namespace kvnet::internal
