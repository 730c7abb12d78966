#include "whiteboard/RectTracker.h"

WBRect CRectTracker::HandleRect(int hit) const
{
    const WBRect r = m_rect.Normalized();
    const int s = m_nHandleSize;
    // Outside handles sit just beyond each edge, inside ones just within.
    const int out = (m_style & resizeOutside) ? s : 0;
    // Wrapping sums: rectangles of received shapes can lie anywhere.
    const int x0 = WrapSub(r.left, out), x1 = WrapSub(WrapAdd(r.right, out), s);
    const int y0 = WrapSub(r.top, out), y1 = WrapSub(WrapAdd(r.bottom, out), s);
    const int xm = static_cast<int>((static_cast<std::int64_t>(r.left) + r.right - s) / 2);
    const int ym = static_cast<int>((static_cast<std::int64_t>(r.top) + r.bottom - s) / 2);
    int x = 0, y = 0;
    switch (hit) {
    case hitTopLeft:
        x = x0;
        y = y0;
        break;
    case hitTopRight:
        x = x1;
        y = y0;
        break;
    case hitBottomRight:
        x = x1;
        y = y1;
        break;
    case hitBottomLeft:
        x = x0;
        y = y1;
        break;
    case hitTop:
        x = xm;
        y = y0;
        break;
    case hitRight:
        x = x1;
        y = ym;
        break;
    case hitBottom:
        x = xm;
        y = y1;
        break;
    case hitLeft:
        x = x0;
        y = ym;
        break;
    default:
        return {};
    }
    return {x, y, WrapAdd(x, s), WrapAdd(y, s)};
}

int CRectTracker::HitTest(WBPoint p) const
{
    if (HasHandles())
        for (int h = hitTopLeft; h <= hitLeft; ++h)
            if (HandleRect(h).Contains(p))
                return h;
    return m_rect.Normalized().Contains(p) ? hitMiddle : hitNothing;
}

bool CRectTracker::Press(WBPoint p, bool allowResize)
{
    int hit = HitTest(p);
    if (hit != hitMiddle && !allowResize)
        hit = hitNothing;
    m_hitStart = hit;
    if (hit == hitNothing)
        return false;
    m_rect = m_rect.Normalized();
    m_start = m_rect;
    m_pressAt = p;
    return true;
}

void CRectTracker::BeginRubberBand(WBPoint p)
{
    m_rect = m_start = {p.x, p.y, p.x, p.y};
    m_pressAt = p;
    m_hitStart = hitBottomRight;
}

WBRect CRectTracker::Drag(WBPoint p)
{
    if (m_hitStart == hitNothing)
        return m_rect;
    const int dx = p.x - m_pressAt.x, dy = p.y - m_pressAt.y;
    WBRect r = m_start;
    switch (m_hitStart) {
    case hitMiddle:
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
        break;
    case hitTopLeft:
        r.left += dx;
        r.top += dy;
        break;
    case hitTopRight:
        r.right += dx;
        r.top += dy;
        break;
    case hitBottomRight:
        r.right += dx;
        r.bottom += dy;
        break;
    case hitBottomLeft:
        r.left += dx;
        r.bottom += dy;
        break;
    case hitTop:
        r.top += dy;
        break;
    case hitRight:
        r.right += dx;
        break;
    case hitBottom:
        r.bottom += dy;
        break;
    case hitLeft:
        r.left += dx;
        break;
    default:
        break;
    }
    m_rect = r;
    return r;
}

bool CRectTracker::Release(WBPoint p, WBRect& result)
{
    if (m_hitStart == hitNothing)
        return false;
    Drag(p);
    m_hitStart = hitNothing;
    m_rect = m_rect.Normalized();
    result = m_rect;
    return !(m_rect == m_start);
}
