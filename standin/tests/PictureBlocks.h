#pragma once
// Picture blocks as clients upload them, for the server's tests: the type
// string, the stated length, then the data (GIF data are not packed, so a
// GIF block of any bytes is one the server keeps).
#include <cstdint>
#include <string>

inline std::string PictureBlock(const std::string& type, std::uint32_t statedLength, const std::string& data)
{
    std::string block;
    auto u32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            block += static_cast<char>((v >> shift) & 0xFF);
    };
    u32(static_cast<std::uint32_t>(type.size() + 1));
    block += type;
    block += '\0';
    u32(statedLength);
    block += data;
    return block;
}

inline std::string GifBlock(const std::string& data)
{
    return PictureBlock("GIF", static_cast<std::uint32_t>(data.size()), data);
}
