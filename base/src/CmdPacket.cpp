/*
 * Holds a command as text attributes plus one optional binary block, and converts it to and from
 * its wire form. That form is a 4-byte big-endian text length that counts the closing NUL, the
 * text as a run of "<key=value>", the NUL, then the block up to the end. Attribute values are kept
 * as they appear in the text, with ">" escaped, so GetString and SetString move them unchanged
 * while PutAttrib and GetAttrib convert. Numbers are stored as decimal text and parsed at each
 * read.
 */
#include "base/CmdPacket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace {

const char kEscape[] = "/:}";
constexpr std::size_t kEscapeLen = 3;

// Only ">" needs replacing, because it ends an attribute in the text form: "a>b" becomes "a/:}b".
std::string Escape(const std::string& value)
{
    if (value.find('>') == std::string::npos)
        return value;
    std::string out;
    // Room for four escapes without growing, as each adds two characters.
    out.reserve(value.size() + 8);
    for (char c : value) {
        if (c == '>')
            out.append(kEscape, kEscapeLen);
        else
            out.push_back(c);
    }
    return out;
}

std::string Unescape(const std::string& stored)
{
    std::size_t at = stored.find(kEscape);
    if (at == std::string::npos)
        return stored;
    std::string out;
    out.reserve(stored.size());
    std::size_t from = 0;
    while (at != std::string::npos) {
        out.append(stored, from, at - from);
        out.push_back('>');
        // The search resumes after the whole escape, so its characters are not copied or matched
        // again.
        from = at + kEscapeLen;
        at = stored.find(kEscape, from);
    }
    out.append(stored, from, std::string::npos);
    return out;
}

// A fixed set, so the result does not depend on the locale as that of std::isspace does.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The reading rule that every peer applies to numeric attributes (that of
// strtoul on a 32-bit unsigned long): "-1" is 4294967295, an overflow is
// 4294967295 whatever the sign, no digits is 0.
std::uint32_t ParseDecimal32(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        // After an overflow the digits are still skipped but no longer added, which keeps the
        // 64-bit value from wrapping back into range. The last sum made is at most 4294967295 * 10
        // + 9.
        if (!overflow) {
            value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
            overflow = value > UINT32_MAX;
        }
    }
    if (overflow)
        return UINT32_MAX;
    const auto v = static_cast<std::uint32_t>(value);
    // Negation is modulo 2^32, so "-5" gives 4294967291.
    return negative ? static_cast<std::uint32_t>(0u - v) : v;
}

void PutBE32(char* p, std::uint32_t v)
{
    p[0] = static_cast<char>(v >> 24);
    p[1] = static_cast<char>(v >> 16);
    p[2] = static_cast<char>(v >> 8);
    p[3] = static_cast<char>(v);
}

std::uint32_t GetBE32(const char* p)
{
    // Through unsigned bytes, since a plain char of 0x80 or more could be sign-extended and spoil
    // the higher bits.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}

std::string Decimal(const char* format, long long v)
{
    // The longest 64-bit value takes 20 characters with its sign, plus the NUL.
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, format, v);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

CCmdPacket::CCmdPacket() = default;

CCmdPacket::CCmdPacket(const std::string& vud, const std::string& cmd, std::uint32_t fromuid,
                       std::uint32_t touid)
{
    SetVud(vud);
    SetCmd(cmd);
    SetFromUID(fromuid);
    SetToUID(touid);
}

CCmdPacket::CCmdPacket(const char* data, std::uint32_t len)
{
    SetData(data, len);
}

// The attribute map is copied as it stands rather than through the text form:
// the result is the same for every key a text form can carry, and exact for
// the rest.
CCmdPacket::CCmdPacket(const CCmdPacket& other) : m_attribs(other.m_attribs)
{
    PutAttribDT(other.m_data.get(), other.m_dataLen);
}

CCmdPacket& CCmdPacket::operator=(const CCmdPacket& other)
{
    if (this != &other) {
        m_attribs = other.m_attribs;
        // The old block has to go first: PutAttribDT does nothing for an empty source and would
        // leave it in place.
        m_data.reset();
        m_dataLen = 0;
        PutAttribDT(other.m_data.get(), other.m_dataLen);
    }
    return *this;
}

CCmdPacket::CCmdPacket(CCmdPacket&& other) noexcept
    : m_attribs(std::move(other.m_attribs)), m_data(std::move(other.m_data)), m_dataLen(other.m_dataLen)
{
    // Moving nulls the block pointer but not the plain length, so the length is zeroed by hand to
    // keep the two in step; the map is cleared because a moved-from map has no specified content.
    other.m_attribs.clear();
    other.m_dataLen = 0;
}

CCmdPacket& CCmdPacket::operator=(CCmdPacket&& other) noexcept
{
    if (this != &other) {
        m_attribs = std::move(other.m_attribs);
        m_data = std::move(other.m_data);
        m_dataLen = other.m_dataLen;
        other.m_attribs.clear();
        other.m_dataLen = 0;
    }
    return *this;
}

CCmdPacket::~CCmdPacket() = default;

void CCmdPacket::SetVud(const std::string& vud)
{
    PutAttrib("vud", vud);
}

std::string CCmdPacket::GetVud() const
{
    return GetAttrib("vud");
}

void CCmdPacket::SetCmd(const std::string& cmd)
{
    PutAttrib("cmd", cmd);
}

std::string CCmdPacket::GetCmd() const
{
    return GetAttrib("cmd");
}

void CCmdPacket::SetFromUID(std::uint32_t uid)
{
    PutAttribUL("fromuid", uid);
}

std::uint32_t CCmdPacket::GetFromUID() const
{
    return GetNumber("fromuid");
}

void CCmdPacket::SetToUID(std::uint32_t uid)
{
    PutAttribUL("touid", uid);
}

std::uint32_t CCmdPacket::GetToUID() const
{
    return GetNumber("touid");
}

// Stores the value as given, replacing one already under the key. The value must not contain ">",
// so callers pass escaped text, digits or pieces cut from the text form.
void CCmdPacket::PutRaw(const std::string& key, std::string value)
{
    m_attribs.insert_or_assign(key, std::move(value));
}

void CCmdPacket::PutAttrib(const std::string& key, const std::string& value)
{
    PutRaw(key, Escape(value));
}

// A missing key and an empty value both give an empty string.
std::string CCmdPacket::GetAttrib(const std::string& key) const
{
    auto it = m_attribs.find(key);
    return it == m_attribs.end() ? std::string() : Unescape(it->second);
}

void CCmdPacket::PutAttribUL(const std::string& key, std::uint32_t value)
{
    PutRaw(key, Decimal("%lld", value));
}

// Written as a signed number: 4294967295 is stored as "-1", which ParseDecimal32 turns back into
// 4294967295.
void CCmdPacket::PutAttribUN(const std::string& key, unsigned int value)
{
    PutRaw(key, Decimal("%lld", static_cast<std::int32_t>(value)));
}

void CCmdPacket::PutAttribUS(const std::string& key, unsigned short value)
{
    PutRaw(key, Decimal("%lld", value));
}

void CCmdPacket::PutAttribUC(const std::string& key, unsigned char value)
{
    PutRaw(key, Decimal("%lld", value));
}

void CCmdPacket::PutAttribBL(const std::string& key, bool value)
{
    PutRaw(key, value ? "1" : "0");
}

// A missing key reads as 0, the same as a value without digits. The narrower getters cut this
// result down.
std::uint32_t CCmdPacket::GetNumber(const std::string& key) const
{
    auto it = m_attribs.find(key);
    return it == m_attribs.end() ? 0 : ParseDecimal32(it->second);
}

std::uint32_t CCmdPacket::GetAttribUL(const std::string& key) const
{
    return GetNumber(key);
}

unsigned int CCmdPacket::GetAttribUN(const std::string& key) const
{
    return GetNumber(key);
}

// Keeps the low 16 bits, so a stored "65537" reads as 1.
unsigned short CCmdPacket::GetAttribUS(const std::string& key) const
{
    return static_cast<unsigned short>(GetNumber(key));
}

unsigned char CCmdPacket::GetAttribUC(const std::string& key) const
{
    return static_cast<unsigned char>(GetNumber(key));
}

// Only the low 8 bits decide: "256" is false, "-1" is true.
bool CCmdPacket::GetAttribBL(const std::string& key) const
{
    return static_cast<unsigned char>(GetNumber(key)) != 0;
}

// Empty input leaves the present block alone. Otherwise the copy is complete before the old block
// is released, so data may point into that block. If memory runs out, the old block is dropped and
// the length becomes 0.
void CCmdPacket::PutAttribDT(const char* data, std::uint32_t len)
{
    if (!data || len == 0)
        return;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[len]);
    if (copy)
        std::memcpy(copy.get(), data, len);
    m_data = std::move(copy);
    m_dataLen = m_data ? len : 0;
}

// The packet keeps ownership; the pointer is good until the block is replaced or the packet is
// destroyed or moved from. Without a block it is null and len is 0.
char* CCmdPacket::GetAttribDT(std::uint32_t& len) const
{
    len = m_dataLen;
    return m_data.get();
}

char* CCmdPacket::GetAttribDT(int* len) const
{
    if (len)
        *len = static_cast<int>(m_dataLen);
    return m_data.get();
}

std::string CCmdPacket::GetString() const
{
    std::size_t size = 0;
    // The 3 stands for "<", "=" and ">": key "cmd" with value "x" takes 3 + 1 + 3 = 7 characters.
    for (const auto& [key, value] : m_attribs)
        size += key.size() + value.size() + 3;
    std::string text;
    text.reserve(size);
    for (const auto& [key, value] : m_attribs) {
        text.push_back('<');
        text.append(key);
        text.push_back('=');
        text.append(value);
        text.push_back('>');
    }
    return text;
}

// Replaces all attributes, except that empty text changes nothing. Parsing stops at the first
// piece that is not "<key=value>" and keeps what came before: "<a=1>x<b=2>" yields only a.
void CCmdPacket::SetString(const std::string& text)
{
    if (text.empty())
        return;
    m_attribs.clear();
    // The text ends at its first NUL, as it does for a peer reading a C string.
    const std::size_t end = std::min(text.find('\0'), text.size());
    std::size_t pos = 0;
    while (pos < end && text[pos] == '<') {
        const std::size_t eq = text.find('=', pos + 1);
        // Covers both a mark beyond the end and one not found, since npos is larger than any end.
        if (eq >= end)
            break;
        const std::size_t gt = text.find('>', eq + 1);
        if (gt >= end)
            break;
        // The value holds no ">", so it is already in its stored form.
        PutRaw(text.substr(pos + 1, eq - pos - 1), text.substr(eq + 1, gt - eq - 1));
        pos = gt + 1;
    }
}

// The caller owns the buffer and releases it with delete[]. On failure the result is 0 and *out,
// if given, is null. With the text "<cmd=x>" and 2 block bytes, the count is 8 and the total 4 + 7
// + 1 + 2 = 14.
std::uint32_t CCmdPacket::GetData(char** out) const
{
    if (!out)
        return 0;
    *out = nullptr;
    std::string text = GetString();
    // A text with an embedded NUL travels up to it, as the peer reads it.
    text.resize(std::min(text.find('\0'), text.size()));
    // Summed in 64 bits so that an oversized packet is noticed rather than wrapped.
    const std::uint64_t total = 4 + static_cast<std::uint64_t>(text.size()) + 1 + m_dataLen;
    if (total > UINT32_MAX)
        return 0;
    char* buf = new (std::nothrow) char[total];
    if (!buf)
        return 0;
    PutBE32(buf, static_cast<std::uint32_t>(text.size() + 1));
    std::memcpy(buf + 4, text.data(), text.size());
    buf[4 + text.size()] = 0;
    if (m_dataLen)
        std::memcpy(buf + 4 + text.size() + 1, m_data.get(), m_dataLen);
    *out = buf;
    return static_cast<std::uint32_t>(total);
}

// Reads what GetData wrote. Input under 4 bytes is taken whole as the block. If the count is zero,
// too large or not closed by a NUL, the attributes stay as they were and everything after the
// count becomes the block.
void CCmdPacket::SetData(const char* data, std::uint32_t len)
{
    if (!data || len == 0)
        return;
    if (len < 4) {
        PutAttribDT(data, len);
        return;
    }
    const std::uint32_t counted = GetBE32(data);
    std::uint32_t rest = 4;
    // len is at least 4 here, so the subtraction cannot wrap, and the NUL at the end of the
    // counted part keeps the string built below inside the buffer.
    if (counted != 0 && counted <= len - 4 && data[4 + counted - 1] == 0) {
        SetString(std::string(data + 4));
        // Moves by the full count even if the text stopped at an earlier NUL, so the block starts
        // where the sender put it.
        rest += counted;
    }
    if (rest < len)
        PutAttribDT(data + rest, len - rest);
}

void CCmdPacket::SetData(const std::string& text, const char* data, std::uint32_t len)
{
    SetString(text);
    PutAttribDT(data, len);
}
