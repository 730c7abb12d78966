/*
 * Paints a level meter inside a slider's channel and passes the slider's left-button calls on to
 * the parent window. LevelMeterSegments turns a channel rectangle and a level into segment counts,
 * which DrawMeter paints and Segments returns for the current geometry. SetLevel stores the level
 * and redraws the control at once through a bitmap.
 */
#include "avwizard/LevelSliderCtrl.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "ui/Gdi.h"

wxDEFINE_EVENT(EVT_LEVEL_SLIDER_BUTTON, wxCommandEvent);

CRect CLevelSegments::Segment(int i) const
{
    const int x = strip.left + kSegment * i;
    return CRect(x, strip.top, x + kSegment, strip.bottom);
}

COLORREF CLevelSegments::Colour(int i) const
{
    if (i < green)
        return RGB(0, 255, 0);
    if (i < green + yellow)
        return RGB(255, 255, 0);
    return RGB(255, 0, 0);
}

CLevelSegments LevelMeterSegments(const CRect& channel, bool vertical, int level)
{
    CLevelSegments m;
    m.strip = CRect(channel.left + (vertical ? 1 : 2), channel.top + 1, channel.right - (vertical ? 2 : 3),
                    channel.bottom - 1);
    m.width = std::max(0, m.strip.Width());
    const int w = m.width;
    // Counts are cut to whole segments, and yellow gets what green and the top 22 % leave. With w
    // = 110 and segments of, say, 4, green is 14, yellow 27 - 6 - 14 = 7, and the last 6 are red.
    m.green = static_cast<int>(w * 0.52 / CLevelSegments::kSegment);
    m.yellow = w / CLevelSegments::kSegment - static_cast<int>(w * 0.22 / CLevelSegments::kSegment) - m.green;
    level = std::clamp(level, 0, CLevelSegments::kFullScale);
    // Multiplying before dividing keeps the fraction; the clamp above holds the result at or below
    // w / kSegment, inside the strip.
    m.lit = level * w / (CLevelSegments::kFullScale * CLevelSegments::kSegment);
    return m;
}

CLevelSliderCtrl::CLevelSliderCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : CTrackBarCtrl(parent, id, pos, size, style)
{
}

CLevelSegments CLevelSliderCtrl::Segments() const
{
    const CSliderGeometry g = Geometry();
    return LevelMeterSegments(g.PaintedChannel(), g.vertical, m_level);
}

void CLevelSliderCtrl::SetLevel(int level)
{
    // Kept even when nothing can be drawn now, so that the next drawing uses the newest level.
    m_level = level;
    if (!IsShownOnScreen())
        return;
    const wxSize s = GetClientSize();
    if (s.x <= 0 || s.y <= 0)
        return;
    // Drawn off screen, then copied in one transfer: the meter changes five
    // times a second and must not flicker.
    wxBitmap bitmap(s.x, s.y);
    wxMemoryDC memory(bitmap);
    DrawAll(memory);
    wxClientDC dc(this);
    dc.Blit(0, 0, s.x, s.y, &memory, 0, 0);
}

void CLevelSliderCtrl::DrawMeter(wxDC& dc, const CRect& ch) const
{
    const CLevelSegments m = LevelMeterSegments(ch, Geometry().vertical, m_level);
    for (int i = 0; i < m.lit; ++i) {
        const CRect segment = m.Segment(i);
        FillSolidRect(dc, segment, m.Colour(i));
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(segment.left, segment.top, segment.left, segment.bottom);
    }
}

void CLevelSliderCtrl::OnLeftButton(bool)
{
    if (wxWindow* parent = GetParent()) {
        // wxQueueEvent takes ownership of the event and delivers it later, after this method has
        // returned.
        auto* ev = new wxCommandEvent(EVT_LEVEL_SLIDER_BUTTON, GetId());
        ev->SetInt(m_notifyId);
        ev->SetExtraLong(GetPos());
        ev->SetEventObject(this);
        wxQueueEvent(parent, ev);
    }
}
