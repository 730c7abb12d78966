#pragma once
// Base64 of the standard alphabet with "=" padding, as pictures travel inside
// chat messages. Any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/KVBaseExport.h"

// One line, no line breaks.
KVBASE_API std::string EncodeBase64(const unsigned char* data, std::size_t len);

// The decoded bytes in out and their count. White space (the line breaks of
// wrapped text) is skipped; anything else outside the alphabet, padding
// anywhere but at the end, or a length that is no whole group decodes
// nothing: 0 and out empty.
KVBASE_API std::uint32_t DecodeBase64(std::string_view text, std::vector<unsigned char>& out);
