#pragma once
// Sizes of the I420 pictures the coders work on.
#include <cstdint>

// Positive, even (I420 halves both) and small enough that w x h x 4 stays a
// 32-bit length.
inline bool IsPictureSize(std::int32_t width, std::int32_t height)
{
    return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 && width <= 8192 && height <= 8192;
}

inline std::int32_t I420Size(std::int32_t width, std::int32_t height)
{
    return width * height * 3 / 2;
}
