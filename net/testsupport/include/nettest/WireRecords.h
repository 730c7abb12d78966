#pragma once
// The records both network libraries put on a TCP connection, built byte by
// byte for the far end of a test: every length and type is a u32 in network
// byte order.
#include <cstdint>
#include <string>

namespace nettest {

inline std::string Be32(std::uint32_t n)
{
    return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)};
}

// [L u32][payload]: one frame.
inline std::string FrameRecord(const std::string& payload)
{
    return Be32(static_cast<std::uint32_t>(payload.size())) + payload;
}

// [type u32][n u32][data]: the record that opens a connection (the handshake
// of the select-loop library, the validation record of KVNet).
inline std::string HandshakeRecord(std::uint32_t type, const std::string& data)
{
    return Be32(type) + FrameRecord(data);
}

}  // namespace nettest
