// The packed-bitmap reader on arbitrary blocks: a picture that a peer sends
// or a file holds must be read or refused without reading past the block.
#include <cstddef>
#include <cstdint>

#include "base/PackedBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CRgbPixels pixels;
    if (ReadBmpBlock(data, size, pixels)) {
        // A picture read is whole: one pixel per place.
        if (pixels.rgb.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 3)
            __builtin_trap();
    }
    ReadPackedDib(data, size, pixels);
    return 0;
}
