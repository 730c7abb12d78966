/*
 * Keeps a picture as a cairo RGB24 image surface and converts it to and from DIB bytes, picture
 * files and single pixels. A bitmap owns its surface alone: moving hands it over, Clone makes a
 * second one. A bitmap without a surface stands for failure, so callers test the object before
 * they use it. Code that touches the pixel memory directly flushes the surface first and marks it
 * dirty after writing. A pixel there is a 32-bit word with red in bits 16 to 23, green in 8 to 15
 * and blue in 0 to 7.
 */
#include "whiteboard/WBBitmap.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <utility>

#include "base/PackedBitmap.h"
#include "base/TextConv.h"
#include "whiteboard/EmfFile.h"

// A side below 1 or above kPackedBitmapMaxSide leaves the bitmap empty instead of raising an
// error.
CWBBitmap::CWBBitmap(int width, int height)
{
    if (width < 1 || height < 1 || width > static_cast<int>(kPackedBitmapMaxSide) ||
        height > static_cast<int>(kPackedBitmapMaxSide))
        return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    // On failure cairo returns an error surface, not null, so the status has to be asked, and the
    // surface is still released.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    cairo_t* cr = cairo_create(s);
    // A new image surface starts out zeroed, which is black in RGB24, so the white page has to be
    // painted.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    m_surface = s;
}

// Takes over the caller's reference without adding one; the destructor releases it, so the caller
// must not.
CWBBitmap::CWBBitmap(cairo_surface_t* surface) : m_surface(surface) {}

CWBBitmap::~CWBBitmap()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

CWBBitmap::CWBBitmap(CWBBitmap&& other) noexcept : m_surface(std::exchange(other.m_surface, nullptr)) {}

CWBBitmap& CWBBitmap::operator=(CWBBitmap&& other) noexcept
{
    // Without this test, assigning a bitmap to itself would destroy the surface and then keep the
    // dead pointer.
    if (this != &other) {
        if (m_surface)
            cairo_surface_destroy(m_surface);
        m_surface = std::exchange(other.m_surface, nullptr);
    }
    return *this;
}

int CWBBitmap::Width() const
{
    return m_surface ? cairo_image_surface_get_width(m_surface) : 0;
}

int CWBBitmap::Height() const
{
    return m_surface ? cairo_image_surface_get_height(m_surface) : 0;
}

// Gives 0 for an empty bitmap or a point outside it, which is also the value of a black pixel.
WBColor CWBBitmap::PixelAt(int x, int y) const
{
    if (!m_surface || x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    cairo_surface_flush(m_surface);
    const unsigned char* row = cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
    std::uint32_t px = 0;
    std::memcpy(&px, row + 4 * x, 4);
    const std::uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    // WBColor has red in the low byte, the reverse of cairo's order: the word 0xFF8000 (red FF,
    // green 80, blue 00) comes back as 0x0080FF.
    return r | (g << 8) | (b << 16);
}

CWBBitmap CWBBitmap::Clone() const
{
    CWBBitmap copy(Width(), Height());
    // An empty source asks for 0 x 0, which the constructor refuses, so the copy returns empty
    // before the null surface is used.
    if (!copy)
        return copy;
    cairo_t* cr = cairo_create(copy.Surface());
    cairo_set_source_surface(cr, m_surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return copy;
}

// Copies the pixels into tightly packed R, G, B bytes and lets WriteBmpBlock build the image. An
// empty vector means failure, and SendBackgroundPicture relies on that.
std::vector<std::uint8_t> BitmapToDib(const CWBBitmap& bitmap)
{
    std::vector<std::uint8_t> out;
    if (!bitmap)
        return out;
    const int w = bitmap.Width(), h = bitmap.Height();
    cairo_surface_t* s = bitmap.Surface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = data + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            std::uint32_t px = 0;
            std::memcpy(&px, row + 4 * x, 4);
            // The target has no row padding, while the source steps by its stride: with w = 10,
            // the pixel x = 2, y = 1 starts at byte (10 + 2) * 3 = 36.
            std::uint8_t* d = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            d[0] = static_cast<std::uint8_t>(px >> 16);
            d[1] = static_cast<std::uint8_t>(px >> 8);
            d[2] = static_cast<std::uint8_t>(px);
        }
    }
    if (!WriteBmpBlock(rgb.data(), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 16, out))
        out.clear();
    return out;
}

// The reverse of BitmapToDib. Gives an empty bitmap when the block cannot be read or its size is
// outside the constructor's limits.
CWBBitmap DibToBitmap(const std::uint8_t* image, std::size_t size)
{
    CRgbPixels px;
    if (!image || !ReadBmpBlock(image, size, px))
        return {};
    CWBBitmap bmp(static_cast<int>(px.width), static_cast<int>(px.height));
    if (!bmp)
        return bmp;
    cairo_surface_t* s = bmp.Surface();
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (std::uint32_t y = 0; y < px.height; ++y)
        for (std::uint32_t x = 0; x < px.width; ++x) {
            const std::uint8_t* p = &px.rgb[(static_cast<std::size_t>(y) * px.width + x) * 3];
            const std::uint32_t v = (static_cast<std::uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
            std::memcpy(data + static_cast<std::size_t>(y) * stride + 4 * x, &v, 4);
        }
    // Tells cairo that the pixels changed outside its own drawing calls, so that it drops anything
    // it cached of them.
    cairo_surface_mark_dirty(s);
    return bmp;
}

// Decodes through gdk-pixbuf and copies into a new surface; a file that cannot be decoded or is
// too large gives an empty bitmap.
CWBBitmap LoadPictureFile(const std::wstring& path)
{
    GError* err = nullptr;
    GdkPixbuf* pb = gdk_pixbuf_new_from_file(WCS2FSPath(path).c_str(), &err);
    if (!pb) {
        if (err)
            g_error_free(err);
        return {};
    }
    const int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
    CWBBitmap bmp(w, h);
    if (bmp) {
        const int channels = gdk_pixbuf_get_n_channels(pb);
        const int srcStride = gdk_pixbuf_get_rowstride(pb);
        const guchar* src = gdk_pixbuf_read_pixels(pb);
        const bool alpha = gdk_pixbuf_get_has_alpha(pb);
        cairo_surface_t* s = bmp.Surface();
        cairo_surface_flush(s);
        unsigned char* dst = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows step by the pixbuf's own stride, which may include padding, and pixels by 3
                // or 4 bytes depending on alpha.
                const guchar* p = src + static_cast<std::size_t>(y) * srcStride + x * channels;
                unsigned r = p[0], g = p[1], b = p[2];
                if (alpha) {
                    // Pictures land on white, as the board's page is.
                    const unsigned a = p[3];
                    // Alpha 255 keeps the colour and alpha 0 gives 255; black at alpha 128 becomes
                    // 255 * 127 / 255 = 127.
                    r = (r * a + 255 * (255 - a)) / 255;
                    g = (g * a + 255 * (255 - a)) / 255;
                    b = (b * a + 255 * (255 - a)) / 255;
                }
                const std::uint32_t v = (r << 16) | (g << 8) | b;
                std::memcpy(dst + static_cast<std::size_t>(y) * stride + 4 * x, &v, 4);
            }
        cairo_surface_mark_dirty(s);
    }
    // Reached also when the bitmap was refused, so the pixbuf is released either way.
    g_object_unref(pb);
    return bmp;
}

// Tries the metafile first, then asks gdk-pixbuf for the size without loading the picture. Both
// sizes are 0 when neither knows the file.
void GetPictureSize(const std::wstring& path, int& width, int& height)
{
    width = height = 0;
    // A metafile measures its frame at its own resolution.
    if (GetEmfFrameSize(path, width, height))
        return;
    if (!gdk_pixbuf_get_file_info(WCS2FSPath(path).c_str(), &width, &height))
        width = height = 0;
}

// Returns what follows the last dot, case kept: "a.old.PNG" gives "PNG". A name without a dot
// comes back whole, one ending in a dot gives an empty string.
std::wstring GetFileExtension(const std::wstring& name)
{
    const auto dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(dot + 1);
}
