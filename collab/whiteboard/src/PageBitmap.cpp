#include "whiteboard/PageBitmap.h"

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <vector>

void SetSourceColor(cairo_t* cr, WBColor c)
{
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

int TBTransparentBlt(cairo_t* target, int x, int y, int width, int height, cairo_surface_t* source, int sourceX,
                     int sourceY, int sourceWidth, int sourceHeight, WBColor transparent)
{
    if (!target || !source || width < 1 || height < 1 || sourceWidth < 1 || sourceHeight < 1 ||
        cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE)
        return 1;
    cairo_surface_flush(source);
    const int srcW = cairo_image_surface_get_width(source), srcH = cairo_image_surface_get_height(source);
    const int srcStride = cairo_image_surface_get_stride(source);
    const unsigned char* src = cairo_image_surface_get_data(source);
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS || !src) {
        cairo_surface_destroy(mask);
        return 1;
    }
    unsigned char* dst = cairo_image_surface_get_data(mask);
    const int dstStride = cairo_image_surface_get_stride(mask);
    const std::uint32_t key = ((transparent & 0xFF) << 16) | (transparent & 0xFF00) | ((transparent >> 16) & 0xFF);
    for (int dy = 0; dy < height; ++dy) {
        // Nearest source pixel; a plain copy when the sizes agree.
        const int sy = sourceY + static_cast<int>(static_cast<long long>(dy) * sourceHeight / height);
        for (int dx = 0; dx < width; ++dx) {
            const int sx = sourceX + static_cast<int>(static_cast<long long>(dx) * sourceWidth / width);
            std::uint32_t px = 0;
            if (sx >= 0 && sy >= 0 && sx < srcW && sy < srcH)
                std::memcpy(&px, src + static_cast<std::size_t>(sy) * srcStride + 4 * sx, 4);
            px &= 0xFFFFFF;
            const std::uint32_t out = px == key ? 0u : (0xFF000000u | px);
            std::memcpy(dst + static_cast<std::size_t>(dy) * dstStride + 4 * dx, &out, 4);
        }
    }
    cairo_surface_mark_dirty(mask);
    cairo_save(target);
    cairo_set_source_surface(target, mask, x, y);
    cairo_rectangle(target, x, y, width, height);
    cairo_fill(target);
    cairo_restore(target);
    cairo_surface_destroy(mask);
    return 1;
}

bool CPageBitmap::Create(int width, int height)
{
    if (width > 0 && height > 0) {
        m_width = width;
        m_height = height;
    }
    m_bitmap = CWBBitmap(m_width, m_height);
    return static_cast<bool>(m_bitmap);
}

bool CPageBitmap::Fill(int x, int y, int cx, int cy, WBColor color)
{
    if (!m_bitmap)
        return false;
    if (x == 0 && y == 0 && cx == 0 && cy == 0) {
        cx = m_width;
        cy = m_height;
    }
    cairo_t* cr = cairo_create(m_bitmap.Surface());
    SetSourceColor(cr, color);
    cairo_rectangle(cr, x, y, cx, cy);
    cairo_fill(cr);
    cairo_destroy(cr);
    return true;
}

bool CPageBitmap::Paste(const CWBBitmap& picture, bool stretch, int x, int y)
{
    if (!m_bitmap || !picture)
        return false;
    cairo_t* cr = cairo_create(m_bitmap.Surface());
    if (stretch) {
        cairo_scale(cr, static_cast<double>(m_width) / picture.Width(),
                    static_cast<double>(m_height) / picture.Height());
        cairo_set_source_surface(cr, picture.Surface(), 0, 0);
    } else {
        cairo_set_source_surface(cr, picture.Surface(), x, y);
    }
    cairo_paint(cr);
    cairo_destroy(cr);
    return true;
}

void CPageBitmap::BlitTo(cairo_t* target, int x, int y, int sx, int sy, int cx, int cy) const
{
    if (!target || !m_bitmap)
        return;
    cairo_save(target);
    cairo_set_source_surface(target, m_bitmap.Surface(), x - sx, y - sy);
    cairo_rectangle(target, x, y, cx, cy);
    cairo_set_operator(target, CAIRO_OPERATOR_SOURCE);
    cairo_fill(target);
    cairo_restore(target);
}

void CPageBitmap::DrawTransparent(cairo_t* target, const CWBBitmap& picture, int x, int y) const
{
    if (picture)
        TBTransparentBlt(target, x, y, picture.Width(), picture.Height(), picture.Surface(), 0, 0, picture.Width(),
                         picture.Height(), 0xFFFFFF);
}
