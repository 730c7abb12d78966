/*
 * Builds and parses a byte stream through a cursor. The output side grows one malloc block through
 * Reserve, and its length is wherever the cursor stands; the input side walks the caller's buffer
 * without copying it and checks Remaining before it reads. Numbers sent through << and >> are
 * big-endian, while Write16, Write32 and their Read counterparts copy the machine's own byte
 * order, so a field must be read by the counterpart of the call that wrote it. Strings carry a
 * big-endian count that includes their closing NUL.
 */
#include "base/DataPacket.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

void PutBE16(unsigned char* p, unsigned short v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

void PutBE32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

std::uint32_t GetBE32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

const char kEmptyText[] = "";

}  // namespace

// ---------------------------------------------------------------- output

CDataOutPacket::CDataOutPacket(bool owns, int size) : m_owns(owns)
{
    if (size > 0) {
        m_start = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(size)));
        if (m_start)
            m_capacity = size;
    }
    m_cursor = m_start;
}

CDataOutPacket::~CDataOutPacket()
{
    // A block the packet does not own outlives it; whoever took it from GetData must release it
    // with free.
    if (m_owns)
        std::free(m_start);
}

void CDataOutPacket::Reset()
{
    // The block and its capacity stay, so the next contents reuse the memory.
    m_cursor = m_start;
}

int CDataOutPacket::GetLength() const
{
    return static_cast<int>(m_cursor - m_start);
}

unsigned char* CDataOutPacket::GetData() const
{
    return m_start;
}

int CDataOutPacket::GetCapacity() const
{
    return m_capacity;
}

// Makes room for n bytes after the cursor. With 10 bytes written, a capacity of 12 and n = 6, 16
// bytes are needed and the block grows to 32. Growing may move the block, so pointers obtained
// earlier from GetData, Skip or SetCursor must not be used afterwards.
bool CDataOutPacket::Reserve(std::size_t n)
{
    const std::size_t written = static_cast<std::size_t>(m_cursor - m_start);
    if (written + n <= static_cast<std::size_t>(m_capacity))
        return true;
    // Doubling the needed size keeps a stream of small appends linear. The
    // capacity is an int, so a stream stops growing below 2 GiB.
    const std::size_t need = written + n;
    auto* grown = need <= static_cast<std::size_t>(INT_MAX) / 2
                      ? static_cast<unsigned char*>(std::realloc(m_start, need * 2))
                      : nullptr;
    // A failed realloc leaves the old block allocated, so it is freed here. What was written so
    // far is gone and GetLength drops to 0.
    if (!grown) {
        std::free(m_start);
        m_start = m_cursor = nullptr;
        m_capacity = 0;
        return false;
    }
    m_start = grown;
    m_cursor = grown + written;
    m_capacity = static_cast<int>(need * 2);
    return true;
}

void CDataOutPacket::Append(const void* data, std::size_t n)
{
    if (n == 0 || !Reserve(n))
        return;
    std::memcpy(m_cursor, data, n);
    m_cursor += n;
}

void CDataOutPacket::Write8(unsigned char v)
{
    Append(&v, 1);
}

void CDataOutPacket::Write16(unsigned short v)
{
    Append(&v, 2);
}

void CDataOutPacket::Write32(std::uint32_t v)
{
    Append(&v, 4);
}

void CDataOutPacket::Write64(std::uint32_t v)
{
    Write32(v);
}

void CDataOutPacket::WriteData(const unsigned char* data, unsigned int len)
{
    if (data)
        Append(data, len);
}

void CDataOutPacket::WriteData(const char* data, unsigned int len)
{
    WriteData(reinterpret_cast<const unsigned char*>(data), len);
}

void CDataOutPacket::WriteString(const char* s, unsigned int len)
{
    if (!s)
        len = 0;
    // The counted length is a u32 on the wire; a text that leaves no room for
    // the NUL in it cannot be encoded.
    if (len == UINT32_MAX)
        return;
    // Room for count, text and NUL is reserved in one go, so a field is written whole or not at
    // all. "ab" takes 7 bytes: 00 00 00 03, the two letters and 00.
    const std::size_t total = 4 + std::size_t{len} + 1;
    if (!Reserve(total))
        return;
    PutBE32(m_cursor, len + 1);
    if (len)
        std::memcpy(m_cursor + 4, s, len);
    m_cursor[4 + len] = 0;
    m_cursor += total;
}

CDataOutPacket& CDataOutPacket::operator<<(unsigned char v)
{
    Append(&v, 1);
    return *this;
}

CDataOutPacket& CDataOutPacket::operator<<(bool v)
{
    const unsigned char b = v ? 1 : 0;
    Append(&b, 1);
    return *this;
}

CDataOutPacket& CDataOutPacket::operator<<(unsigned short v)
{
    unsigned char b[2];
    PutBE16(b, v);
    Append(b, 2);
    return *this;
}

CDataOutPacket& CDataOutPacket::operator<<(std::uint32_t v)
{
    unsigned char b[4];
    PutBE32(b, v);
    Append(b, 4);
    return *this;
}

CDataOutPacket& CDataOutPacket::operator<<(const char* s)
{
    const std::size_t n = s ? std::strlen(s) : 0;
    if (n < UINT32_MAX)
        WriteString(s, static_cast<unsigned int>(n));
    return *this;
}

CDataOutPacket& CDataOutPacket::operator<<(const std::string& s)
{
    // Passing c_str() ends the text at its first embedded NUL, which is also where the reading
    // side stops.
    return *this << s.c_str();
}

// Leaves n zeroed bytes and returns where they begin, so that a value known only later can be
// filled in through SetCursor. When n is not positive it returns the cursor unmoved.
unsigned char* CDataOutPacket::Skip(int n)
{
    if (n <= 0 || !Reserve(static_cast<std::size_t>(n)))
        return m_cursor;
    unsigned char* before = m_cursor;
    std::memset(m_cursor, 0, static_cast<std::size_t>(n));
    m_cursor += n;
    return before;
}

unsigned char* CDataOutPacket::SetCursor(unsigned char* p)
{
    // The old position is returned because the length follows the cursor: after patching an
    // earlier field, the caller must set it back or the packet ends there. A position outside the
    // block is ignored, but the one just past its capacity is accepted.
    unsigned char* before = m_cursor;
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto begin = reinterpret_cast<std::uintptr_t>(m_start);
    if (m_start && at >= begin && at <= begin + static_cast<std::uintptr_t>(m_capacity))
        m_cursor = p;
    return before;
}

// ---------------------------------------------------------------- input

CDataInPacket::CDataInPacket(const char* data, int len)
    : CDataInPacket(reinterpret_cast<const unsigned char*>(data), len)
{
}

CDataInPacket::CDataInPacket(const unsigned char* data, int len)
    : m_start(data), m_cursor(data), m_length(data && len > 0 ? len : 0)
{
}

int CDataInPacket::GetLength() const
{
    return m_length;
}

std::size_t CDataInPacket::Remaining() const
{
    // Cannot wrap, because the cursor stays between the start and the end of the data.
    return static_cast<std::size_t>(m_length) - static_cast<std::size_t>(m_cursor - m_start);
}

// Takes all n bytes or none. On short input neither the cursor nor out changes, which is why the
// Read calls preset their result to 0.
bool CDataInPacket::Take(void* out, std::size_t n)
{
    if (Remaining() < n)
        return false;
    std::memcpy(out, m_cursor, n);
    m_cursor += n;
    return true;
}

unsigned char CDataInPacket::Read8()
{
    unsigned char v = 0;
    Take(&v, 1);
    return v;
}

unsigned short CDataInPacket::Read16()
{
    unsigned short v = 0;
    Take(&v, 2);
    return v;
}

std::uint32_t CDataInPacket::Read32()
{
    std::uint32_t v = 0;
    Take(&v, 4);
    return v;
}

std::uint32_t CDataInPacket::Read64()
{
    return Read32();
}

CDataInPacket& CDataInPacket::operator>>(unsigned char& v)
{
    v = Read8();
    return *this;
}

CDataInPacket& CDataInPacket::operator>>(bool& v)
{
    v = Read8() != 0;
    return *this;
}

CDataInPacket& CDataInPacket::operator>>(unsigned short& v)
{
    unsigned char b[2];
    v = Take(b, 2) ? static_cast<unsigned short>((b[0] << 8) | b[1]) : 0;
    return *this;
}

CDataInPacket& CDataInPacket::operator>>(std::uint32_t& v)
{
    unsigned char b[4];
    v = Take(b, 4) ? GetBE32(b) : 0;
    return *this;
}

// Checks a counted string and leaves the cursor on its text; the caller adds counted to consume
// it. A rejected field has its four count bytes consumed if they were there, and text then points
// to a static empty string, not null.
bool CDataInPacket::PeekString(const char*& text, std::size_t& counted)
{
    text = kEmptyText;
    counted = 0;
    if (Remaining() < 4)
        return false;
    const std::uint32_t l = GetBE32(m_cursor);
    m_cursor += 4;
    // The order matters: a count of 0 would make l - 1 wrap, and the closing byte may be looked at
    // only once the count is known to fit.
    if (l == 0 || l > Remaining() || m_cursor[l - 1] != 0)
        return false;
    text = reinterpret_cast<const char*>(m_cursor);
    counted = l;
    return true;
}

CDataInPacket& CDataInPacket::operator>>(std::string& s)
{
    const char* text = nullptr;
    std::size_t counted = 0;
    if (PeekString(text, counted)) {
        // The text ends at its first NUL; the field is known to end in one.
        s.assign(text, std::strlen(text));
        m_cursor += counted;
    } else {
        s.clear();
    }
    return *this;
}

CDataInPacket& CDataInPacket::operator>>(const char*& s)
{
    std::size_t counted = 0;
    // The result points into the packet's data and is valid only as long as that buffer is.
    if (PeekString(s, counted))
        m_cursor += counted;
    return *this;
}

bool CDataInPacket::ReadString(char* dest, std::size_t destSize)
{
    const unsigned char* before = m_cursor;
    const char* text = nullptr;
    std::size_t counted = 0;
    const bool valid = PeekString(text, counted);
    const std::size_t n = valid ? std::strlen(text) : 0;
    // Strictly less leaves space for the NUL: "abc" needs a destSize of at least 4.
    if (valid && n < destSize) {
        std::memcpy(dest, text, n + 1);
        m_cursor += counted;
        return true;
    }
    // A sound string that does not fit is put back, count included, so the caller can retry with a
    // larger buffer. A malformed one is not.
    if (valid)
        m_cursor = before;
    if (dest && destSize)
        dest[0] = 0;
    return false;
}

// Hands out the unread rest in place without consuming it; with nothing left the result is null
// and len is 0.
const unsigned char* CDataInPacket::ReadData(int& len) const
{
    len = static_cast<int>(Remaining());
    return len ? m_cursor : nullptr;
}

int CDataInPacket::Forward(int n)
{
    if (n <= 0)
        return 0;
    // Moves towards the start, by no more than has been read: with 3 bytes consumed and n = 5 it
    // goes back 3 and returns 3.
    const int back = static_cast<int>(m_cursor - m_start) < n ? static_cast<int>(m_cursor - m_start) : n;
    m_cursor -= back;
    return back;
}
