#pragma once
// Splits a fuzz input into the frames a decoder gets one after another: each
// a 2-byte big-endian length and that many bytes, the last one taking what
// is left. Each frame is an exact-size copy, so that a read past its end is
// caught; an empty frame is passed as null.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

template <class Take>
void ForEachFrame(const std::uint8_t* data, std::size_t size, Take take)
{
    std::size_t at = 0;
    while (at < size) {
        std::size_t length = size - at;
        if (length > 2) {
            const std::size_t announced = static_cast<std::size_t>(data[at] << 8 | data[at + 1]);
            at += 2;
            length = std::min(announced, size - at);
        }
        std::vector<std::uint8_t> frame(data + at, data + at + length);
        at += length;
        take(frame.empty() ? nullptr : frame.data(), static_cast<std::int32_t>(frame.size()));
    }
}
