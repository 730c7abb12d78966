#pragma once
// The board's pictures: an owned cairo image surface (24-bit RGB) in place of
// a bitmap handle, and the conversions the board's records, files and
// clipboard need. No display; any thread, one picture per thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "whiteboard/WBTypes.h"

typedef struct _cairo_surface cairo_surface_t;

class KVWB_API CWBBitmap {
public:
    CWBBitmap() = default;
    // A white picture of that size; empty when a side is below 1 or memory
    // runs out.
    CWBBitmap(int width, int height);
    // Takes over a surface reference.
    explicit CWBBitmap(cairo_surface_t* surface);
    ~CWBBitmap();
    CWBBitmap(CWBBitmap&& other) noexcept;
    CWBBitmap& operator=(CWBBitmap&& other) noexcept;
    CWBBitmap(const CWBBitmap&) = delete;
    CWBBitmap& operator=(const CWBBitmap&) = delete;

    explicit operator bool() const { return m_surface != nullptr; }
    cairo_surface_t* Surface() const { return m_surface; }
    int Width() const;
    int Height() const;
    // 0x00BBGGRR of one pixel; 0 outside.
    WBColor PixelAt(int x, int y) const;
    // A copy of the same size (CopyFrom of the page bitmap).
    CWBBitmap Clone() const;

private:
    cairo_surface_t* m_surface = nullptr;
};

// The BMP file image of a picture: 14-byte file header, 40-byte info header,
// 16 bits per pixel (5-5-5), rows bottom-up. Empty for an empty picture.
KVWB_API std::vector<std::uint8_t> BitmapToDib(const CWBBitmap& bitmap);
// A picture from a BMP file image (any depth the base library's reader
// takes); empty when it does not decode.
KVWB_API CWBBitmap DibToBitmap(const std::uint8_t* image, std::size_t size);
// A picture file (PNG, JPEG, GIF, BMP, ... as gdk-pixbuf reads them); empty
// on failure.
KVWB_API CWBBitmap LoadPictureFile(const std::wstring& path);
// Its pixel size without decoding the whole file; (0, 0) when unreadable.
KVWB_API void GetPictureSize(const std::wstring& path, int& width, int& height);
// The text after the last '.', or the whole name without one.
KVWB_API std::wstring GetFileExtension(const std::wstring& name);
