/*
 * Packs an AdtsFormat and a frame length into the bit fields of a seven-byte header and unpacks
 * them again. Both functions check before they store, so a false result leaves out or format as it
 * was.
 */
#include "AdtsHeader.h"

bool WriteAdtsHeader(const AdtsFormat& format, std::size_t frameLength, std::uint8_t* out)
{
    if (frameLength < kAdtsHeaderSize || frameLength > kAdtsMaxFrame)
        return false;
    const unsigned profile = static_cast<unsigned>(format.objectType - 1) & 3;
    const unsigned rate = static_cast<unsigned>(format.sampleRateIndex) & 15;
    const unsigned channels = static_cast<unsigned>(format.channels) & 7;
    const unsigned length = static_cast<unsigned>(frameLength);
    // Sync word 0xFFF, MPEG-4, layer 0, no CRC.
    out[0] = 0xFF;
    out[1] = 0xF1;
    // The default format gives 1 << 6 | 8 << 2 | 0 = 0x60.
    out[2] = static_cast<std::uint8_t>(profile << 6 | rate << 2 | channels >> 2);
    out[3] = static_cast<std::uint8_t>((channels & 3) << 6 | length >> 11);
    // A length of 300 is split into 0, 37 and 4 over three bytes; the reader joins them as 37 * 8
    // + 4.
    out[4] = static_cast<std::uint8_t>(length >> 3);
    // Buffer fullness 0x7FF (variable rate), one raw data block.
    out[5] = static_cast<std::uint8_t>((length & 7) << 5 | 0x1F);
    out[6] = 0xFC;
    return true;
}

bool ReadAdtsHeader(const std::uint8_t* frame, std::size_t length, AdtsFormat& format)
{
    if (!frame || length < kAdtsHeaderSize)
        return false;
    // Mask 0xF6 skips the MPEG version bit and the CRC bit, so 0xF9 passes as 0xF1 does.
    if (frame[0] != 0xFF || (frame[1] & 0xF6) != 0xF0)
        return false;
    const std::size_t frameLength =
        static_cast<std::size_t>((frame[3] & 3) << 11 | frame[4] << 3 | frame[5] >> 5);
    if (frameLength != length)
        return false;
    format.objectType = (frame[2] >> 6) + 1;
    format.sampleRateIndex = (frame[2] >> 2) & 15;
    format.channels = (frame[2] & 1) << 2 | frame[3] >> 6;
    return true;
}
