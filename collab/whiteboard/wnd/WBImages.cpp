/*
 * Cuts the icon strips into squares, turns compiled-in RGB arrays into cursors and pictures, and
 * copies pixels between wxImage and cairo surfaces. The icon lists sit in one static object;
 * CWBImages instances carry no data and only move its holder count, so the lists are filled when
 * the count leaves zero and emptied when it returns there. The cursor, picture and conversion
 * functions don't touch that state and work with no holder alive.
 */
#include "WBImages.h"

#include <cairo.h>

#include <wx/filefn.h>

#include <cstring>
#include <vector>

#include "WBArt.h"
#include "base/Paths.h"

namespace {

struct Shared {
    int holders = 0;
    std::vector<wxImage> icons16;
    std::vector<wxImage> icons28;
};

Shared& TheShared()
{
    static Shared shared;
    return shared;
}

// Appends the squares of one strip to the list. Only whole squares are taken: a strip 40 wide cut
// by 16 gives pieces at 0 and 16 and drops the last 8 columns. A file that is missing or won't
// load leaves the list as it was.
void Cut(const wchar_t* file, int size, std::vector<wxImage>& out)
{
    const wxString path = GetAplicationPath() + L"Languages/" + file;
    wxImage strip;
    if (!wxFileExists(path) || !strip.LoadFile(path, wxBITMAP_TYPE_BMP) || !strip.IsOk())
        return;
    // Set before cutting, since GetSubImage hands the mask colour on to each piece.
    strip.SetMaskColour(255, 0, 255);
    for (int x = 0; x + size <= strip.GetWidth(); x += size)
        out.push_back(strip.GetSubImage(wxRect(x, 0, size, std::min(size, strip.GetHeight()))));
}

// Returns a reference, so the empty image is static. A reference into a list stays good only until
// the last holder clears it.
const wxImage& At(const std::vector<wxImage>& list, int index)
{
    static const wxImage none;
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : none;
}

wxImage FromRgb(const unsigned char* rgb, int w, int h)
{
    // The block must come from malloc, because wxImage releases the data it takes over with free.
    auto* data = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(w * h * 3)));
    std::memcpy(data, rgb, static_cast<std::size_t>(w * h * 3));
    return wxImage(w, h, data);  // takes the block
}

}  // namespace

CWBImages::CWBImages()
{
    Shared& s = TheShared();
    // Loading is tried only by the first holder. If a file was missing then, later windows see the
    // empty list too, until the count has dropped to zero and risen again.
    if (s.holders++ == 0) {
        Cut(L"qov_wb_16x16.bmp", 16, s.icons16);
        Cut(L"qov_wb_28x28.bmp", 28, s.icons28);
    }
}

CWBImages::~CWBImages()
{
    Shared& s = TheShared();
    if (--s.holders == 0) {
        s.icons16.clear();
        s.icons28.clear();
    }
}

const wxImage& CWBImages::Icon16(int index) const
{
    return At(TheShared().icons16, index);
}

const wxImage& CWBImages::Icon28(int index) const
{
    return At(TheShared().icons28, index);
}

int CWBImages::Holders()
{
    return TheShared().holders;
}

int CWBImages::Count16()
{
    return static_cast<int>(TheShared().icons16.size());
}

int CWBImages::Count28()
{
    return static_cast<int>(TheShared().icons28.size());
}

wxImage LoadColorButtonPicture()
{
    const wxString path = GetAplicationPath() + L"Languages/qov_wb_color.bmp";
    wxImage image;
    if (!wxFileExists(path) || !image.LoadFile(path, wxBITMAP_TYPE_BMP))
        return wxImage();
    return image;
}

// An id outside the cases gets the 9012 picture with its hot spot at 15, 15. The hot spot for 9003
// is the bottom left pixel of the 32 by 32 picture.
wxCursor WBCursor(int id)
{
    const unsigned char* rgb = kWBCursor9012;
    int hx = 15, hy = 15;
    switch (id) {
    case 9001:
        rgb = kWBCursor9001;
        hx = hy = 0;
        break;
    case 9003:
        rgb = kWBCursor9003;
        hx = 0;
        hy = 31;
        break;
    case 9005:
        rgb = kWBCursor9005;
        hx = 4;
        hy = 27;
        break;
    case 9009:
        rgb = kWBCursor9009;
        break;
    default:
        break;
    }
    wxImage image = FromRgb(rgb, 32, 32);
    image.SetMaskColour(255, 0, 255);
    // The wxCursor constructor reads the hot spot from these options, so they are set before it
    // runs.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, hx);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, hy);
    return wxCursor(image);
}

// The sizes must match the arrays, as FromRgb copies width * height * 3 bytes: 1728 for 9010.
wxImage WBPicture(int id)
{
    switch (id) {
    case 9010:
        return FromRgb(kWBBitmap9010, 24, 24);
    case 9023:
        return FromRgb(kWBBitmap9023, 235, 147);
    case 9024:
        return FromRgb(kWBBitmap9024, 16, 16);
    case 9025:
        return FromRgb(kWBBitmap9025, 16, 16);
    case 9026:
        return FromRgb(kWBBitmap9026, 16, 16);
    case 9027:
        return FromRgb(kWBBitmap9027, 16, 16);
    default:
        return wxImage();
    }
}

// Each pixel becomes one 32-bit word with the top byte full: RGB 255, 0, 128 is stored as
// 0xFFFF0080. A mask colour is copied like any other colour.
CWBBitmap ImageToBitmap(const wxImage& image)
{
    if (!image.IsOk())
        return {};
    CWBBitmap b(image.GetWidth(), image.GetHeight());
    if (!b)
        return b;
    cairo_surface_t* s = b.Surface();
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    // Cairo rows may be padded, so each row is found by the stride, while the wx source is packed
    // and src just runs on.
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* src = image.GetData();
    for (int y = 0; y < image.GetHeight(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < image.GetWidth(); ++x, src += 3)
            row[x] = 0xFF000000u | (std::uint32_t(src[0]) << 16) | (std::uint32_t(src[1]) << 8) | src[2];
    }
    // Tells cairo that the pixels were changed behind its back; it pairs with the flush above.
    cairo_surface_mark_dirty(s);
    return b;
}

wxImage BitmapToImage(const CWBBitmap& bitmap)
{
    if (!bitmap)
        return wxImage();
    const int w = bitmap.Width(), h = bitmap.Height();
    // The false skips clearing the new image, as the loop writes every byte of it.
    wxImage image(w, h, false);
    cairo_surface_t* s = bitmap.Surface();
    cairo_surface_flush(s);
    const unsigned char* src = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    unsigned char* dst = image.GetData();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            *dst++ = static_cast<unsigned char>(row[x] >> 16);
            *dst++ = static_cast<unsigned char>(row[x] >> 8);
            *dst++ = static_cast<unsigned char>(row[x]);
        }
    }
    return image;
}

CWBBitmap WBPointerBitmap()
{
    return ImageToBitmap(WBPicture(9010));
}
