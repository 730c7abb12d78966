/*
 * Converts window-layer bitmaps to byte blocks, files and chat text and back, and reads the screen
 * into a bitmap. Outgoing conversions fetch the raw RGB pointer and size through one shared check,
 * then hand them to an encoder; incoming ones decode into a pixel record that is copied into a new
 * image. Nothing is kept between calls.
 */
#include "BitmapFunctions.h"

#include <cstdio>
#include <cstring>

#include <wx/display.h>
#include <wx/gdicmn.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "ChatPicture.h"
#include "base/PackedBitmap.h"
#include "base/TextConv.h"
#include "ui/ControlTable.h"
#include "ui/Screenshot.h"

namespace {

// The copy length comes from the pixel record, so rgb may hold no more than width x height x 3
// bytes, which is what wxImage allocates: 12 for a 2 x 2 picture. The false argument skips
// clearing memory that is about to be overwritten.
std::unique_ptr<CBitmap> FromPixels(CRgbPixels& pixels)
{
    wxImage image(static_cast<int>(pixels.width), static_cast<int>(pixels.height), false);
    if (!image.IsOk())
        return nullptr;
    std::memcpy(image.GetData(), pixels.rgb.data(), pixels.rgb.size());
    return std::make_unique<CBitmap>(std::move(image));
}

// The pointer handed out belongs to the bitmap's image, so it may be used only while that bitmap
// lives. The outputs are set only once the bitmap has passed the check.
bool Pixels(const CBitmap* bitmap, const unsigned char*& rgb, std::uint32_t& w, std::uint32_t& h)
{
    if (!bitmap || !bitmap->IsOk() || bitmap->Width() <= 0 || bitmap->Height() <= 0)
        return false;
    rgb = bitmap->Image().GetData();
    w = static_cast<std::uint32_t>(bitmap->Width());
    h = static_cast<std::uint32_t>(bitmap->Height());
    return rgb != nullptr;
}

}  // namespace

std::uint32_t BitmapToBmpBlock(const CBitmap* bitmap, std::vector<std::uint8_t>& block)
{
    block.clear();
    const unsigned char* rgb = nullptr;
    std::uint32_t w = 0, h = 0;
    if (!Pixels(bitmap, rgb, w, h) || !WriteBmpBlock(rgb, w, h, 16, block))
        return 0;
    return static_cast<std::uint32_t>(block.size());
}

std::uint32_t ZipBitmap(const CBitmap* bitmap, std::vector<std::uint8_t>& block)
{
    std::vector<std::uint8_t> bmp;
    block.clear();
    if (BitmapToBmpBlock(bitmap, bmp) == 0)
        return 0;
    return ZipBmpBlock(bmp, block);
}

std::unique_ptr<CBitmap> DIBToBitmap(const std::uint8_t* block, std::size_t size)
{
    CRgbPixels pixels;
    if (!ReadBmpBlock(block, size, pixels))
        return nullptr;
    return FromPixels(pixels);
}

bool SaveBitmapToFile(const CBitmap* bitmap, const std::wstring& path, int bitsPerPixel)
{
    if (bitsPerPixel == 0)
        bitsPerPixel = 24;
    const unsigned char* rgb = nullptr;
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint8_t> block;
    // The depth is checked and the whole block built in memory before the file is opened, so a
    // refused depth or bitmap leaves an existing file of that name untouched.
    if ((bitsPerPixel != 16 && bitsPerPixel != 24) || !Pixels(bitmap, rgb, w, h) ||
        !WriteBmpBlock(rgb, w, h, bitsPerPixel, block))
        return false;
    std::FILE* f = std::fopen(WCS2FSPath(path).c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(block.data(), 1, block.size(), f) == block.size();
    // fclose runs whatever fwrite returned, so the handle is released; its result counts too,
    // because buffered bytes may fail only when they are flushed.
    return std::fclose(f) == 0 && written;
}

std::string EncodeChatPicture(const CBitmap* bitmap)
{
    const unsigned char* rgb = nullptr;
    std::uint32_t w = 0, h = 0;
    if (!Pixels(bitmap, rgb, w, h))
        return {};
    return EncodeChatPicture(rgb, w, h);
}

std::unique_ptr<CBitmap> DecodeChatPictureBitmap(std::string_view text)
{
    CRgbPixels pixels;
    if (!DecodeChatPicture(text, pixels))
        return nullptr;
    return FromPixels(pixels);
}

std::unique_ptr<CBitmap> CaptureScreenArea(int x, int y, int width, int height)
{
    // One side of zero or less replaces both: a request of 300 x 0 takes the desktop's full size,
    // still starting at (x, y).
    if (width <= 0 || height <= 0) {
        const wxSize desktop = wxGetDisplaySize();
        width = desktop.x;
        height = desktop.y;
    }
    wxImage shot = GrabScreen(CRect(x, y, x + width, y + height));
    if (!shot.IsOk())
        return nullptr;
    return std::make_unique<CBitmap>(std::move(shot));
}

CRect GetPrimaryScreenRect()
{
    const wxRect r = wxDisplay(0u).GetGeometry();
    return CRect(0, 0, r.width, r.height);
}

void SetItemTextIfExists(wxWindow* window, UINT id, const std::wstring& text)
{
    wxWindow* item = window ? GetDlgItem(window, id) : nullptr;
    if (!item)
        return;
    // ChangeValue sets the text without sending a text event, so handlers that react to typing do
    // not run.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(item))
        edit->ChangeValue(text);
    else
        item->SetLabel(text);
}
