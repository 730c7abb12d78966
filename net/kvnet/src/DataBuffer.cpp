/*
 * Holds one outgoing block in a heap buffer: a store copies the caller's bytes and sets the cursor
 * to the start, and Consume moves it forward as parts are written.
 */
#include "DataBuffer.h"

#include <climits>
#include <cstring>
#include <new>

namespace kvnet::internal {

CDataBuffer::~CDataBuffer()
{
    delete[] m_data;
}

// Reuses a buffer that is large enough. Otherwise cursor and length are cleared before allocating,
// so a failure leaves an empty block.
bool CDataBuffer::Reserve(std::size_t size)
{
    if (m_data && static_cast<std::size_t>(m_capacity) >= size)
        return true;
    delete[] m_data;
    m_data = nullptr;
    m_capacity = 0;
    m_cursor = nullptr;
    m_remaining = 0;
    m_data = new (std::nothrow) char[size];
    if (!m_data)
        return false;
    m_capacity = static_cast<int>(size);
    return true;
}

bool CDataBuffer::StoreData(const char* data, int len)
{
    if (!data || len < 1 || !Reserve(static_cast<std::size_t>(len)))
        return false;
    std::memcpy(m_data, data, static_cast<std::size_t>(len));
    m_cursor = m_data;
    m_remaining = len;
    return true;
}

bool CDataBuffer::StoreFrame(const char* data, int len)
{
    // The bound keeps len + 4 within int, the type of m_remaining.
    if (!data || len < 1 || len > INT_MAX - 4 || !Reserve(static_cast<std::size_t>(len) + 4))
        return false;
    // Shifting gives big-endian on any host: len 300 becomes 00 00 01 2C, with 304 bytes to write.
    const auto n = static_cast<unsigned>(len);
    m_data[0] = static_cast<char>(n >> 24);
    m_data[1] = static_cast<char>(n >> 16);
    m_data[2] = static_cast<char>(n >> 8);
    m_data[3] = static_cast<char>(n);
    std::memcpy(m_data + 4, data, static_cast<std::size_t>(len));
    m_cursor = m_data;
    m_remaining = len + 4;
    return true;
}

bool CDataBuffer::Consume(int n)
{
    if (n < 0 || m_remaining < n)
        return false;
    m_cursor += n;
    m_remaining -= n;
    return true;
}

}  // namespace kvnet::internal
