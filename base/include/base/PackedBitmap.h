#pragma once
// The packed bitmap (BMP block) that pictures travel in between clients and
// that the picture files hold: a 14-byte file header ("BM", u32 total size,
// two u16 0, u32 offset of the pixel bits), an info header of 40 bytes or
// more, the colour table and the pixel rows, bottom-up unless the height is
// negative, each row padded to a multiple of 4 bytes; all little-endian.
//
// Blocks come from peers, so the reader checks every field it relies on
// before it reads a pixel. No display is needed; any thread.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/KVBaseExport.h"

// A picture's pixels: rows top-down, three bytes per pixel in the order
// red, green, blue, no padding (the layout of a wxImage).
struct CRgbPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;
};

// Neither side of a picture read from outside may exceed this.
inline constexpr std::uint32_t kPackedBitmapMaxSide = 16384;
inline constexpr std::uint32_t kBmpFileHeaderSize = 14;
inline constexpr std::uint32_t kBmpInfoHeaderSize = 40;

// Reads a packed DIB: the info header (its own size field says how long it
// is), the colour table and the rows, uncompressed (BI_RGB) at 1, 4, 8, 16
// (5-5-5), 24 or 32 bits per pixel, or with bit-field masks (BI_BITFIELDS) at
// 16 or 32. The colour count is biClrUsed, or 2^bits when that is 0 at 8 bits
// or fewer; the bits follow the header and the colour table (biClrUsed
// entries above 8 bits, and the three masks after a 40-byte header with bit
// fields). False, out untouched, unless the header size, the width and
// height (1 to kPackedBitmapMaxSide, a negative height meaning top-down), the
// bit count, the compression, the colour count (at most 2^bits) and every
// row fit within size. A palette index beyond the table reads black.
KVBASE_API bool ReadPackedDib(const std::uint8_t* dib, std::size_t size, CRgbPixels& out);

// The same for a whole BMP block: the file header is skipped (its offset is
// not trusted; the bits are found as above).
KVBASE_API bool ReadBmpBlock(const std::uint8_t* block, std::size_t size, CRgbPixels& out);

// Writes a BMP block of width x height pixels (rgb as in CRgbPixels) at 16
// bits per pixel (x-5-5-5, each channel's top five bits) or 24, without
// colour table, bits at offset 54. False, block empty, for another bit count,
// a side of 0 or a block beyond 2 GiB.
KVBASE_API bool WriteBmpBlock(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height, int bitsPerPixel,
                              std::vector<std::uint8_t>& block);
