#pragma once
// Checks on a Motion JPEG frame before it reaches the decoder.
#include <cstddef>
#include <cstdint>

// True when the bytes are a JPEG from its start-of-image marker to its
// end-of-image marker: every segment within the bytes, every scan's coded
// data closed by a marker. Bytes after the end-of-image marker (padding some
// cameras add) do not matter.
bool IsWholeJpeg(const std::uint8_t* jpeg, std::size_t length);
