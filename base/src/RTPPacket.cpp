/*
 * Presents one byte buffer as an RTP packet, with the fixed header at its front and the payload
 * behind it. The buffer is either allocated zeroed and owned, or borrowed from the caller. The
 * constructors point m_header into it only when HasHeader() holds; without it the header setters
 * do nothing and the getters return 0. The amount in use is kept indirectly, as m_allocated less
 * m_unused.
 */
#include "base/RTPPacket.h"

#include <climits>
#include <cstring>
#include <new>

namespace {

int NonNegative(int v)
{
    return v > 0 ? v : 0;
}

std::uint32_t GetBE32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

void PutBE32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// A packet too large for an int size, or one whose memory cannot be had, is
// left without a buffer (allocated 0, never valid).
char* AllocateZeroed(long long size, int& allocated)
{
    allocated = 0;
    if (size <= 0 || size > INT_MAX)
        return nullptr;
    char* p = new (std::nothrow) char[static_cast<std::size_t>(size)]();
    if (p)
        allocated = static_cast<int>(size);
    return p;
}

}  // namespace

// Negative lengths count as zero. A payload of 160 with padding of 4 allocates 12 + 160 + 4 = 176
// bytes. csrcCount only fills the count field: the CSRC words themselves take their room from
// payloadLen.
RTPPacket::RTPPacket(int payloadLen, int padLen, int csrcCount)
{
    padLen = NonNegative(padLen);
    m_buffer = AllocateZeroed(static_cast<long long>(kHeaderSize) + NonNegative(payloadLen) + padLen,
                              m_allocated);
    m_owns = true;
    m_padSize = m_buffer ? padLen : 0;
    if (HasHeader()) {
        m_header = reinterpret_cast<RTPHeaderStruct*>(m_buffer);
        // 0x80 is version 2 in the top two bits and 0x20 the padding flag; the low four bits hold
        // the CSRC count.
        m_header->vpxcc = static_cast<std::uint8_t>(0x80 | (padLen > 0 ? 0x20 : 0) | (csrcCount & 0x0F));
    }
    // Only the header counts as used at first; whoever fills the payload reports it with
    // SetPayloadUsage.
    m_unused = m_allocated - (HasHeader() ? kHeaderSize : 0);
}

// Takes the flags, payload type, sequence number and timestamp from the template. The SSRC stays
// zero and no payload is copied. Without a usable template the packet starts as plain version 2.
RTPPacket::RTPPacket(const RTPPacket* templ, int payloadLen)
{
    m_buffer = AllocateZeroed(static_cast<long long>(kHeaderSize) + NonNegative(payloadLen), m_allocated);
    m_owns = true;
    if (HasHeader()) {
        m_header = reinterpret_cast<RTPHeaderStruct*>(m_buffer);
        if (templ && templ->HasHeader()) {
            const RTPHeaderStruct* from = templ->m_header;
            m_header->vpxcc = from->vpxcc;
            m_header->mpt = from->mpt;
            std::memcpy(m_header->seq, from->seq, sizeof from->seq);
            std::memcpy(m_header->ts, from->ts, sizeof from->ts);
        } else {
            m_header->vpxcc = 0x80;
        }
    }
    m_unused = m_allocated - (HasHeader() ? kHeaderSize : 0);
}

// Borrows data without copying, so the caller must keep it alive as long as the packet and free it
// afterwards. The whole length counts as used.
RTPPacket::RTPPacket(char* data, int len)
{
    m_buffer = data;
    m_owns = false;
    m_allocated = data ? NonNegative(len) : 0;
    m_unused = 0;
    // Marks the padding size as unknown, which makes GetPadbyteSize look it up in the packet's own
    // bytes.
    m_padSize = -1;
    if (HasHeader())
        m_header = reinterpret_cast<RTPHeaderStruct*>(m_buffer);
}

RTPPacket::~RTPPacket()
{
    if (m_owns)
        delete[] m_buffer;
}

RTPHeaderStruct* RTPPacket::GetHeader() const
{
    return m_header;
}

char* RTPPacket::GetPacketData() const
{
    return m_buffer;
}

char* RTPPacket::GetPayloadLoc() const
{
    return HasHeader() ? m_buffer + kHeaderSize : nullptr;
}

int RTPPacket::GetPacketAlloc() const
{
    return m_allocated;
}

int RTPPacket::GetUnused() const
{
    return m_unused;
}

int RTPPacket::GetTotalUsage() const
{
    return m_allocated - m_unused;
}

// Clamped to the buffer, which keeps m_unused between 0 and m_allocated.
void RTPPacket::SetTotalUsage(int n)
{
    if (n < 0)
        n = 0;
    if (n > m_allocated)
        n = m_allocated;
    m_unused = m_allocated - n;
}

// Goes negative when the buffer is shorter than the header, down to -12 without one. The padding
// methods rely on that: their comparisons then fail and no byte is touched.
int RTPPacket::GetPayloadSize() const
{
    return m_allocated - kHeaderSize;
}

int RTPPacket::GetPayloadUsage() const
{
    return GetTotalUsage() - kHeaderSize;
}

void RTPPacket::SetPayloadUsage(int n)
{
    // Kept in long long: n + 12 must not overflow for a huge n.
    const long long total = static_cast<long long>(NonNegative(n)) + kHeaderSize;
    SetTotalUsage(total > m_allocated ? m_allocated : static_cast<int>(total));
}

void RTPPacket::SetVersion(unsigned char v)
{
    // The other six bits are kept: setting version 2 on 0x25 gives 0xA5. The flag and count
    // setters below mask in the same way.
    if (m_header)
        m_header->vpxcc = static_cast<std::uint8_t>((m_header->vpxcc & 0x3F) | ((v & 0x03) << 6));
}

unsigned char RTPPacket::GetVersion() const
{
    return m_header ? static_cast<unsigned char>(m_header->vpxcc >> 6) : 0;
}

void RTPPacket::SetPaddingFlag(unsigned char f)
{
    if (m_header)
        m_header->vpxcc = static_cast<std::uint8_t>((m_header->vpxcc & ~0x20) | (f ? 0x20 : 0));
}

unsigned char RTPPacket::GetPaddingFlag() const
{
    return m_header ? static_cast<unsigned char>((m_header->vpxcc >> 5) & 1) : 0;
}

void RTPPacket::SetExtFlag(unsigned char f)
{
    if (m_header)
        m_header->vpxcc = static_cast<std::uint8_t>((m_header->vpxcc & ~0x10) | (f ? 0x10 : 0));
}

unsigned char RTPPacket::GetExtFlag() const
{
    return m_header ? static_cast<unsigned char>((m_header->vpxcc >> 4) & 1) : 0;
}

void RTPPacket::SetCSRCcount(unsigned char n)
{
    if (m_header)
        m_header->vpxcc = static_cast<std::uint8_t>((m_header->vpxcc & 0xF0) | (n & 0x0F));
}

unsigned char RTPPacket::GetCSRCcount() const
{
    return m_header ? static_cast<unsigned char>(m_header->vpxcc & 0x0F) : 0;
}

void RTPPacket::SetMarkerFlag(unsigned char f)
{
    if (m_header)
        m_header->mpt = static_cast<std::uint8_t>((m_header->mpt & 0x7F) | (f ? 0x80 : 0));
}

unsigned char RTPPacket::GetMarkerFlag() const
{
    return m_header ? static_cast<unsigned char>(m_header->mpt >> 7) : 0;
}

void RTPPacket::SetPayloadType(RTPPayloadType pt)
{
    if (m_header)
        m_header->mpt = static_cast<std::uint8_t>((m_header->mpt & 0x80) | (pt & 0x7F));
}

RTPPayloadType RTPPacket::GetPayloadType() const
{
    return static_cast<RTPPayloadType>(m_header ? (m_header->mpt & 0x7F) : 0);
}

void RTPPacket::SetSequence(unsigned short seq)
{
    if (!m_header)
        return;
    // Multi-byte fields are stored high byte first, whatever the machine's order: 0x1234 becomes
    // 0x12, 0x34.
    m_header->seq[0] = static_cast<std::uint8_t>(seq >> 8);
    m_header->seq[1] = static_cast<std::uint8_t>(seq);
    // Records an explicit call; values copied from a template do not set it. m_timeSet works the
    // same way.
    m_sequenceSet = true;
}

unsigned short RTPPacket::GetSequence() const
{
    return m_header ? static_cast<unsigned short>((m_header->seq[0] << 8) | m_header->seq[1]) : 0;
}

void RTPPacket::SetRTPTime(std::uint32_t ts)
{
    if (!m_header)
        return;
    PutBE32(m_header->ts, ts);
    m_timeSet = true;
}

std::uint32_t RTPPacket::GetRTPTime() const
{
    return m_header ? GetBE32(m_header->ts) : 0;
}

void RTPPacket::SetSSRC(std::uint32_t ssrc)
{
    if (m_header)
        PutBE32(m_header->ssrc, ssrc);
}

std::uint32_t RTPPacket::GetSSRC() const
{
    return m_header ? GetBE32(m_header->ssrc) : 0;
}

// The count comes from the packet and may claim more entries than there are bytes, so the buffer
// is checked too. In a 20-byte packet, index 1 ends at byte 20 and is read; index 2 would end at
// 24 and gives 0.
std::uint32_t RTPPacket::GetCSRC(unsigned int index) const
{
    if (index >= GetCSRCcount())
        return 0;
    const long long at = kHeaderSize + 4LL * index;
    if (at + 4 > m_allocated)
        return 0;
    return GetBE32(reinterpret_cast<const std::uint8_t*>(m_buffer + at));
}

// The count must be set first with SetCSRCcount, since an index at or beyond it is ignored.
void RTPPacket::SetCSRC(std::uint32_t value, unsigned int index)
{
    if (index >= GetCSRCcount())
        return;
    const long long at = kHeaderSize + 4LL * index;
    if (at + 4 > m_allocated)
        return;
    PutBE32(reinterpret_cast<std::uint8_t*>(m_buffer + at), value);
}

void RTPPacket::SetPadbyteSize(unsigned char n)
{
    if (!m_header)
        return;
    m_padSize = n;
    SetPaddingFlag(n > 0);
    // RTP keeps the padding length in the last padding byte. Here that is the last byte allocated,
    // not the last one in use.
    if (n > 0 && n <= GetPayloadSize())
        m_buffer[m_allocated - 1] = static_cast<char>(n);
}

unsigned char RTPPacket::GetPadbyteSize() const
{
    // A size known from construction or SetPadbyteSize wins, capped to what one byte can hold;
    // otherwise the last byte is read, provided the padding flag is set.
    if (m_padSize >= 0)
        return static_cast<unsigned char>(m_padSize > 255 ? 255 : m_padSize);
    if (!GetPaddingFlag() || m_allocated <= kHeaderSize)
        return 0;
    return static_cast<unsigned char>(m_buffer[m_allocated - 1]);
}

// Sizes above 255 are taken from m_padSize directly because GetPadbyteSize caps them: 300 bytes of
// padding start 300 before the end.
char* RTPPacket::GetPadbyteLoc() const
{
    // A received packet may claim more padding than it has payload; the
    // location is only given when the padding lies after the header.
    const int pad = m_padSize > 255 ? m_padSize : GetPadbyteSize();
    if (pad <= 0 || pad > GetPayloadSize())
        return nullptr;
    return m_buffer + m_allocated - pad;
}

bool RTPPacket::IsValid() const
{
    return GetTotalUsage() > 0 && HasHeader() && GetVersion() == 2;
}
