/*
 * Turns mouse heights into a limited offset for the bar and shifts the edges of the panes by it.
 */
#include "SplitterLayout.h"

#include <algorithm>

bool CSplitterDrag::Begin(const CRect& bar, const CRect& area, int topMargin, int bottomMargin, int startY)
{
    m_active = false;
    m_offset = 0;
    m_minY = area.top + topMargin;
    m_maxY = area.bottom - bottomMargin;
    if (area.Width() <= 0 || m_maxY <= m_minY)
        return false;
    m_bar = bar;
    // With an area from 0 to 600 and margins 100 and 80 the range is 100 to 520; a start at 302
    // and Move(700) give offset 218.
    m_startY = std::clamp(startY, m_minY, m_maxY);
    m_active = true;
    return true;
}

void CSplitterDrag::Move(int y)
{
    if (m_active)
        m_offset = std::clamp(y, m_minY, m_maxY) - m_startY;
}

CRect CSplitterDrag::DragRect() const
{
    CRect r = m_bar;
    r.OffsetRect(0, m_offset);
    return r;
}

void RelayoutSplit(std::vector<CSplitPane>& above, std::vector<CSplitPane>& below, int d)
{
    for (CSplitPane& p : above)
        p.rect.bottom += d;
    for (CSplitPane& p : below)
        if (p.visible)
            p.rect.top += d;
}
