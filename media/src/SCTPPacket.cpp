/*
 * Wraps a session packet, either as a view of the caller's bytes or as an owned buffer, and gives
 * access to its header fields. The sequence fills bytes 0 and 1, and the remaining fields are
 * packed into bytes 2 and 3, where setters change only their own bits. ShouldBeResent keeps the
 * resend timing beside the bytes, not in them.
 */
#include "media/SCTPPacket.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/Clock.h"
#include "ByteOrder.h"

using namespace kvmedia;

namespace {

// Byte 2 holds version (2 bits), flag (1) and command (5); byte 3 holds window (5), begin, end and
// key. The masks of a byte must not overlap.
constexpr unsigned char kVersionMask = 0xC0;
constexpr unsigned char kFlagBit = 0x20;
constexpr unsigned char kCommandMask = 0x1F;
constexpr unsigned char kWindowMask = 0xF8;
constexpr unsigned char kBeginBit = 0x04;
constexpr unsigned char kEndBit = 0x02;
constexpr unsigned char kKeyBit = 0x01;

}  // namespace

// The pointer is kept without a copy, so the bytes must outlive the view, and a setter called on
// it writes into the caller's buffer.
CSCTPPacket::CSCTPPacket(const char* data, int len) : m_data(const_cast<char*>(data)), m_len(data ? len : 0) {}

CSCTPPacket::CSCTPPacket(int size) : m_owned(true)
{
    if (size < kHeaderSize)
        size = kHeaderSize;
    m_data = new (std::nothrow) char[static_cast<std::size_t>(size)];
    if (m_data) {
        std::memset(m_data, 0, static_cast<std::size_t>(size));
        m_len = size;
    }
}

// The copy owns its bytes even when the source is a view. The resend state is not carried over.
CSCTPPacket::CSCTPPacket(const CSCTPPacket& other) : m_owned(true)
{
    if (other.m_data && other.m_len > 0) {
        m_data = new (std::nothrow) char[static_cast<std::size_t>(other.m_len)];
        if (m_data) {
            std::memcpy(m_data, other.m_data, static_cast<std::size_t>(other.m_len));
            m_len = other.m_len;
        }
    }
}

CSCTPPacket::~CSCTPPacket()
{
    if (m_owned)
        delete[] m_data;
}

// The accessors read and write the header; every packet that reaches them has
// at least its 12 header bytes (a view is checked before it is made, an owned
// packet is never smaller).
std::uint8_t CSCTPPacket::GetVersion() const { return static_cast<std::uint8_t>((m_data[2] & kVersionMask) >> 6); }
std::uint8_t CSCTPPacket::GetCommand() const { return static_cast<std::uint8_t>(m_data[2] & kCommandMask); }
std::uint16_t CSCTPPacket::GetSequence() const { return GetU16BE(m_data); }
bool CSCTPPacket::GetFlag() const { return (m_data[2] & kFlagBit) != 0; }
bool CSCTPPacket::GetBegin() const { return (m_data[3] & kBeginBit) != 0; }
bool CSCTPPacket::GetEnd() const { return (m_data[3] & kEndBit) != 0; }
bool CSCTPPacket::GetKey() const { return (m_data[3] & kKeyBit) != 0; }
// With byte 3 at 0x5D the window is 0x58 >> 3 = 11, begin and key are set and end is clear.
std::uint8_t CSCTPPacket::GetWindowSize() const { return static_cast<std::uint8_t>((m_data[3] & kWindowMask) >> 3); }

namespace {

// Bits of value outside the mask are cut off: a window of 33 becomes 0x108 after the shift, is
// masked to 0x08 and reads back as 1.
void SetBits(char& byte, unsigned char mask, unsigned value)
{
    byte = static_cast<char>((static_cast<unsigned char>(byte) & ~mask) | (value & mask));
}

}  // namespace

void CSCTPPacket::SetVersion(std::uint8_t version) { SetBits(m_data[2], kVersionMask, unsigned{version} << 6); }
void CSCTPPacket::SetCommand(std::uint8_t command) { SetBits(m_data[2], kCommandMask, command); }
void CSCTPPacket::SetSequence(std::uint16_t sequence) { PutU16BE(m_data, sequence); }
void CSCTPPacket::SetFlag(bool flag) { SetBits(m_data[2], kFlagBit, flag ? kFlagBit : 0u); }
void CSCTPPacket::SetBegin(bool begin) { SetBits(m_data[3], kBeginBit, begin ? kBeginBit : 0u); }
void CSCTPPacket::SetEnd(bool end) { SetBits(m_data[3], kEndBit, end ? kEndBit : 0u); }
void CSCTPPacket::SetKey(bool key) { SetBits(m_data[3], kKeyBit, key ? kKeyBit : 0u); }
void CSCTPPacket::SetWindowSize(std::uint8_t window) { SetBits(m_data[3], kWindowMask, unsigned{window} << 3); }

// A true result also records the send, so call it only when the packet will really go out. The
// first call is true at once and already doubles the timeout: starting from 100 ms, the next send
// is due 200 ms later, then 400, as far as the cap allows.
bool CSCTPPacket::ShouldBeResent()
{
    const std::uint32_t now = GetTimestamp();
    if (m_sent && now - m_lastSent < m_timeoutMs)
        return false;
    m_timeoutMs = std::min(m_timeoutMs * 2, kMaxResendTimeoutMs);
    m_sent = true;
    m_lastSent = now;
    return true;
}
