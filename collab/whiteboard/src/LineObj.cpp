#include <cairo.h>

#include <cmath>

#include "ShapeObj.h"
#include "WBBytes.h"
#include "whiteboard/PageBitmap.h"

void CLineObj::Draw(cairo_t* cr)
{
    if (!cr)
        return;
    cairo_save(cr);
    SetSourceColor(cr, color);
    const double w = penWidth < 1 ? 1 : penWidth;
    cairo_set_line_width(cr, w);
    if (kind == kShapeLine) {
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, rect.left, rect.top);
        cairo_line_to(cr, rect.right, rect.bottom);
        cairo_stroke(cr);
        cairo_restore(cr);
        return;
    }
    // The outline lies inside the rectangle, as the figures of the page
    // always have.
    const WBRect r = rect.Normalized();
    const double x = r.left + w / 2, y = r.top + w / 2;
    const double cw = std::max(0.0, r.Width() - w), ch = std::max(0.0, r.Height() - w);
    if (kind == kShapeRect || kind == kShapeFilledRect) {
        cairo_rectangle(cr, x, y, cw, ch);
    } else if (cw > 0 && ch > 0) {
        cairo_save(cr);
        cairo_translate(cr, x + cw / 2, y + ch / 2);
        cairo_scale(cr, cw / 2, ch / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    }
    if (kind == kShapeFilledRect || kind == kShapeFilledEllipse)
        cairo_fill_preserve(cr);
    cairo_stroke(cr);
    cairo_restore(cr);
}

bool CLineObj::Serialize(std::vector<std::uint8_t>& out)
{
    CWBWriter w;
    const std::size_t at = BeginRecord(w);
    w.U32(color);
    w.I32(penWidth);
    w.Rect(rect);
    EndRecord(w, at);
    out = std::move(w.Data());
    return true;
}

std::size_t CLineObj::Load(const std::uint8_t* body, std::size_t length)
{
    CWBReader r(body, length);
    const std::uint32_t newId = r.U32();
    const WBColor c = r.U32();
    const std::int32_t width = r.I32();
    const WBRect rc = r.Rect();
    if (!r.Ok())
        return 0;
    id = newId;
    color = c;
    penWidth = width;
    rect = rc;
    return 28;
}
