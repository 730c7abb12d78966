#pragma once
// The arithmetic of the horizontal splitter bar between the message view and
// the input pane, without a window: how far a drag moves the bar, and where
// the windows above and below it go.
//
// A drag keeps the mouse between the top margin and the bottom margin of the
// parent (the windows cannot shrink past them); the bar follows the mouse's
// vertical move from where the drag began.
#include <vector>

#include "ui/WinTypes.h"

class CSplitterDrag {
public:
    // bar: the bar in parent coordinates; area: the parent's client area;
    // startY: where the mouse went down (parent coordinates). False, and no
    // drag, when the margins leave no room.
    bool Begin(const CRect& bar, const CRect& area, int topMargin, int bottomMargin, int startY);
    // The mouse is at y now (parent coordinates).
    void Move(int y);
    int Offset() const { return m_offset; }
    CRect DragRect() const;
    bool IsActive() const { return m_active; }
    void End() { m_active = false; }

private:
    CRect m_bar;
    int m_startY = 0;
    int m_minY = 0;
    int m_maxY = 0;
    int m_offset = 0;
    bool m_active = false;
};

struct CSplitPane {
    CRect rect;
    bool visible = true;
};

// The bar's bottom moved by d: each window above grows by d at its bottom;
// each visible window below moves its top by d (its bottom stays); hidden
// ones keep their place.
void RelayoutSplit(std::vector<CSplitPane>& above, std::vector<CSplitPane>& below, int d);
