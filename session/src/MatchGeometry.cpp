/*
 * Computes handle places, hit tests and resize rectangles for the sharing frame from plain
 * numbers, without touching a window. The handle index, clockwise from the top-left corner, ties
 * the functions together: HandleAt yields it, and the cursor, hit-code and drag functions take it.
 */
#include "MatchGeometry.h"

#include <algorithm>

namespace matchwnd {

std::array<CPoint, 8> Handles(int w, int h)
{
    // For a 300 x 200 window cx is 147, cy 97, r 295 and b 195.
    const int cx = (w - kHandle) / 2, cy = (h - kHandle) / 2, r = w - kHandle, b = h - kHandle;
    return {CPoint(0, 0), CPoint(cx, 0), CPoint(r, 0), CPoint(r, cy),
            CPoint(r, b), CPoint(cx, b), CPoint(0, b), CPoint(0, cy)};
}

int HandleAt(CPoint p, int w, int h)
{
    const auto handles = Handles(w, h);
    // In a small window the slack makes neighbouring squares overlap, and the lowest index wins.
    for (int i = 0; i < 8; ++i) {
        CRect r(handles[i], CSize(kHandle, kHandle));
        r.InflateRect(kHitSlack, kHitSlack, kHitSlack, kHitSlack);
        if (r.PtInRect(p))
            return i;
    }
    return -1;
}

Cursor CursorFor(int handle)
{
    if (handle < 0 || handle > 7)
        return Cursor::kArrow;
    // Opposite handles resize along the same axis, so they share a cursor: 1 and 5 both give
    // kSizeNS.
    static constexpr Cursor kByRest[] = {Cursor::kSizeNWSE, Cursor::kSizeNS, Cursor::kSizeNESW, Cursor::kSizeWE};
    return kByRest[handle % 4];
}

int HitCodeFor(int handle)
{
    static constexpr int kCodes[] = {HTTOPLEFT,     HTTOP,    HTTOPRIGHT,   HTRIGHT,
                                     HTBOTTOMRIGHT, HTBOTTOM, HTBOTTOMLEFT, HTLEFT};
    return handle >= 0 && handle < 8 ? kCodes[handle] : HTCAPTION;
}

CRect DragBounds(int handle, const CRect& w, const CRect& s)
{
    // A window from 100 to 300 across gives minR 115 and maxL 285.
    const int minR = w.left + kMinWindow, maxL = w.right - kMinWindow;
    const int minB = w.top + kMinWindow, maxT = w.bottom - kMinWindow;
    switch (handle) {
    case 0:
        return CRect(s.left, s.top, maxL, maxT);
    case 1:
        return CRect(s.left, s.top, s.right, maxT);
    case 2:
        return CRect(minR, s.top, s.right, maxT);
    case 3:
        return CRect(minR, s.top, s.right, s.bottom);
    case 4:
        return CRect(minR, minB, s.right, s.bottom);
    case 5:
        return CRect(s.left, minB, s.right, s.bottom);
    case 6:
        return CRect(s.left, minB, maxL, s.bottom);
    case 7:
        return CRect(s.left, s.top, maxL, s.bottom);
    default:
        return w;
    }
}

CRect Drag(int handle, const CRect& window, CPoint pointer, const CRect& screen)
{
    const CRect b = DragBounds(handle, window, screen);
    // std::clamp needs a low bound no greater than the high one. With the window's left edge at
    // 1910 on a screen ending at 1920, minR is 1925; the maximum lifts the upper bound to 1925, so
    // the minimum width wins over the screen edge.
    const int x = std::clamp(pointer.x, b.left, std::max(b.left, b.right));
    const int y = std::clamp(pointer.y, b.top, std::max(b.top, b.bottom));
    CRect r = window;
    switch (handle) {
    case 0:
        r.left = x;
        r.top = y;
        break;
    case 1:
        r.top = y;
        break;
    case 2:
        r.right = x;
        r.top = y;
        break;
    case 3:
        r.right = x;
        break;
    case 4:
        r.right = x;
        r.bottom = y;
        break;
    case 5:
        r.bottom = y;
        break;
    case 6:
        r.left = x;
        r.bottom = y;
        break;
    case 7:
        r.left = x;
        break;
    default:
        break;
    }
    return r;
}

}  // namespace matchwnd
