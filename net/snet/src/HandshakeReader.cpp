/*
 * Assembles one handshake message from however many pieces the socket delivers. ReadFrom receives
 * no more than Wanted allows and feeds it to Take, which alone moves the state from Header through
 * Data to Done, or to Bad. Done and Bad are final, so each message needs a new reader.
 */
#include "HandshakeReader.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "SocketUtil.h"

namespace {
// The data buffer grows with what has arrived, so a peer that announces
// 8 MB and sends nothing costs nothing.
constexpr std::uint32_t kChunk = 65536;
}  // namespace

int CHandshakeReader::Wanted() const
{
    switch (m_state) {
    case State::Header:
        return 8 - m_headerGot;
    case State::Data:
        // With a length of 100000 and 65536 bytes held, this asks for 34464, so a read stops
        // exactly at the end of the message.
        return static_cast<int>(std::min<std::size_t>(m_length - m_data.size(), kChunk));
    default:
        return 0;
    }
}

CHandshakeReader::State CHandshakeReader::Take(const char* p, int n)
{
    // One buffer may span header and data: 20 bytes announcing a length of 5 are used as 8, then
    // 5, and the last 7 are left untouched.
    while (n > 0 && (m_state == State::Header || m_state == State::Data)) {
        int take = std::min(n, Wanted());
        if (m_state == State::Header) {
            std::memcpy(m_header + m_headerGot, p, static_cast<std::size_t>(take));
            m_headerGot += take;
            if (m_headerGot == 8) {
                m_type = (std::uint32_t(m_header[0]) << 24) | (std::uint32_t(m_header[1]) << 16) |
                         (std::uint32_t(m_header[2]) << 8) | std::uint32_t(m_header[3]);
                m_length = (std::uint32_t(m_header[4]) << 24) | (std::uint32_t(m_header[5]) << 16) |
                           (std::uint32_t(m_header[6]) << 8) | std::uint32_t(m_header[7]);
                // The limit is tested before any memory is reserved for the data.
                if (m_length > kMaxData) {
                    m_state = State::Bad;
                } else if (m_length == 0) {
                    m_state = State::Done;
                } else {
                    try {
                        m_data.reserve(std::min(m_length, kChunk));
                        m_state = State::Data;
                    } catch (const std::bad_alloc&) {
                        m_state = State::Bad;
                    }
                }
            }
        } else {
            try {
                m_data.insert(m_data.end(), p, p + take);
            } catch (const std::bad_alloc&) {
                m_state = State::Bad;
                break;
            }
            if (m_data.size() == m_length)
                m_state = State::Done;
        }
        p += take;
        n -= take;
    }
    return m_state;
}

int CHandshakeReader::ReadFrom(SOCKET s)
{
    const int want = Wanted();
    // A finished or bad reader also answers 0, and a read that turns the state to Bad still
    // returns its byte count, so callers must check GetState too.
    if (want <= 0)
        return 0;
    char buffer[kChunk];
    ssize_t n = ::recv(s, buffer, static_cast<std::size_t>(want), MSG_DONTWAIT);
    if (n > 0) {
        Take(buffer, static_cast<int>(n));
        return static_cast<int>(n);
    }
    if (n == 0)
        return -1;
    return snet::IsTransient(errno) ? 0 : -1;
}
