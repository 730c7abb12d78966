#pragma once
// Bytes of the transfer tests: a file's pattern, files read and written
// whole, and the little-endian words and blocks of the block protocol.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace transfertest {

inline std::string Pattern(std::size_t n, std::uint32_t seed = 7)
{
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string U32(std::uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

// A block as a peer may send it: the length field n, whatever bytes follow.
inline std::string Block(std::uint32_t offset, std::uint32_t n, const std::string& bytes)
{
    return U32(offset) + U32(n) + bytes;
}
inline std::string Block(std::uint32_t offset, const std::string& bytes)
{
    return Block(offset, static_cast<std::uint32_t>(bytes.size()), bytes);
}

}  // namespace transfertest
