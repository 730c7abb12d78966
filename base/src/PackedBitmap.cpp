/*
 * Converts between Windows bitmaps in memory and tightly packed RGB rows, top row first.
 * ReadBmpBlock steps over the file header and leaves the rest to ReadPackedDib, which checks the
 * header fields against the input size before it allocates or reads pixels. WriteBmpBlock goes the
 * other way and builds a complete uncompressed block. On failure the readers leave their output
 * untouched, while the writer leaves its block empty.
 */
#include "base/PackedBitmap.h"

#include <bit>
#include <cstring>

#include "LittleEndian.h"

namespace {

using kvle::Get16;
using kvle::Get32;
using kvle::Put16;
using kvle::Put32;

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;
// The longest info header there is (BITMAPV5HEADER).
constexpr std::uint32_t kMaxInfoHeaderSize = 124;

// Rows are padded to a multiple of four bytes: five pixels of 24 bits are 120 bits, (120 + 31) /
// 32 is 4, so the row takes 16 bytes. The product is formed in 64 bits because bits * width can
// exceed 32.
std::uint64_t RowBytes(std::uint32_t bits, std::uint32_t width)
{
    return (static_cast<std::uint64_t>(bits) * width + 31) / 32 * 4;
}

// One channel of a bit-field pixel scaled to eight bits: (pixel & mask) >>
// shift indexes a table of at most 4096 values (wider channels keep their
// top eight bits).
class CChannel {
public:
    explicit CChannel(std::uint32_t mask)
    {
        // A channel without a mask gets a single zero entry; m_mask stays 0, so the lookup lands
        // on it for any pixel.
        if (mask == 0) {
            m_table.assign(1, 0);
            return;
        }
        m_shift = std::countr_zero(mask);
        const std::uint32_t max = mask >> m_shift;
        const int width = std::bit_width(max);
        m_mask = mask;
        // Example: mask 0xFFFF is 16 bits wide, so four low bits are dropped, the mask becomes
        // 0xFFF0, the shift 4 and the highest index 4095.
        if (width > 12) {
            m_drop = width - 12;
            m_mask &= ~((1u << (m_shift + m_drop)) - 1);
            m_shift += m_drop;
        }
        const std::uint32_t top = m_mask >> m_shift;
        m_table.resize(static_cast<std::size_t>(top) + 1);
        // Scales with rounding so that the highest value gives exactly 255: for a five-bit
        // channel, 16 becomes (16 * 255 + 15) / 31 = 132.
        for (std::uint32_t v = 0; v <= top; ++v)
            m_table[v] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) * 255 + top / 2) / top);
    }
    std::uint8_t operator()(std::uint32_t pixel) const { return m_table[(pixel & m_mask) >> m_shift]; }

private:
    std::uint32_t m_mask = 0;
    int m_shift = 0;
    int m_drop = 0;
    std::vector<std::uint8_t> m_table;
};

}  // namespace

// Expects the info header, then any bit-field masks, the colour table and the pixel rows, back to
// back. The offsets are worked out in that order, each from the one before.
bool ReadPackedDib(const std::uint8_t* dib, std::size_t size, CRgbPixels& out)
{
    if (!dib || size < kBmpInfoHeaderSize)
        return false;
    const std::uint32_t headerSize = Get32(dib);
    if (headerSize < kBmpInfoHeaderSize || headerSize > kMaxInfoHeaderSize || headerSize > size)
        return false;
    const auto width = static_cast<std::int32_t>(Get32(dib + 4));
    const auto rawHeight = static_cast<std::int32_t>(Get32(dib + 8));
    if (width < 1 || width > static_cast<std::int32_t>(kPackedBitmapMaxSide))
        return false;
    // The range is checked before the sign is dropped below, because negating the lowest 32-bit
    // value would overflow. Negative heights mark pictures stored top row first.
    if (rawHeight == 0 || rawHeight < -static_cast<std::int32_t>(kPackedBitmapMaxSide) ||
        rawHeight > static_cast<std::int32_t>(kPackedBitmapMaxSide))
        return false;
    const bool topDown = rawHeight < 0;
    const auto height = static_cast<std::uint32_t>(topDown ? -rawHeight : rawHeight);
    const std::uint32_t bits = Get16(dib + 14);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    const std::uint32_t compression = Get32(dib + 16);
    if (compression != kRgb && !(compression == kBitFields && (bits == 16 || bits == 32)))
        return false;
    const std::uint32_t clrUsed = Get32(dib + 32);

    // Above eight bits per pixel the table is not used for colours, but its declared entries still
    // push the pixel rows back.
    std::uint64_t colours = clrUsed;
    if (bits <= 8) {
        const std::uint32_t most = 1u << bits;
        // Zero stands for a full table: 256 entries at eight bits, 16 at four.
        if (colours == 0)
            colours = most;
        if (colours > most)
            return false;
    }
    // A 40-byte header keeps its bit-field masks after it; longer ones hold
    // them at offset 40.
    std::uint64_t masksEnd = headerSize;
    if (compression == kBitFields) {
        if (headerSize == kBmpInfoHeaderSize)
            masksEnd += 12;
        else if (headerSize < kBmpInfoHeaderSize + 12)
            return false;
    }
    const std::uint64_t tableAt = masksEnd;
    const std::uint64_t bitsAt = tableAt + colours * 4;
    const std::uint64_t rowBytes = RowBytes(bits, static_cast<std::uint32_t>(width));
    // The first test keeps size - bitsAt from wrapping. A header that promises more rows than the
    // input holds is refused here, before the output is allocated.
    if (bitsAt > size || rowBytes * height > size - bitsAt)
        return false;

    CRgbPixels pixels;
    pixels.width = static_cast<std::uint32_t>(width);
    pixels.height = height;
    pixels.rgb.resize(static_cast<std::size_t>(pixels.width) * height * 3);
    const std::uint8_t* table = dib + tableAt;
    const std::uint8_t* rows = dib + bitsAt;

    // Without bit fields, 16-bit pixels are five bits per channel with red on top; 32-bit ones
    // have blue in the lowest byte.
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bits == 32)
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (compression == kBitFields)
        for (int i = 0; i < 3; ++i)
            masks[i] = Get32(dib + kBmpInfoHeaderSize + 4 * i);
    const CChannel red(masks[0]), green(masks[1]), blue(masks[2]);
    // Sixteen-bit pictures (the chat pictures) read through one table of all
    // 65536 pixel values: a full-HD screen is two million pixels.
    std::vector<std::uint32_t> table16;
    if (bits == 16) {
        table16.resize(65536);
        // Red goes in the lowest byte so that, on a little-endian machine, the memcpy in the row
        // loop stores red, green and blue in that order.
        for (std::uint32_t v = 0; v < 65536; ++v)
            table16[v] = red(v) | (green(v) << 8) | (blue(v) << 16);
    }

    for (std::uint32_t y = 0; y < height; ++y) {
        // Bottom-up pictures are flipped here: with three rows, output row 0 reads stored row 2.
        const std::uint32_t srcRow = topDown ? y : height - 1 - y;
        const std::uint8_t* s = rows + rowBytes * srcRow;
        std::uint8_t* d = pixels.rgb.data() + static_cast<std::size_t>(y) * pixels.width * 3;
        switch (bits) {
        case 1:
        case 4:
        case 8: {
            const std::uint32_t perByte = 8 / bits;
            const std::uint32_t indexMask = (1u << bits) - 1;
            for (std::uint32_t x = 0; x < pixels.width; ++x) {
                // The leftmost pixel sits in the highest bits of its byte: at four bits, x = 0
                // shifts by 4 and x = 1 by 0.
                const std::uint32_t shift = 8 - bits * (x % perByte + 1);
                const std::uint32_t index = (s[x / perByte] >> shift) & indexMask;
                // An index past a shortened table turns black instead of reading pixel data as a
                // colour: with 10 colours at four bits, index 12 does so. Table entries are four
                // bytes, blue first.
                if (index < colours) {
                    const std::uint8_t* c = table + 4 * index;
                    d[0] = c[2];
                    d[1] = c[1];
                    d[2] = c[0];
                } else {
                    d[0] = d[1] = d[2] = 0;
                }
                d += 3;
            }
            break;
        }
        case 16: {
            // Four bytes written per pixel, the fourth overwritten by the
            // next one; the row's last pixel gets its three alone.
            std::uint32_t x = 0;
            for (; x + 1 < pixels.width; ++x, s += 2, d += 3) {
                const std::uint32_t c = table16[Get16(s)];
                std::memcpy(d, &c, 4);
            }
            const std::uint32_t c = table16[Get16(s)];
            d[0] = static_cast<std::uint8_t>(c);
            d[1] = static_cast<std::uint8_t>(c >> 8);
            d[2] = static_cast<std::uint8_t>(c >> 16);
            break;
        }
        case 24:
            for (std::uint32_t x = 0; x < pixels.width; ++x, s += 3, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
            break;
        case 32:
            for (std::uint32_t x = 0; x < pixels.width; ++x, s += 4, d += 3) {
                const std::uint32_t v = Get32(s);
                d[0] = red(v);
                d[1] = green(v);
                d[2] = blue(v);
            }
            break;
        }
    }
    out = std::move(pixels);
    return true;
}

bool ReadBmpBlock(const std::uint8_t* block, std::size_t size, CRgbPixels& out)
{
    if (!block || size < kBmpFileHeaderSize)
        return false;
    return ReadPackedDib(block + kBmpFileHeaderSize, size - kBmpFileHeaderSize, out);
}

// Takes rows of exactly width * 3 bytes, without padding, top row first.
bool WriteBmpBlock(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height, int bitsPerPixel,
                   std::vector<std::uint8_t>& block)
{
    block.clear();
    if (!rgb || width == 0 || height == 0 || (bitsPerPixel != 16 && bitsPerPixel != 24))
        return false;
    const std::uint64_t rowBytes = RowBytes(static_cast<std::uint32_t>(bitsPerPixel), width);
    const std::uint64_t image = rowBytes * height;
    const std::uint64_t bitsAt = kBmpFileHeaderSize + kBmpInfoHeaderSize;
    if (bitsAt + image > 0x7FFFFFFFu)
        return false;
    // The zero fill also supplies the row padding and the header fields not set below.
    block.assign(static_cast<std::size_t>(bitsAt + image), 0);
    std::uint8_t* p = block.data();
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, static_cast<std::uint32_t>(bitsAt + image));
    Put32(p + 10, static_cast<std::uint32_t>(bitsAt));
    std::uint8_t* h = p + kBmpFileHeaderSize;
    Put32(h, kBmpInfoHeaderSize);
    Put32(h + 4, width);
    Put32(h + 8, height);
    Put16(h + 12, 1);
    Put16(h + 14, static_cast<std::uint32_t>(bitsPerPixel));
    Put32(h + 16, kRgb);
    Put32(h + 20, static_cast<std::uint32_t>(image));

    std::uint8_t* rows = p + bitsAt;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* s = rgb + static_cast<std::size_t>(y) * width * 3;
        // The height is written as a positive number, which means bottom-up storage, so the first
        // input row goes last.
        std::uint8_t* d = rows + rowBytes * (height - 1 - y);
        if (bitsPerPixel == 24) {
            for (std::uint32_t x = 0; x < width; ++x, s += 3, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        } else {
            for (std::uint32_t x = 0; x < width; ++x, s += 3, d += 2) {
                // Keeps the top five bits per channel, in the layout ReadPackedDib assumes without
                // masks: (255, 128, 8) becomes 0x7E01. Reading it back gives 132 for the green
                // 128, so the 16-bit form loses detail.
                const std::uint32_t v = (static_cast<std::uint32_t>(s[0] >> 3) << 10) |
                                        (static_cast<std::uint32_t>(s[1] >> 3) << 5) | (s[2] >> 3);
                Put16(d, v);
            }
        }
    }
    return true;
}
