#pragma once
// The packing of the suite's picture blocks, which travel from client to
// client and sit in stored files: every member must use the same, so both
// are the base library's one-call compression (base/Zip.h).
//
// No window, no state; any thread.
#include <cstdint>
#include <cstring>

#include "base/Zip.h"

// The packed block in a new array in *out (release with delete[]); its
// length, or 0 with nothing allocated on failure.
inline std::uint32_t ZipData(const unsigned char* data, std::uint32_t len, unsigned char** out)
{
    return ZipCompress(data, len, out);
}

// Fills dest, which holds rawLen bytes, with what a packed block unpacks
// to. True only when it unpacks to exactly rawLen bytes (at most the base
// library's cap); dest is then complete, otherwise unspecified.
inline bool UnZipData(const unsigned char* packed, std::uint32_t packedLen, unsigned char* dest, std::uint32_t rawLen)
{
    if (!packed || packedLen == 0 || !dest || rawLen == 0 || rawLen > kZipDeCompressDefaultLimit)
        return false;
    char* out = nullptr;
    const std::uint32_t n = ZipDeCompress(reinterpret_cast<const char*>(packed), packedLen, &out, rawLen);
    const bool ok = out && n == rawLen;
    if (ok)
        std::memcpy(dest, out, rawLen);
    delete[] out;
    return ok;
}
