#pragma once
// The intake of a stand-in connection: first the handshake header (u32
// big-endian type, u32 big-endian n with 0 <= n <= 7999999, n bytes), then
// frames (u32 big-endian length L, L bytes). A length above the cap ends the
// connection rather than being buffered; L = 0 (which senders never send) is
// delivered as an empty frame for the owner to drop. The buffer grows with
// the bytes that arrive, never with the length a frame claims, and gives its
// memory back once a large frame has been taken.
//
// Not locked: one connection's reader is used by its I/O thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The 32-bit big-endian number at p (the stand-in's lengths and types).
inline std::uint32_t BigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}

class CFrameReader {
public:
    enum class Event { NeedMore, Handshake, Frame, Error };

    static constexpr std::uint32_t kMaxHandshakeData = 7999999;

    explicit CFrameReader(std::uint32_t maxFrameLength);

    // Applies from the next frame header on.
    void SetMaxFrameLength(std::uint32_t maxFrameLength) { m_maxFrame = maxFrameLength; }

    void Feed(const char* data, std::size_t len);
    // The next complete item. Payload and handshake data stay valid until the
    // next call of Feed or Next.
    Event Next();

    std::uint32_t HandshakeType() const { return m_type; }
    const std::string& HandshakeData() const { return m_handshakeData; }
    const char* Payload() const { return m_payload; }
    std::uint32_t PayloadLength() const { return m_payloadLen; }
    const std::string& Error() const { return m_error; }
    bool HandshakeDone() const { return m_handshakeDone; }
    // Received bytes not yet handed out: an unfinished header or frame.
    std::size_t Buffered() const { return m_buffer.size() - m_pos; }

private:
    void Compact();

    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::uint32_t m_maxFrame;
    bool m_handshakeDone = false;
    bool m_failed = false;
    std::uint32_t m_type = 0;
    std::string m_handshakeData;
    const char* m_payload = nullptr;
    std::uint32_t m_payloadLen = 0;
    std::string m_error;
};
