/*
 * Turns a byte stream into frames, four big-endian length bytes followed by the payload, and back.
 * On the way out, bytes that SendData does not take stay in m_header and m_payload, and SendFrame
 * flushes them before anything new, so frames never interleave. On the way in, OnReceivedData
 * gathers bytes in m_recv until a frame is whole and passes it to OnReceivedFrame. The two
 * directions share no buffers; Reset drops the state of both.
 */
#include "snet/Frame.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kMinBuffer = 1024;
constexpr int kCoalesceBytes = 1024;

std::uint32_t ReadBE32(const char* p)
{
    // Going through unsigned char keeps bytes of 0x80 and above from being sign-extended into the
    // higher bits. The bytes 00 00 01 02 give 258.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
           std::uint32_t(b[3]);
}

void WriteBE32(char* p, std::uint32_t v)
{
    p[0] = static_cast<char>(v >> 24);
    p[1] = static_cast<char>(v >> 16);
    p[2] = static_cast<char>(v >> 8);
    p[3] = static_cast<char>(v);
}

}  // namespace

CFrame::~CFrame()
{
    Reset();
}

void CFrame::Reset()
{
    m_header.reset();
    m_headerSize = m_headerCursor = m_headerRest = 0;
    m_payload.reset();
    m_payloadCapacity = m_payloadCursor = m_payloadRest = 0;
    m_recv.reset();
    m_recvCapacity = m_recvHeld = 0;
}

// Only queues the bytes; the next SendFrame sends them. It replaces m_header and its cursor, so
// call it before any frame is under way. One byte gives a buffer of 4, cursor 3 and rest 1.
bool CFrame::SendHeader(const char* data, int len)
{
    if (data == nullptr || len <= 0)
        return true;
    const int size = std::max(len, 4);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer)
        return false;
    // A header shorter than a frame length sits at the end of the buffer, so
    // that the buffer can carry frame lengths later.
    std::memcpy(buffer.get() + (size - len), data, static_cast<std::size_t>(len));
    m_header = std::move(buffer);
    m_headerSize = size;
    m_headerCursor = size - len;
    m_headerRest = len;
    return true;
}

bool CFrame::HasSendFrameData()
{
    return m_headerRest > 0 || m_payloadRest > 0;
}

// Advances cursor and rest in the caller's variables, so a later call resumes at the first unsent
// byte. Returns 1 once rest is 0, otherwise the SendData result that stopped it: 0 for a socket
// that would block, negative for a failure.
int CFrame::Drain(const char* p, int& cursor, int& rest)
{
    while (rest > 0) {
        int n = SendData(p + cursor, rest);
        if (n < 1)
            return n;
        n = std::min(n, rest);
        cursor += n;
        rest -= n;
    }
    return 1;
}

// A result of 0 has two meanings: older bytes are still waiting and data was not looked at, or
// data was accepted and its rest stored. Callers tell them apart by flushing first with
// SendFrame(nullptr, 0), as CConnection::OnWrite does, and passing data only after that returned
// 1.
int CFrame::SendFrame(const char* data, int len)
{
    if (m_headerRest > 0) {
        int r = Drain(m_header.get(), m_headerCursor, m_headerRest);
        if (r < 1)
            return r;
    }
    if (m_payloadRest > 0) {
        int r = Drain(m_payload.get(), m_payloadCursor, m_payloadRest);
        if (r < 1)
            return r;
    }
    if (data == nullptr || len <= 0)
        return 1;

    // The buffer left by SendHeader is reused, with the length in its last four bytes: a 10-byte
    // buffer puts it at offset 6. Overwriting is possible because the flush above left
    // m_headerRest at 0.
    if (!m_header || m_headerSize < 4) {
        m_header.reset(new (std::nothrow) char[4]);
        if (!m_header) {
            m_headerSize = 0;
            return -1;
        }
        m_headerSize = 4;
    }
    WriteBE32(m_header.get() + (m_headerSize - 4), static_cast<std::uint32_t>(len));
    m_headerCursor = m_headerSize - 4;
    m_headerRest = 4;

    int taken = 0;
    int rest = len;
    int r;
    if (len <= kCoalesceBytes) {
        // A small frame goes out in one call with its length, so that it
        // costs one system call and one segment instead of two.
        char joined[4 + kCoalesceBytes];
        std::memcpy(joined, m_header.get() + m_headerCursor, 4);
        std::memcpy(joined + 4, data, static_cast<std::size_t>(len));
        r = SendData(joined, 4 + len);
        if (r >= 1) {
            // Splits a partial send between length and payload. For len 100, a send of 54 gives
            // ofHeader 4, taken 50 and rest 50; a send of 2 leaves two length bytes, taken 0 and
            // rest 100.
            const int sent = std::min(r, 4 + len);
            const int ofHeader = std::min(sent, 4);
            m_headerCursor += ofHeader;
            m_headerRest -= ofHeader;
            taken = sent - ofHeader;
            rest = len - taken;
            if (rest == 0)
                return 1;
            r = m_headerRest > 0 ? Drain(m_header.get(), m_headerCursor, m_headerRest) : 1;
            if (r >= 1)
                r = Drain(data, taken, rest);
        }
    } else {
        r = Drain(m_header.get(), m_headerCursor, m_headerRest);
        if (r >= 1)
            r = Drain(data, taken, rest);
    }
    if (r >= 1)
        return 1;
    if (r < 0)
        return -1;  // the stream is broken: nothing of this frame is kept
    // The socket would block: keep the untaken rest for the next flush.
    if (rest > m_payloadCapacity) {
        // Computed in 64 bits because doubling a rest above 1 GB would overflow int. A rest of
        // 3000 allocates 6000. The old buffer needs no copying, since its bytes were flushed
        // before this frame began.
        const std::int64_t want = std::max<std::int64_t>(2 * std::int64_t(rest), kMinBuffer);
        const int capacity = static_cast<int>(std::min<std::int64_t>(want, 0x7FFFFFFF));
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[capacity]);
        if (!buffer)
            return -1;
        m_payload = std::move(buffer);
        m_payloadCapacity = capacity;
    }
    // The copy lets the caller free data as soon as this returns, even with length bytes still
    // unsent in m_header.
    std::memcpy(m_payload.get(), data + taken, static_cast<std::size_t>(rest));
    m_payloadCursor = 0;
    m_payloadRest = rest;
    return 0;
}

bool CFrame::OnReceivedData(const char* data, int len)
{
    if (data == nullptr || len <= 0)
        return true;
    const std::size_t add = static_cast<std::size_t>(len);
    if (m_recvHeld + add > m_recvCapacity) {
        // Doubling keeps many small reads from reallocating each time: 600 held plus 900 new
        // allocates 3000. The held bytes are the start of an unfinished frame and must move along.
        const std::size_t capacity = std::max(2 * (m_recvHeld + add), kMinBuffer);
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[capacity]);
        if (!buffer)
            return false;
        if (m_recvHeld > 0)
            std::memcpy(buffer.get(), m_recv.get(), m_recvHeld);
        m_recv = std::move(buffer);
        m_recvCapacity = capacity;
    }
    std::memcpy(m_recv.get() + m_recvHeld, data, add);
    m_recvHeld += add;

    // Frames are delivered in place; only the unfinished tail moves to the
    // front afterwards.
    std::size_t start = 0;
    bool ok = true;
    while (m_recvHeld - start >= 4) {
        const std::uint32_t length = ReadBE32(m_recv.get() + start);
        // Checked as soon as the length is readable, so an oversized frame is refused before its
        // payload is buffered. Complete frames ahead of it have already been delivered.
        if (length > m_maxFrameLength) {
            ok = false;
            break;
        }
        // The sum is 64-bit because a length near 4 GB plus 4 would wrap to a tiny value in 32
        // bits. A length of 0 is valid and delivers an empty frame.
        const std::uint64_t whole = 4ull + length;
        if (m_recvHeld - start < whole)
            break;
        OnReceivedFrame(m_recv.get() + start + 4, static_cast<int>(length));
        if (!m_recv)
            return ok;  // the receiver was reset from inside the delivery
        start += static_cast<std::size_t>(whole);
    }
    if (!ok) {
        m_recvHeld = 0;
        return false;
    }
    if (start > 0) {
        const std::size_t tail = m_recvHeld - start;
        if (tail > 0)
            std::memmove(m_recv.get(), m_recv.get() + start, tail);
        m_recvHeld = tail;
    }
    return true;
}
