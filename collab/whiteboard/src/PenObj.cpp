#include <cairo.h>

#include "ShapeObj.h"
#include "WBBytes.h"
#include "whiteboard/PageBitmap.h"

namespace {
void StrokeWith(cairo_t* cr, WBColor color, int width)
{
    SetSourceColor(cr, color);
    cairo_set_line_width(cr, width < 1 ? 1 : width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}
}  // namespace

void CPenObj::Draw(cairo_t* cr)
{
    if (!cr || points.empty())
        return;
    cairo_save(cr);
    StrokeWith(cr, color, penWidth);
    cairo_move_to(cr, points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cr, points[i].x, points[i].y);
    if (points.size() == 1)
        cairo_line_to(cr, points.front().x, points.front().y);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void CPenObj::Move(int dx, int dy)
{
    CShapeObj::Move(dx, dy);
    for (WBPoint& p : points) {
        p.x = WrapAdd(p.x, dx);
        p.y = WrapAdd(p.y, dy);
    }
}

bool CPenObj::Serialize(std::vector<std::uint8_t>& out)
{
    CWBWriter w;
    const std::size_t at = BeginRecord(w);
    w.U32(color);
    w.I32(penWidth);
    w.Rect(rect);
    w.U32(static_cast<std::uint32_t>(points.size()));
    for (const WBPoint& p : points) {
        w.I32(p.x);
        w.I32(p.y);
    }
    EndRecord(w, at);
    out = std::move(w.Data());
    return true;
}

std::size_t CPenObj::Load(const std::uint8_t* body, std::size_t length)
{
    CWBReader r(body, length);
    const std::uint32_t newId = r.U32();
    const WBColor c = r.U32();
    const std::int32_t width = r.I32();
    const WBRect rc = r.Rect();
    const std::uint64_t n = r.U32();
    if (!r.Ok() || 32 + 8 * n > length)
        return 0;
    std::vector<WBPoint> pts;
    pts.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i) {
        WBPoint p;
        p.x = r.I32();
        p.y = r.I32();
        pts.push_back(p);
    }
    id = newId;
    color = c;
    penWidth = width;
    rect = rc;
    points = std::move(pts);
    return static_cast<std::size_t>(32 + 8 * n);
}
