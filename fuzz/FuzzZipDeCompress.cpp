// Compressed blocks arrive from peers and from downloads: the decoder must
// survive any bytes and never produce more than it was allowed to.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/Zip.h"

namespace {
// Small enough that a bomb is caught quickly, large enough to need growing.
constexpr std::uint32_t kLimit = 1u << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    char* out = nullptr;
    const auto len = static_cast<std::uint32_t>(size);
    const std::uint32_t n = ZipDeCompress(reinterpret_cast<const char*>(data), len, &out, kLimit);
    if (n > kLimit)
        __builtin_trap();
    if (n > 0) {
        if (size > 0 && data[0] == 0 && (n != size - 1 || std::memcmp(out, data + 1, n) != 0))
            __builtin_trap();
        // What came out goes back in and out unchanged.
        unsigned char* again = nullptr;
        const std::uint32_t m = ZipCompress(reinterpret_cast<const unsigned char*>(out), n, &again);
        char* back = nullptr;
        const std::uint32_t k = ZipDeCompress(reinterpret_cast<const char*>(again), m, &back, kLimit);
        if (k != n || std::memcmp(back, out, n) != 0)
            __builtin_trap();
        delete[] back;
        delete[] again;
        delete[] out;
    }
    return 0;
}
