#pragma once
// The layer's framing of RFB streams over the host's channel. Each frame:
// "KV", type (u8), connection number (u32, big-endian), payload length (u32,
// big-endian), payload. The viewer opens a connection with kOpen and a number
// of its own, repeated until the server answers kAck with it; only then do
// kData frames of that number flow. kClose tells the far end that one end of
// the connection has gone. A new number replaces the old connection, so bytes
// of a broken link never mix into the next one.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kvvnc {

enum class FrameType : std::uint8_t { kOpen = 1, kAck = 2, kData = 3, kClose = 4 };

constexpr std::size_t kFrameHeader = 11;
// Kept below the channel's frame size.
constexpr std::size_t kMaxPayload = 16384;

std::vector<std::uint8_t> MakeFrame(FrameType type, std::uint32_t conn, const void* payload = nullptr,
                                    std::size_t len = 0);

// Cuts frames out of what arrives, however the bytes were split; a header
// that is not ours (a link cut inside a frame) is skipped up to the next tag.
class CFrameReader {
public:
    using Sink = std::function<void(FrameType, std::uint32_t conn, const std::uint8_t*, std::size_t)>;
    void Feed(const void* data, std::size_t len, const Sink& sink);
    void Reset() { m_buf.clear(); }

private:
    std::vector<std::uint8_t> m_buf;
};

// The start data: "KVNC", version 1, the eight-character password, the
// shared area's width and height (u16, big-endian).
constexpr std::size_t kInitDataSize = 17;
struct InitData {
    std::string password;
    int width = 0;
    int height = 0;
};
std::vector<std::uint8_t> MakeInitData(const InitData& d);
bool ParseInitData(const void* data, std::size_t len, InitData& out);
// Eight letters and digits from the system's random source.
std::string RandomPassword();

}  // namespace kvvnc
