#pragma once
// The 7-byte ADTS header (ISO/IEC 13818-7 and 14496-3) that makes each AAC
// payload of the suite self-describing.
#include <cstddef>
#include <cstdint>

constexpr std::size_t kAdtsHeaderSize = 7;
// The 13-bit frame length field, header included.
constexpr std::size_t kAdtsMaxFrame = 8191;

struct AdtsFormat {
    int objectType = 2;       // 2: AAC-LC
    int sampleRateIndex = 8;  // 8: 16000 Hz
    int channels = 1;
};

// Writes the header of an ADTS frame of frameLength bytes (header included,
// no CRC) at out; false when the length does not fit the field.
bool WriteAdtsHeader(const AdtsFormat& format, std::size_t frameLength, std::uint8_t* out);

// Reads the header of one ADTS frame: true when the bytes start with a valid
// header (sync word, layer 0) whose frame length is exactly length.
bool ReadAdtsHeader(const std::uint8_t* frame, std::size_t length, AdtsFormat& format);
