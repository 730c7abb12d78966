/*
 * Collects stream bytes in one growing buffer and cuts complete records from its front.
 * OnReceivedData appends, delivers the validation record once, then every complete frame, and
 * moves the unfinished rest to the start for the next call. After a false result delivered records
 * may still be in the buffer, so the caller must close and not feed it again.
 */
#include "Frame.h"

#include <cstring>
#include <new>

namespace kvnet::internal {
namespace {

std::uint32_t ReadU32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
}

}  // namespace

CFrame::CFrame(std::uint32_t maxRecordLength) : m_maxRecordLength(maxRecordLength)
{
    // The payload pointer and length reach the callbacks as int.
    if (m_maxRecordLength > 0x7FFFFFF0u)
        m_maxRecordLength = 0x7FFFFFF0u;
}

CFrame::~CFrame()
{
    delete[] m_buffer;
}

void CFrame::Reset()
{
    delete[] m_buffer;
    m_buffer = nullptr;
    m_capacity = 0;
    m_used = 0;
    m_validated = false;
}

// Makes room for needed bytes and keeps the first m_used. Reserving double keeps copies rare: 100
// bytes get 1024, 65535 get 131070. A failed allocation resets the whole parser.
bool CFrame::Grow(std::size_t needed)
{
    if (m_buffer && needed <= m_capacity)
        return true;
    std::size_t capacity = m_buffer ? 2 * needed : (needed < 512 ? 1024 : 2 * needed);
    char* block = new (std::nothrow) char[capacity];
    if (!block) {
        Reset();
        return false;
    }
    if (m_used)
        std::memcpy(block, m_buffer, m_used);
    delete[] m_buffer;
    m_buffer = block;
    m_capacity = capacity;
    return true;
}

bool CFrame::OnReceivedData(const void* data, int len)
{
    if (!data || len < 1)
        return false;
    if (!Grow(m_used + static_cast<std::size_t>(len)))
        return false;
    std::memcpy(m_buffer + m_used, data, static_cast<std::size_t>(len));
    m_used += static_cast<std::size_t>(len);

    std::size_t pos = 0;
    // Lengths are compared as 64-bit sums, so that a length near 2^32 never
    // wraps into a "complete" record.
    if (!m_validated) {
        if (m_used - pos >= 8) {
            const std::uint32_t type = ReadU32(m_buffer + pos);
            const std::uint32_t length = ReadU32(m_buffer + pos + 4);
            if (length > m_maxRecordLength)
                return false;
            if (8 + std::uint64_t{length} <= m_used - pos) {
                if (!OnValidate(type, m_buffer + pos + 8, static_cast<int>(length)))
                    return false;
                m_validated = true;
                pos += 8 + std::size_t{length};
            }
        }
    }
    // Not an else: frames that came in the same read as the validation record are delivered at
    // once.
    if (m_validated) {
        // With 00 00 00 03 a b c 00 00 buffered, seven of nine bytes form a frame; the two left
        // over are too short for a length and wait for more data.
        while (m_used - pos >= 4) {
            const std::uint32_t length = ReadU32(m_buffer + pos);
            if (length > m_maxRecordLength)
                return false;
            if (4 + std::uint64_t{length} > m_used - pos)
                break;
            if (!OnReceivedFrame(m_buffer + pos + 4, static_cast<int>(length)))
                return false;
            pos += 4 + std::size_t{length};
        }
    }
    if (pos) {
        m_used -= pos;
        if (m_used)
            std::memmove(m_buffer, m_buffer + pos, m_used);
    }
    return true;
}

}  // namespace kvnet::internal
