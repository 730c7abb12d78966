/*
 * Packs typed payloads into tagged frames, cuts frames back out of a byte stream, and packs and
 * checks the start data. MakeFrame and Feed depend on the same offsets: type at byte 2, connection
 * at 3, length at 7, payload at 11. MakeInitData and ParseInitData form such a pair too, so a
 * layout change has to touch both halves. The reader keeps unfinished bytes between calls, so one
 * reader belongs to one stream.
 */
#include "VncFraming.h"

#include <cstring>
#include <fstream>

namespace kvvnc {
namespace {

void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> s));
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool KnownType(std::uint8_t t)
{
    return t >= 1 && t <= 4;
}

}  // namespace

std::vector<std::uint8_t> MakeFrame(FrameType type, std::uint32_t conn, const void* payload, std::size_t len)
{
    std::vector<std::uint8_t> b;
    b.reserve(kFrameHeader + len);
    b.push_back('K');
    b.push_back('V');
    b.push_back(static_cast<std::uint8_t>(type));
    PutU32(b, conn);
    PutU32(b, static_cast<std::uint32_t>(len));
    const auto* p = static_cast<const std::uint8_t*>(payload);
    if (len)
        b.insert(b.end(), p, p + len);
    return b;
}

void CFrameReader::Feed(const void* data, std::size_t len, const Sink& sink)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_buf.insert(m_buf.end(), p, p + len);
    std::size_t pos = 0;
    while (m_buf.size() - pos >= kFrameHeader) {
        const std::uint8_t* h = m_buf.data() + pos;
        const std::uint32_t n = GetU32(h + 7);
        // Skipping at least one byte guarantees progress even when the bad header itself starts
        // with 'K'. The length limit keeps a damaged length from making the reader wait for a huge
        // payload.
        if (h[0] != 'K' || h[1] != 'V' || !KnownType(h[2]) || n > kMaxPayload) {
            ++pos;
            while (pos < m_buf.size() && m_buf[pos] != 'K')
                ++pos;
            continue;
        }
        if (m_buf.size() - pos < kFrameHeader + n)
            break;
        // The payload pointer leads into m_buf and is good only during this call. The sink must
        // not call Feed or Reset on this reader.
        sink(static_cast<FrameType>(h[2]), GetU32(h + 3), h + kFrameHeader, n);
        pos += kFrameHeader + n;
    }
    m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(pos));
}

std::vector<std::uint8_t> MakeInitData(const InitData& d)
{
    std::vector<std::uint8_t> b{'K', 'V', 'N', 'C', 1};
    std::string pw = d.password;
    // Pads or cuts to eight bytes, which keeps the total at 5 + 8 + 2 + 2 = 17.
    pw.resize(8, '\0');
    b.insert(b.end(), pw.begin(), pw.end());
    for (int v : {d.width, d.height}) {
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v));
    }
    return b;
}

bool ParseInitData(const void* data, std::size_t len, InitData& out)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (!p || len != kInitDataSize || std::memcmp(p, "KVNC\1", 5) != 0)
        return false;
    const char* pw = reinterpret_cast<const char*>(p + 5);
    out.password.assign(pw, strnlen(pw, 8));
    out.width = (p[13] << 8) | p[14];
    out.height = (p[15] << 8) | p[16];
    return !out.password.empty();
}

std::string RandomPassword()
{
    // These are 57 characters, and 57 * 4 = 228, so bytes 228 to 255 are dropped below. Kept, they
    // would give the first 28 characters five chances in 256 instead of four.
    static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::ifstream r("/dev/urandom", std::ios::binary);
    std::string pw;
    while (pw.size() < 8) {
        const int c = r.get();
        if (c < 0)
            break;
        // Rejection keeps the letters equally likely.
        if (c < 57 * 4)
            pw.push_back(kChars[c % 57]);
    }
    return pw;
}

}  // namespace kvvnc
