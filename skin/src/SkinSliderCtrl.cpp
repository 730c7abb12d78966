/*
 * Computes and draws a level meter of five pixel blocks in green, yellow and red for a slider,
 * which repaints at once when SetVolumn stores a new level.
 */
#include "skin/SkinSliderCtrl.h"

#include <algorithm>

#include "skin/SkinApi.h"
#include "ui/Gdi.h"

// A width of 100 gives 20 blocks, 12 green and 4 red. Yellow takes the remaining 4, so rounding
// cannot lose a block. A level of half the scale lights 10; a scale of zero or less counts as
// 16385.
CLevelMeter LevelMeterBlocks(int width, int level, int scale)
{
    CLevelMeter m;
    if (width <= 0)
        return m;
    m.blocks = width / 5;
    m.green = static_cast<int>(width * 0.6 * 0.2);
    m.red = static_cast<int>(width * 0.2 * 0.2);
    m.yellow = m.blocks - m.red - m.green;
    const double lit = width * (static_cast<double>(level) / (scale > 0 ? scale : 16385)) * 0.2;
    // A level above the scale lights every block, not blocks past the
    // meter's end.
    m.lit = lit > 0 ? std::min(m.blocks, static_cast<int>(lit)) : 0;
    return m;
}

COLORREF LevelBlockColour(const CLevelMeter& meter, int i)
{
    if (i < meter.green)
        return RGB(0, 255, 0);
    if (i < meter.green + meter.yellow)
        return RGB(255, 255, 0);
    return RGB(255, 0, 0);
}

CSkinSliderCtrl::CSkinSliderCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : CTrackBarCtrl(parent, id, pos, size, style)
{
}

COLORREF CSkinSliderCtrl::BackgroundColour() const
{
    return GetDialogBkColor();
}

void CSkinSliderCtrl::SetVolumn(int level)
{
    m_level = level;
    Refresh(false);
    Update();
}

void CSkinSliderCtrl::DrawMeter(wxDC& dc, const CRect&) const
{
    DrawVolumn(dc, Geometry().MeterRect());
}

void CSkinSliderCtrl::DrawVolumn(wxDC& dc, const CRect& rect) const
{
    const CLevelMeter m = LevelMeterBlocks(rect.Width(), m_level, m_scale);
    for (int i = 0; i < m.lit; ++i) {
        const int x = rect.left + 5 * i;
        FillSolidRect(dc, CRect(x, rect.top, std::min(x + 5, rect.right), rect.bottom), LevelBlockColour(m, i));
        // The dark line at the left edge sets a block off from its neighbour.
        dc.SetPen(wxPen(ToWx(GetShadowDark()), 1));
        dc.DrawLine(x, rect.top, x, rect.bottom);
    }
}
