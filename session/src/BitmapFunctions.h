#pragma once
// The session's picture and screen functions on the window layer's bitmaps:
// a bitmap to a BMP block and back, a chat picture to and from its text,
// pictures saved as BMP files, the screen read back. The block formats are
// the base library's (base/PackedBitmap.h) and ChatPicture.h's.
//
// Bitmaps keep their pixels without a display; only the screen functions
// need one. User-interface thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Gdi.h"
#include "ui/WinTypes.h"

class wxWindow;

// A BMP block of the bitmap at 16 bits per pixel (no colour table, bits at
// 54); its total size, or 0 with block empty for a null or empty bitmap.
std::uint32_t BitmapToBmpBlock(const CBitmap* bitmap, std::vector<std::uint8_t>& block);
// BitmapToBmpBlock, then packed: a compressed picture block; its size
// (packed length + 4), 0 when either step fails.
std::uint32_t ZipBitmap(const CBitmap* bitmap, std::vector<std::uint8_t>& block);
// The bitmap of a BMP block; null for a null block or one whose header,
// colour table or rows do not fit it.
std::unique_ptr<CBitmap> DIBToBitmap(const std::uint8_t* block, std::size_t size);
// Writes the bitmap as a BMP file at 16 or 24 bits per pixel, 0 meaning the
// display's (24 for any display of more than 8 bits). False for another bit
// count, a null bitmap, or a file that cannot be written whole.
bool SaveBitmapToFile(const CBitmap* bitmap, const std::wstring& path, int bitsPerPixel);

// A chat picture's text of a bitmap (empty when it cannot be made), and the
// bitmap of a chat picture's text (null, with one trace line, when it does
// not decode).
std::string EncodeChatPicture(const CBitmap* bitmap);
std::unique_ptr<CBitmap> DecodeChatPictureBitmap(std::string_view text);

// The desktop's pixels at (x, y), width x height (the whole desktop's size
// when either is 0); null when nothing can be read.
std::unique_ptr<CBitmap> CaptureScreenArea(int x, int y, int width, int height);
// (0, 0, width, height) of the primary screen.
CRect GetPrimaryScreenRect();

// Sets the text of the window's child of that id, when there is one.
void SetItemTextIfExists(wxWindow* window, UINT id, const std::wstring& text);
