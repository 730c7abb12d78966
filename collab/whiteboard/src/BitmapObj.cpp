/*
 * Paints a picture shape and carries it in and out of its record. Serialize turns the bitmap into
 * a DIB and packs it; Load undoes both steps and refills the rectangle and bitmap that Draw uses.
 */
#include <cairo.h>

#include "ShapeObj.h"
#include "WBBytes.h"
#include "WBPacking.h"

void CBitmapObj::Draw(cairo_t* cr)
{
    const WBRect r = rect.Normalized();
    if (!cr || !bitmap || r.IsEmpty())
        return;
    cairo_save(cr);
    cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    if (r.Width() == bitmap.Width() && r.Height() == bitmap.Height()) {
        cairo_set_source_surface(cr, bitmap.Surface(), r.left, r.top);
        cairo_fill(cr);
    } else {
        // Clipped before the scaling, while the path is still in page units; a bitmap 100 wide in
        // a rectangle 200 wide then gets factor 2.
        cairo_clip(cr);
        cairo_translate(cr, r.left, r.top);
        cairo_scale(cr, static_cast<double>(r.Width()) / bitmap.Width(),
                    static_cast<double>(r.Height()) / bitmap.Height());
        cairo_set_source_surface(cr, bitmap.Surface(), 0, 0);
        cairo_paint(cr);
    }
    cairo_restore(cr);
}

bool CBitmapObj::Serialize(std::vector<std::uint8_t>& out)
{
    const std::vector<std::uint8_t> image = BitmapToDib(bitmap);
    std::vector<std::uint8_t> packed;
    if (image.empty() || !PackBytes(image.data(), image.size(), packed))
        return false;
    CWBWriter w;
    const std::size_t at = BeginRecord(w);
    w.Rect(rect);
    w.U32(static_cast<std::uint32_t>(image.size()));
    w.U32(static_cast<std::uint32_t>(packed.size()));
    w.Bytes(packed.data(), packed.size());
    EndRecord(w, at);
    out = std::move(w.Data());
    return true;
}

std::size_t CBitmapObj::Load(const std::uint8_t* body, std::size_t length)
{
    CWBReader r(body, length);
    const std::uint32_t newId = r.U32();
    const WBRect rc = r.Rect();
    const std::uint32_t raw = r.U32();
    // 64 bits wide so that 28 + p cannot wrap: 0xFFFFFFFF gives 4294967323, not 27. The 28 bytes
    // are id, rectangle and both sizes.
    const std::uint64_t p = r.U32();
    if (!r.Ok() || 28 + p > length)
        return 0;
    const std::uint8_t* packed = r.Take(static_cast<std::size_t>(p));
    id = newId;
    rect = rc;
    std::vector<std::uint8_t> image;
    // A picture that does not unpack leaves an empty bitmap, which Draw skips; the record still
    // counts as read in full.
    bitmap = UnpackBytes(packed, static_cast<std::size_t>(p), raw, image) ? DibToBitmap(image.data(), image.size())
                                                                          : CWBBitmap();
    if (!bitmap)
        LogPictureRefused("picture shape", id);
    return static_cast<std::size_t>(28 + p);
}
