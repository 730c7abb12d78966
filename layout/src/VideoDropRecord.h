#pragma once
// The "DropVideoData" drag record: 5 bytes, a kind byte and a 32-bit number,
// least significant byte first.
//   kind 1: a video window dragged from a layout cell; the number is the id
//           of the source cell in the process that started the drag (cells
//           are looked up in the registry of live cells, never followed as an
//           address).
//   kind 2: a friend dragged from the friends tree; the number is the
//           friend's user id.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

inline constexpr const char* kDropVideoFormat = "DropVideoData";
inline constexpr std::size_t kDropVideoRecordSize = 5;

enum : std::uint8_t {
    DROP_VIDEO_CELL = 1,
    DROP_VIDEO_FRIEND = 2,
};

struct CVideoDropRecord {
    std::uint8_t kind = 0;
    std::uint32_t value = 0;

    std::array<std::uint8_t, kDropVideoRecordSize> Encode() const;
    // Empty for a record shorter than 5 bytes; longer ones are read by their
    // first 5 bytes.
    static std::optional<CVideoDropRecord> Decode(const void* data, std::size_t size);
};
