/*
 * Inflates a zlib or gzip buffer into a new[] block that doubles as needed up to
 * kWeatherInflateLimit. On success the caller owns the block and must delete[] it; otherwise 0 is
 * returned, with *out null if out was given.
 */
#include "weather/ZipDeCompress.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

unsigned long ZipDeCompress(char* data, unsigned long len, char** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (data == nullptr || len == 0 || len > kWeatherInflateLimit)
        return 0;
    unsigned long size = std::min(2 * len, 184620ul);
    // One byte more than size, for the terminator written at the end.
    char* buffer = new (std::nothrow) char[size + 1];
    if (buffer == nullptr)
        return 0;
    z_stream stream{};
    stream.next_in = reinterpret_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(len);
    // 47: a 32 KiB window with the zlib or gzip header detected.
    if (inflateInit2(&stream, 47) != Z_OK) {
        delete[] buffer;
        return 0;
    }
    unsigned long produced = 0;
    bool failed = false;
    for (;;) {
        // Set anew on each pass because the buffer may have moved; the input position carries on
        // inside stream.
        stream.next_out = reinterpret_cast<Bytef*>(buffer + produced);
        stream.avail_out = static_cast<uInt>(size - produced);
        const int rc = inflate(&stream, Z_SYNC_FLUSH);
        produced = size - stream.avail_out;
        // Z_BUF_ERROR only means that no progress was possible, as when the input ran out just as
        // the buffer filled, so what was produced so far is kept.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            failed = true;
            break;
        }
        // Room left over: the input is used up.
        if (rc == Z_STREAM_END || stream.avail_out != 0)
            break;
        // A full buffer at the limit with the stream not ended counts as a failure, not as a
        // shortened result.
        if (size >= kWeatherInflateLimit) {
            failed = true;
            break;
        }
        const unsigned long grown = std::min(size * 2, kWeatherInflateLimit);
        char* bigger = new (std::nothrow) char[grown + 1];
        if (bigger == nullptr) {
            failed = true;
            break;
        }
        std::memcpy(bigger, buffer, produced);
        delete[] buffer;
        buffer = bigger;
        size = grown;
    }
    // The loop is left by break alone, on failures too, so zlib's state is released on all those
    // paths.
    inflateEnd(&stream);
    if (failed || produced == 0) {
        delete[] buffer;
        return 0;
    }
    buffer[produced] = '\0';
    *out = buffer;
    return produced;
}
