#include "JpegFrame.h"

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;

bool IsRestart(std::uint8_t m)
{
    return m >= 0xD0 && m <= 0xD7;
}

// Markers without a length field.
bool IsStandalone(std::uint8_t m)
{
    return m == 0x01 || IsRestart(m);
}

}  // namespace

bool IsWholeJpeg(const std::uint8_t* p, std::size_t n)
{
    if (n < 4 || p[0] != kMarker || p[1] != kStartOfImage)
        return false;
    std::size_t i = 2;
    while (i + 1 < n) {
        if (p[i] != kMarker)
            return false;
        const std::uint8_t m = p[i + 1];
        if (m == kMarker) {  // fill byte before a marker
            ++i;
            continue;
        }
        i += 2;
        if (m == kEndOfImage)
            return true;
        if (IsStandalone(m))
            continue;
        if (i + 2 > n)
            return false;
        const std::size_t length = static_cast<std::size_t>(p[i] << 8 | p[i + 1]);
        if (length < 2 || length > n - i)
            return false;
        i += length;
        if (m == kStartOfScan) {
            // Coded data runs to the next marker that is neither a stuffed
            // 0xFF 0x00, a fill byte nor a restart marker.
            while (i + 1 < n) {
                const std::uint8_t next = p[i + 1];
                if (p[i] == kMarker && next != 0x00 && next != kMarker && !IsRestart(next))
                    break;
                ++i;
            }
        }
    }
    return false;
}
