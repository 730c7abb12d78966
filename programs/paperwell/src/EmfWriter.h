#pragma once
// Our own writer of the page files: an enhanced metafile of three records,
// EMR_HEADER, one EMR_STRETCHDIBITS of 24-bit rows and EMR_EOF. The header's
// bounds are the raster in pixels; its frame and reference device are at the
// rendering resolution, so that the frame comes to the raster's size too.
#include <cstdint>
#include <string>
#include <vector>

// pixels: rows of 0x00RRGGBB words (cairo's RGB24), top row first, stride in
// bytes.
std::vector<std::uint8_t> BuildPageEmf(const std::uint8_t* pixels, int width, int height, int stride, int dpi);

// Writes the bytes to path (created 0600 or truncated; a link there is
// refused). False when the file could not be written in full.
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
