#pragma once
// The arithmetic of the frame drawn around the shared area: where its eight
// 5 x 5 handles sit, which handle the pointer is over, which cursor that
// gives, how far a handle may be dragged and where the window's edges go.
// Rectangles are the window's, in screen coordinates; the framed area is the
// window less 5 pixels on every side.
#include <array>

#include "ui/WinTypes.h"

namespace matchwnd {

constexpr int kFrame = 5;
constexpr int kHandle = 5;
// A handle is hit this far around its square.
constexpr int kHitSlack = 3;
// A resize keeps the opposite edges this far apart.
constexpr int kMinWindow = 15;

// Top-left corners of the handles in window coordinates: 0 top-left, 1
// top-middle, 2 top-right, 3 right-middle, 4 bottom-right, 5 bottom-middle,
// 6 bottom-left, 7 left-middle.
std::array<CPoint, 8> Handles(int w, int h);
// The handle under a point in window coordinates, -1 when none.
int HandleAt(CPoint p, int w, int h);

enum class Cursor { kArrow, kSizeNWSE, kSizeNS, kSizeNESW, kSizeWE };
Cursor CursorFor(int handle);
// The hit code whose cursor is the handle's (HTTOPLEFT for 0 ... HTLEFT for 7).
int HitCodeFor(int handle);

// Where the pointer may go while handle is dragged (inclusive bounds): the
// moving edges stay on the screen, the opposite ones at least kMinWindow
// away.
CRect DragBounds(int handle, const CRect& window, const CRect& screen);
// The window after its handle was dragged to the pointer.
CRect Drag(int handle, const CRect& window, CPoint pointer, const CRect& screen);

// The framed area of a window rectangle, and the window of a framed area.
inline CRect Framed(const CRect& window)
{
    return CRect(window.left + kFrame, window.top + kFrame, window.right - kFrame, window.bottom - kFrame);
}
inline CRect WindowFor(const CRect& framed)
{
    return CRect(framed.left - kFrame, framed.top - kFrame, framed.right + kFrame, framed.bottom + kFrame);
}

}  // namespace matchwnd
