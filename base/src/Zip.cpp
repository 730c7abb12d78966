#include "base/Zip.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::uint32_t kStoredLimit = 16;
constexpr std::size_t kDeflateSlack = 300;
constexpr std::size_t kFirstOutputMax = 184620;
// Room for the first inflate call when twice the input is tiny.
constexpr std::size_t kFirstOutputMin = 64;
constexpr unsigned char kStored = 0;
constexpr unsigned char kDeflated = 1;

// Deflates into out[1..]; the deflated length, or 0 when it did not fit.
std::size_t TryDeflate(const unsigned char* data, std::uint32_t len, unsigned char* out, std::size_t room)
{
    z_stream zs {};
    if (deflateInit(&zs, 9) != Z_OK)
        return 0;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = len;
    zs.next_out = out + 1;
    zs.avail_out = static_cast<uInt>(room);
    const int rc = deflate(&zs, Z_SYNC_FLUSH);
    std::size_t produced = 0;
    // Unused output room is how a finished sync flush shows itself.
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out > 0)
        produced = room - zs.avail_out;
    deflateEnd(&zs);
    return produced;
}

}  // namespace

std::uint32_t ZipCompress(const unsigned char* data, std::uint32_t len, unsigned char** out)
{
    if (!data || len == 0 || !out)
        return 0;
    // Output lengths are 32-bit: the stored form must fit one as well.
    if (len == 0xFFFFFFFFu)
        return 0;
    if (len > kStoredLimit) {
        const std::size_t room = static_cast<std::size_t>(len) + kDeflateSlack;
        if (room <= 0xFFFFFFFFu - 1) {
            std::unique_ptr<unsigned char[]> buf(new (std::nothrow) unsigned char[room + 1]);
            if (buf) {
                const std::size_t n = TryDeflate(data, len, buf.get(), room);
                if (n > 0) {
                    buf[0] = kDeflated;
                    *out = buf.release();
                    return static_cast<std::uint32_t>(n + 1);
                }
            }
        }
    }
    auto* stored = new (std::nothrow) unsigned char[static_cast<std::size_t>(len) + 1];
    if (!stored)
        return 0;
    stored[0] = kStored;
    std::memcpy(stored + 1, data, len);
    *out = stored;
    return len + 1;
}

std::uint32_t ZipDeCompress(const char* data, std::uint32_t len, char** out, std::uint32_t maxOutput)
{
    if (!data || len == 0 || !out)
        return 0;
    const auto marker = static_cast<unsigned char>(data[0]);
    if (marker == kStored) {
        const std::uint32_t n = len - 1;
        // An empty stored block decodes to nothing, which callers read as failure.
        if (n == 0 || n > maxOutput) {
            *out = nullptr;
            return 0;
        }
        char* copy = new (std::nothrow) char[n];
        if (!copy) {
            *out = nullptr;
            return 0;
        }
        std::memcpy(copy, data + 1, n);
        *out = copy;
        return n;
    }
    if (marker != kDeflated)
        return 0;

    *out = nullptr;
    z_stream zs {};
    if (inflateInit(&zs) != Z_OK)
        return 0;
    // One byte beyond the limit tells "exactly at the limit" from "more".
    // zlib counts room in 32 bits.
    const std::size_t cap = std::min<std::size_t>(static_cast<std::size_t>(maxOutput) + 1, 0xFFFFFFFFu);
    std::size_t size = std::min<std::size_t>(2 * static_cast<std::size_t>(len), kFirstOutputMax);
    size = std::min(std::max(size, kFirstOutputMin), cap);
    std::unique_ptr<char[]> buf(new (std::nothrow) char[size]);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + 1));
    zs.avail_in = len - 1;
    std::size_t produced = 0;
    bool ok = buf != nullptr;
    while (ok) {
        zs.next_out = reinterpret_cast<Bytef*>(buf.get() + produced);
        zs.avail_out = static_cast<uInt>(size - produced);
        const int rc = inflate(&zs, Z_SYNC_FLUSH);
        produced = size - zs.avail_out;
        if (rc == Z_BUF_ERROR && zs.avail_in == 0 && produced < size) {
            // Nothing was left to do: the output ended exactly where the
            // previous array did.
            break;
        }
        // A stream that ends with a final block is not this format.
        if (rc != Z_OK) {
            ok = false;
            break;
        }
        if (produced > maxOutput || (zs.avail_out == 0 && size == cap)) {
            ok = false;
            break;
        }
        if (zs.avail_out > 0) {
            if (zs.avail_in == 0)
                break;
            // Output room left but input not consumed: inflate is stuck.
            ok = false;
            break;
        }
        // The array is full: continue in one twice as large.
        const std::size_t bigger = std::min(size * 2, cap);
        std::unique_ptr<char[]> grown(new (std::nothrow) char[bigger]);
        if (!grown) {
            ok = false;
            break;
        }
        std::memcpy(grown.get(), buf.get(), produced);
        buf = std::move(grown);
        size = bigger;
    }
    inflateEnd(&zs);
    // Nothing decoded reads as failure to the callers: keep nothing for them.
    if (!ok || produced == 0 || produced > maxOutput)
        return 0;
    *out = buf.release();
    return static_cast<std::uint32_t>(produced);
}
