/*
 * Writes a packed DIB held in memory to a file as a BMP. The DIB already holds the info header,
 * color table and pixels in file order, so the code works out how long that block is from the
 * header fields, builds the 14-byte file header in front of it and writes both. Sizes are summed
 * in 64 bits and checked before the file is opened, so a rejected header leaves the path
 * untouched.
 */
#include "base/BmpFile.h"

#include <cstdint>
#include <cstdlib>

#include "base/LockedFile.h"
#include "LittleEndian.h"

namespace {

using kvle::Get16;
using kvle::Get32;
using kvle::Put32;

// Offsets in the info header.
constexpr int kHdrSize = 0;
constexpr int kWidth = 4;
constexpr int kHeight = 8;
constexpr int kBitCount = 14;
constexpr int kCompression = 16;
constexpr int kSizeImage = 20;
constexpr int kClrUsed = 32;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kFileHeaderSize = 14;

}  // namespace

bool SaveToBMPFile(const std::wstring& path, unsigned char* dib)
{
    if (!dib)
        return false;
    const std::uint32_t headerSize = Get32(dib + kHdrSize);
    if (headerSize < kInfoHeaderSize)
        return false;
    const std::uint16_t bitCount = Get16(dib + kBitCount);
    const std::uint32_t compression = Get32(dib + kCompression);

    // A zero color count means the full table for the depth: 8 bits give 256 entries of 4 bytes,
    // which puts the pixels at 14 + 40 + 1024 = 1078.
    std::uint64_t entries = Get32(dib + kClrUsed);
    if (entries == 0) {
        switch (bitCount) {
        case 1: entries = 2; break;
        case 4: entries = 16; break;
        case 8: entries = 256; break;
        default: break;
        }
    }

    std::uint64_t imageSize;
    if (compression == kRle8 || compression == kRle4) {
        // Run-length rows have no fixed length, so the size must come from the header.
        imageSize = Get32(dib + kSizeImage);
    } else {
        // A negative height marks a top-down bitmap; its rows take the same room.
        const std::int64_t width = static_cast<std::int32_t>(Get32(dib + kWidth));
        const std::int64_t height = std::llabs(static_cast<std::int32_t>(Get32(dib + kHeight)));
        if (width < 0)
            return false;
        // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
        // words, 32 bytes.
        const std::uint64_t rowBytes = static_cast<std::uint64_t>((bitCount * width + 31) / 32 * 4);
        if (rowBytes != 0 && static_cast<std::uint64_t>(height) > 0xFFFFFFFFu / rowBytes)
            return false;
        imageSize = rowBytes * static_cast<std::uint64_t>(height);
    }

    const std::uint64_t bodySize = headerSize + 4 * entries + imageSize;
    const std::uint64_t fileSize = kFileHeaderSize + bodySize;
    // The file header holds 32-bit sizes.
    if (fileSize > 0xFFFFFFFFu || bodySize > 0x7FFFFFFFu)
        return false;
    // This changes the caller's header, so that the size written to disk matches the pixels that
    // follow.
    if (compression != kRle8 && compression != kRle4)
        Put32(dib + kSizeImage, static_cast<std::uint32_t>(imageSize));

    unsigned char fileHeader[kFileHeaderSize] = {'B', 'M'};
    Put32(fileHeader + 2, static_cast<std::uint32_t>(fileSize));
    Put32(fileHeader + 10, static_cast<std::uint32_t>(kFileHeaderSize + headerSize + 4 * entries));

    CLockedFile file;
    if (!file.Open(path, "wb"))
        return false;
    const int body = static_cast<int>(bodySize);
    const bool ok = file.Write(fileHeader, sizeof(fileHeader)) == static_cast<int>(sizeof(fileHeader)) &&
                    (body == 0 || file.Write(dib, body) == body);
    file.Close();
    return ok;
}
