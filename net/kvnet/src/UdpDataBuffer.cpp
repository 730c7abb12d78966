/*
 * Owns a copy of one datagram in a block that grows when needed and never shrinks.
 */
#include "UdpDataBuffer.h"

#include <cstring>
#include <new>

namespace kvnet::internal {

CUdpDataBuffer::~CUdpDataBuffer()
{
    delete[] m_data;
}

bool CUdpDataBuffer::StoreData(const char* data, int len, std::uint32_t ip, std::uint16_t port)
{
    if (!data || len < 1)
        return false;
    if (!m_data || m_capacity < len) {
        delete[] m_data;
        // Reset before allocating, so a failure leaves an empty buffer and not a null block with
        // the old length.
        m_capacity = 0;
        m_len = 0;
        m_data = new (std::nothrow) char[static_cast<std::size_t>(len)];
        if (!m_data)
            return false;
        m_capacity = len;
    }
    std::memcpy(m_data, data, static_cast<std::size_t>(len));
    m_len = len;
    m_ip = ip;
    m_port = port;
    return true;
}

}  // namespace kvnet::internal
