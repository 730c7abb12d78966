#pragma once
// The whiteboard's command block, as every participant of a shared board
// sends and stores it: a 32-bit command, the 8-byte head (object id, then a
// second value whose meaning belongs to the command: the page, a whole board
// file's mark, a document object's mark) and a payload. Every field is
// little-endian and read or written byte by byte, never copied as a struct.
//
// The board's relays keep announced objects and edit their shape records in
// place, so the offsets of the fields they edit are here as well: a shape
// record starts with its kind (u32) and its length (u32).
#include <cstddef>
#include <cstdint>
#include <string>

enum WBCommandType : std::uint32_t {
    kWBObjectAdded = 1,
    kWBRequestObject = 2,
    kWBObject = 3,
    kWBDeleteObjects = 4,
    kWBClearPage = 5,
    kWBObjectRect = 6,
    kWBMoveObjects = 7,
    kWBObjectsColor = 8,
    kWBObjectsFont = 9,
    kWBObjectsPenWidth = 10,
    kWBObjectText = 11,
    kWBPointer = 12,
    kWBScroll = 13,
    kWBPage = 14,
    kWBBoardFile = 15,
    kWBBackgroundPicture = 16,
    kWBBackgroundColor = 17,
    kWBStoredIds = 18,
    kWBLock = 19,
    kWBDocObjectAdded = 20,
    kWBRequestDocObject = 21,
    kWBDocObject = 22,
};

// The head every command block carries after its command number: object id,
// then the page word (page index; kWBBoardPage marks a whole board file,
// kWBDocPage a document object). A board's object store keys by the id.
struct WB_COMMAND_HEAD {
    std::uint32_t id = 0;
    std::uint32_t page = 0;
};
inline constexpr std::uint32_t kWBBoardPage = 8193;
inline constexpr std::uint32_t kWBDocPage = 8192;
inline constexpr std::uint32_t kWBBlockHeadSize = 12;
// The whiteboard sessions' frame cap: a longer block never reaches a peer.
inline constexpr std::uint32_t kWBMaxBlock = 16u << 20;
// The largest board file a board opens; a session carries a whole one at
// once, as a late joiner asks for every stored shape together.
inline constexpr std::uint32_t kWBMaxBoardFile = 256u << 20;

// Shape records: what a relay edits in a stored one.
namespace wbrecord {
inline constexpr std::uint32_t kKindText = 8;
inline constexpr std::uint32_t kKindDocPage = 10;
// Colour (kinds 1 to 8) and pen width (kinds 1 to 7).
inline constexpr std::size_t kColourAt = 12;
inline constexpr std::uint32_t kColourLastKind = 8;
inline constexpr std::size_t kPenWidthAt = 16;
inline constexpr std::uint32_t kPenWidthLastKind = 7;
// Pen and marker strokes (kinds 1 and 2): the point count, then the points.
inline constexpr std::size_t kPointCountAt = 36;
inline constexpr std::size_t kPointsAt = 40;
// Text (kind 8): the 92-byte font, the text length, the text bytes; the
// record's length field is kTextLengthBase + the text length.
inline constexpr std::size_t kFontAt = 32;
inline constexpr std::size_t kFontSize = 92;
inline constexpr std::size_t kTextCountAt = 124;
inline constexpr std::size_t kTextAt = 128;
inline constexpr std::uint32_t kTextLengthBase = 120;
inline constexpr std::size_t kLengthAt = 4;

// Where a kind keeps its rectangle (left, top, right, bottom); 0 for kinds
// without one.
constexpr std::size_t RectOffset(std::uint32_t kind)
{
    if (kind >= 1 && kind <= 7)
        return 20;
    if (kind == 8)
        return 16;
    if (kind == 9 || kind == 10)
        return 12;
    return 0;
}

inline std::uint32_t GetLe32(const void* at)
{
    const auto* p = static_cast<const unsigned char*>(at);
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

inline void PutLe32(void* at, std::uint32_t v)
{
    auto* p = static_cast<unsigned char*>(at);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
// A whole block: command, id and page little-endian, then the payload.
inline std::string WriteBlock(std::uint32_t command, std::uint32_t id, std::uint32_t page,
                              const char* payload = nullptr, std::size_t n = 0)
{
    std::string block(kWBBlockHeadSize + n, '\0');
    PutLe32(&block[0], command);
    PutLe32(&block[4], id);
    PutLe32(&block[8], page);
    if (n)
        block.replace(kWBBlockHeadSize, n, payload, n);
    return block;
}

}  // namespace wbrecord
