#pragma once
// The plain types of the whiteboard: rectangles, points, colours and fonts as
// the board's records and command blocks carry them, the shape kinds and the
// command numbers. All of it is laid out field by field, little-endian, on a
// file or the wire (see WBBytes.h); nothing here is copied as a struct.
#include <array>
#include <cstdint>
#include <utility>

#include "interfaces/WBBlock.h"

#define KVWB_API __attribute__((visibility("default")))

// 0x00BBGGRR, as the records carry it.
using WBColor = std::uint32_t;

// Sums of coordinates from peers wrap instead of overflowing.
inline std::int32_t WrapAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline std::int32_t WrapSub(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

struct WBPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const WBPoint&) const = default;
};

struct WBRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool operator==(const WBRect&) const = default;

    std::int32_t Width() const { return WrapSub(right, left); }
    std::int32_t Height() const { return WrapSub(bottom, top); }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Right and bottom edges excluded.
    bool Contains(WBPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    WBRect Normalized() const
    {
        WBRect r = *this;
        if (r.left > r.right)
            std::swap(r.left, r.right);
        if (r.top > r.bottom)
            std::swap(r.top, r.bottom);
        return r;
    }
};

// The font record of text shapes: 92 bytes on the wire (five i32, eight u8,
// 32 UTF-16 units of face name). A negative height is the character height
// in pixels, a positive one the cell height.
struct WBLogFont {
    std::int32_t height = -13;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 400;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 1;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::array<char16_t, 32> faceName{u'T', u'a', u'h', u'o', u'm', u'a'};
    bool operator==(const WBLogFont&) const = default;
};
inline constexpr std::uint32_t kLogFontSize = 92;

enum ShapeKind : std::int32_t {
    kShapeNone = -1,
    kShapePen = 1,
    kShapeMarker = 2,
    kShapeLine = 3,
    kShapeRect = 4,
    kShapeFilledRect = 5,
    kShapeEllipse = 6,
    kShapeFilledEllipse = 7,
    kShapeText = 8,
    kShapePicture = 9,
    kShapeDocPage = 10,
};
