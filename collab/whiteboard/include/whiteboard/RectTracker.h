#pragma once
// The selection frame's geometry, without a window: where its handles lie,
// what a point hits, and the rectangle a drag gives. The window drawing the
// frame and feeding the mouse (board canvas, screen-area selector,
// screenshot tool) presses, drags and releases; coordinates are whatever
// the caller uses (client coordinates for the board). Caller's thread.
#include "whiteboard/WBTypes.h"

class KVWB_API CRectTracker {
public:
    enum Style : unsigned {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };
    enum Hit : int {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };

    CRectTracker() = default;
    CRectTracker(const WBRect& rect, unsigned style) : m_rect(rect), m_style(style) {}

    WBRect m_rect;
    unsigned m_style = 0;
    int m_nHandleSize = 8;

    bool HasHandles() const { return (m_style & (resizeInside | resizeOutside)) != 0; }
    // The square of one handle (hitTopLeft .. hitLeft) around the normalised
    // rectangle: outside it with resizeOutside, inside with resizeInside.
    WBRect HandleRect(int hit) const;
    // Handles first, then the inside; hitNothing elsewhere.
    int HitTest(WBPoint p) const;

    // A drag: Press starts one at p (false, nothing started, on no hit);
    // Drag gives the rectangle as it stands at p (left/right and top/bottom
    // may cross while dragging); Release ends the drag and gives the
    // normalised rectangle, true when it differs from the one at the start.
    bool Press(WBPoint p, bool allowResize = true);
    // A rubber band from p: the drag moves its opposite corner, which may
    // cross to any side.
    void BeginRubberBand(WBPoint p);
    WBRect Drag(WBPoint p);
    bool Release(WBPoint p, WBRect& result);
    bool Tracking() const { return m_hitStart != hitNothing; }
    int PressedHit() const { return m_hitStart; }

private:
    WBRect m_start;
    WBPoint m_pressAt;
    int m_hitStart = hitNothing;
};
