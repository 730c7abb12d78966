/*
 * Wraps the zip functions of the base library so that callers deal in vectors, with the raw
 * buffers freed here and a size cap on both directions.
 */
#include "WBPacking.h"

#include <cstdio>

#include "base/Zip.h"

bool PackBytes(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& packed)
{
    // The cap is the one UnpackBytes applies to raw sizes, so data accepted here is not refused
    // there for its size.
    if (!data || size == 0 || size > kZipDeCompressDefaultLimit)
        return false;
    unsigned char* out = nullptr;
    const std::uint32_t n = ZipCompress(data, static_cast<std::uint32_t>(size), &out);
    if (n == 0 || !out)
        return false;
    packed.assign(out, out + n);
    delete[] out;
    return true;
}

bool UnpackBytes(const std::uint8_t* packed, std::size_t packedSize, std::uint32_t raw, std::vector<std::uint8_t>& out)
{
    if (!packed || packedSize == 0 || packedSize > 0xFFFFFFFFu || raw == 0 || raw > kZipDeCompressDefaultLimit)
        return false;
    char* unpacked = nullptr;
    const std::uint32_t n =
        ZipDeCompress(reinterpret_cast<const char*>(packed), static_cast<std::uint32_t>(packedSize), &unpacked, raw);
    // A result of another length counts as failure and leaves out unchanged; the buffer is freed
    // either way.
    const bool ok = unpacked && n == raw;
    if (ok)
        out.assign(unpacked, unpacked + n);
    delete[] unpacked;
    return ok;
}

void LogPictureRefused(const char* what, std::uint32_t id)
{
    std::fprintf(stderr, "KVWB: the picture of %s %08x does not decode; it is kept without picture\n", what, id);
}
