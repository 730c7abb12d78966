#pragma once
// A picture inside a chat message: the text of EncodeBase64 over a
// compressed picture block, which is [u32 little-endian length of the BMP
// block][ZipData of the BMP block], the BMP block at 16 bits per pixel.
// Both ends decode with the same packing; pictures come from peers, so every
// step of the way back is checked and a picture that does not decode is
// dropped with one trace line.
//
// No window; any thread.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/PackedBitmap.h"

// A compressed picture block of a BMP block: its length (compressed length
// + 4), or 0 with block empty when packing fails.
std::uint32_t ZipBmpBlock(const std::vector<std::uint8_t>& bmp, std::vector<std::uint8_t>& block);

// Unpacks a compressed picture block into out; the unpacked length, or 0
// with out empty for a block shorter than four bytes, a stored length of 0
// or above the base library's 64 MiB cap, or packed bytes that do not give
// exactly that length.
std::uint32_t UnZipSizedData(const std::uint8_t* block, std::uint32_t size, std::vector<std::uint8_t>& out);

// The chat text of rows of RGB (as CRgbPixels); empty when it cannot be made.
std::string EncodeChatPicture(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height);
// The picture of a chat text; false, with one trace line saying why, when it
// is no Base64, its block is short, its length is beyond the cap, its packing
// is corrupt or its BMP block does not read.
bool DecodeChatPicture(std::string_view text, CRgbPixels& out);
