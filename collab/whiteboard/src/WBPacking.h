#pragma once
// Pictures and document pages travel packed, the way every member packs
// them (ZipData); a raw size taken from a record is honoured only within the
// base library's cap. Any thread.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "whiteboard/WBTypes.h"

KVWB_API bool PackBytes(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& packed);
// True when the packed bytes unpack to exactly raw bytes.
KVWB_API bool UnpackBytes(const std::uint8_t* packed, std::size_t packedSize, std::uint32_t raw,
                          std::vector<std::uint8_t>& out);
// One line on stderr for a picture that came in and does not decode.
void LogPictureRefused(const char* what, std::uint32_t id);
