#pragma once
// One-call compression of memory blocks. A block is one marker byte and the
// data: 0 = stored as they are, 1 = a zlib stream (level 9) ended by a sync
// flush, with no final block and no checksum trailer. Peers and the updater
// decode exactly this form; blocks of 16 bytes or less are always stored.
#include <cstdint>

#include "base/KVBaseExport.h"

// The largest output ZipDeCompress produces unless told otherwise. Blocks
// come from peers, so their size is capped before memory is spent on them.
inline constexpr std::uint32_t kZipDeCompressDefaultLimit = 64u << 20;

// The block in a new array in *out (release with delete[]); its length, or 0
// with nothing allocated for a null or empty input or when memory runs out.
// Input that deflating cannot shrink into len + 300 bytes is stored.
KVBASE_API std::uint32_t ZipCompress(const unsigned char* data, std::uint32_t len, unsigned char** out);

// The decoded bytes in a new array in *out (release with delete[]); their
// length, or 0 on failure: a null or empty input or an unknown marker leave
// *out untouched; a corrupt or finished zlib stream, output beyond maxOutput
// bytes, or lack of memory set *out to null.
KVBASE_API std::uint32_t ZipDeCompress(const char* data, std::uint32_t len, char** out,
                                       std::uint32_t maxOutput = kZipDeCompressDefaultLimit);
