/*
 * Paints a segmented level meter into a track bar's channel and turns left-button changes into
 * events for the parent. SetLevel only stores the value; DrawMeter has CallLevelMeter work out the
 * lit segments from it on each drawing.
 */
#include "LevelSliderCtrl.h"

#include <wx/dcclient.h>

#include "CallPaneLayout.h"
#include "ui/Gdi.h"

wxDEFINE_EVENT(EVT_CALL_LEVEL_BUTTON, wxCommandEvent);

CLevelSliderCtrl::CLevelSliderCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : CTrackBarCtrl(parent, id, pos, size, style)
{
}

void CLevelSliderCtrl::SetLevel(int level)
{
    m_level = level;
    if (IsShownOnScreen())
        Refresh(false);
}

void CLevelSliderCtrl::DrawMeter(wxDC& dc, const CRect& ch) const
{
    // The meter's area: the channel less 2 on the left and top, 3 on the
    // right and 1 at the bottom.
    const CRect area(ch.left + 2, ch.top + 2, ch.right - 3, ch.bottom - 1);
    const tagCallLevelMeter m = CallLevelMeter(area.Width(), m_level);
    dc.SetClippingRegion(ToWx(ch));
    for (int i = 0; i < m.lit; ++i) {
        const int x = area.left + tagCallLevelMeter::kSegment * i;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(ToWx(m.Colour(i))));
        dc.DrawRectangle(x, area.top, tagCallLevelMeter::kSegment, area.Height());
        dc.SetPen(*wxBLACK_PEN);
        // Drawn after the fill, the black line covers the segment's first pixel column and divides
        // it from its neighbour.
        dc.DrawLine(x, area.top, x, area.bottom);
    }
    dc.DestroyClippingRegion();
}

void CLevelSliderCtrl::OnLeftButton(bool)
{
    wxCommandEvent ev(EVT_CALL_LEVEL_BUTTON, GetId());
    ev.SetInt(m_tag);
    ev.SetExtraLong(GetPos());
    ev.SetEventObject(this);
    // Posted, not sent: the parent's handler runs later from the event queue, after this one has
    // returned.
    if (wxWindow* parent = GetParent())
        wxPostEvent(parent, ev);
}
