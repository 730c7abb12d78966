#pragma once
// The audio wizard's microphone slider: the window layer's track bar whose
// channel is a segmented level meter (full scale 9, 9-pixel segments, green,
// then yellow, then red from the left), fed about five times a second. Every
// left press and release is posted to the parent as EVT_LEVEL_SLIDER_BUTTON
// with the notification id as the event's int and the thumb's position as
// its extra long.
//
// The meter's arithmetic is in LevelMeterSegments, which needs no display.
// Threads: user-interface thread only.
#include <wx/event.h>

#include "interfaces/KVExport.h"
#include "ui/TrackBarCtrl.h"

wxDECLARE_EXPORTED_EVENT(KVAVWIZARD_API, EVT_LEVEL_SLIDER_BUTTON, wxCommandEvent);

struct KVAVWIZARD_API CLevelSegments {
    static constexpr int kFullScale = 9;
    static constexpr int kSegment = 9;  // pixels

    CRect strip;     // x0, y0, x1, y1
    int width = 0;   // w = x1 − x0
    int green = 0;   // g
    int yellow = 0;  // y
    int lit = 0;     // segments lit for the level

    CRect Segment(int i) const;
    COLORREF Colour(int i) const;
};
// The meter inside a painted channel; levels above full scale are drawn as
// full scale, below 0 as 0.
KVAVWIZARD_API CLevelSegments LevelMeterSegments(const CRect& channel, bool vertical, int level);

class KVAVWIZARD_API CLevelSliderCtrl : public CTrackBarCtrl {
public:
    CLevelSliderCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0);

    // Stores the level and redraws the control at once, in one transfer.
    void SetLevel(int level);
    int GetLevel() const { return m_level; }
    void SetNotifyId(int id) { m_notifyId = id; }
    int GetNotifyId() const { return m_notifyId; }

    CLevelSegments Segments() const;

protected:
    void DrawMeter(wxDC& dc, const CRect& ch) const override;
    void OnLeftButton(bool down) override;

private:
    int m_notifyId = 0;
    int m_level = 0;
};
