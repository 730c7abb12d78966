#include "ShapeObj.h"

#include <cairo.h>

#include "WBBytes.h"
#include "base/Ssrc.h"

CShapeObj::CShapeObj() : id(GenerateSSRC()) {}

void CShapeObj::Move(int dx, int dy)
{
    rect.left = WrapAdd(rect.left, dx);
    rect.right = WrapAdd(rect.right, dx);
    rect.top = WrapAdd(rect.top, dy);
    rect.bottom = WrapAdd(rect.bottom, dy);
    if (!canvas)
        return;
    // Part of the shape stays on the screen area, so it can be taken back.
    const WBRect d = canvas->DesktopRect();
    if (d.right < rect.left)
        rect.left = WrapSub(d.right, 10);
    if (d.bottom < rect.top)
        rect.top = WrapSub(d.bottom, 10);
    if (rect.right < d.left)
        rect.right = WrapAdd(d.left, 10);
    if (rect.bottom < d.top)
        rect.bottom = WrapAdd(d.top, 10);
}

bool CShapeObj::MakeTracker(CRectTracker& tracker) const
{
    const WBRect r = rect.Normalized();
    if (!selected || r.IsEmpty())
        return false;
    const WBPoint off = canvas ? canvas->ScrollOffset() : WBPoint{};
    tracker.m_rect = {WrapSub(r.left, off.x), WrapSub(r.top, off.y), WrapSub(r.right, off.x), WrapSub(r.bottom, off.y)};
    const bool resizable = kind >= kShapeLine && kind <= kShapeFilledEllipse;
    tracker.m_style = resizable ? (CRectTracker::dottedLine | CRectTracker::resizeOutside) : CRectTracker::dottedLine;
    return true;
}

bool CShapeObj::CanTrackAt(WBPoint client) const
{
    CRectTracker t;
    if (!MakeTracker(t))
        return false;
    const int hit = t.HitTest(client);
    if (hit == CRectTracker::hitNothing)
        return false;
    return t.HasHandles() || hit == CRectTracker::hitMiddle;
}

void CShapeObj::DrawTracker(cairo_t* cr) const
{
    CRectTracker t;
    if (!cr || !MakeTracker(t))
        return;
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    const double dash[] = {1, 1};
    cairo_set_dash(cr, dash, 2, 0);
    const WBRect& r = t.m_rect;
    cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    if (t.HasHandles())
        for (int h = CRectTracker::hitTopLeft; h <= CRectTracker::hitLeft; ++h) {
            const WBRect hr = t.HandleRect(h);
            cairo_rectangle(cr, hr.left, hr.top, hr.Width(), hr.Height());
            cairo_fill(cr);
        }
    cairo_restore(cr);
}

std::size_t CShapeObj::BeginRecord(CWBWriter& w) const
{
    w.U32(static_cast<std::uint32_t>(kind));
    const std::size_t at = w.Size();
    w.U32(0);
    w.U32(id);
    return at;
}

void CShapeObj::EndRecord(CWBWriter& w, std::size_t lengthAt)
{
    w.PatchU32(lengthAt, static_cast<std::uint32_t>(w.Size() - lengthAt - 4));
}

std::unique_ptr<CShapeObj> MakeShape(std::int32_t kind)
{
    std::unique_ptr<CShapeObj> s;
    if (kind == kShapePen || kind == kShapeMarker)
        s = std::make_unique<CPenObj>();
    else if (kind >= kShapeLine && kind <= kShapeFilledEllipse)
        s = std::make_unique<CLineObj>();
    else if (kind == kShapeText)
        s = std::make_unique<CTextObj>();
    else if (kind == kShapePicture)
        s = std::make_unique<CBitmapObj>();
    else if (kind == kShapeDocPage)
        s = std::make_unique<CDocImageObj>();
    if (s)
        s->kind = kind;
    return s;
}
