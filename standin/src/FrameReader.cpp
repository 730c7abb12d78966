/*
 * Cuts a byte stream, however the network split it, into whole items: Feed appends to one buffer
 * and Next takes items off its front. One Feed can complete several items, so Next has to be
 * called until it returns NeedMore or Error. An error is final: later bytes are ignored and Next
 * keeps returning Error.
 */
#include "FrameReader.h"

CFrameReader::CFrameReader(std::uint32_t maxFrameLength) : m_maxFrame(maxFrameLength) {}

void CFrameReader::Compact()
{
    // Drop what was consumed; a buffer that held one large frame does not
    // keep its size for the rest of the connection.
    constexpr std::size_t kKeepCapacity = 256 * 1024;
    // Erasing moves the unread tail, so it waits until nothing is left to move or over 65536
    // consumed bytes have piled up.
    if (m_pos > 0 && (m_pos == m_buffer.size() || m_pos > 65536)) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_pos));
        m_pos = 0;
    }
    if (m_buffer.capacity() > kKeepCapacity && m_buffer.size() * 4 < m_buffer.capacity())
        m_buffer.shrink_to_fit();
}

void CFrameReader::Feed(const char* data, std::size_t len)
{
    if (m_failed || len == 0)
        return;
    Compact();
    m_buffer.insert(m_buffer.end(), data, data + len);
}

CFrameReader::Event CFrameReader::Next()
{
    m_payload = nullptr;
    m_payloadLen = 0;
    if (m_failed)
        return Event::Error;
    Compact();
    const std::size_t avail = m_buffer.size() - m_pos;
    const char* p = m_buffer.data() + m_pos;
    if (!m_handshakeDone) {
        if (avail < 8)
            return Event::NeedMore;
        std::uint32_t n = BigEndian32(p + 4);
        if (n > kMaxHandshakeData) {
            m_failed = true;
            m_error = "handshake data length " + std::to_string(n) + " is above " + std::to_string(kMaxHandshakeData);
            return Event::Error;
        }
        if (avail < 8 + std::size_t(n))
            return Event::NeedMore;
        m_type = BigEndian32(p);
        m_handshakeData.assign(p + 8, n);
        m_pos += 8 + std::size_t(n);
        m_handshakeDone = true;
        return Event::Handshake;
    }
    if (avail < 4)
        return Event::NeedMore;
    std::uint32_t len = BigEndian32(p);
    if (len > m_maxFrame) {
        m_failed = true;
        m_error = "frame length " + std::to_string(len) + " is above the cap of " + std::to_string(m_maxFrame);
        return Event::Error;
    }
    // avail is at least 4 here, so the subtraction can't wrap. NeedMore leaves m_pos alone and the
    // header is read again next time: for L = 5, nothing is taken until 9 bytes are there.
    if (avail - 4 < len)
        return Event::NeedMore;
    m_payload = p + 4;
    m_payloadLen = len;
    m_pos += 4 + std::size_t(len);
    return Event::Frame;
}
