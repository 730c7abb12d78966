/*
 * Converts a drag record to and from its five bytes with shifts, so the result does not depend on
 * the byte order of the machine.
 */
#include "VideoDropRecord.h"

std::array<std::uint8_t, kDropVideoRecordSize> CVideoDropRecord::Encode() const
{
    return {kind, static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF),
            static_cast<std::uint8_t>((value >> 16) & 0xFF), static_cast<std::uint8_t>((value >> 24) & 0xFF)};
}

std::optional<CVideoDropRecord> CVideoDropRecord::Decode(const void* data, std::size_t size)
{
    if (!data || size < kDropVideoRecordSize)
        return std::nullopt;
    const auto* b = static_cast<const std::uint8_t*>(data);
    CVideoDropRecord rec;
    rec.kind = b[0];
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would not
    // fit when shifted by 24.
    rec.value = static_cast<std::uint32_t>(b[1]) | (static_cast<std::uint32_t>(b[2]) << 8) |
                (static_cast<std::uint32_t>(b[3]) << 16) | (static_cast<std::uint32_t>(b[4]) << 24);
    return rec;
}
