#pragma once
// The call bar's microphone slider (and its speaker slider): the window
// layer's track bar whose channel holds the segmented level meter of
// CallLevelMeter, full scale 16385. Presses and releases reach the parent as
// EVT_CALL_LEVEL_BUTTON with the notify tag as the int and the position as
// the extra long.
//
// User-interface thread.
#include <wx/event.h>

#include "ui/TrackBarCtrl.h"

wxDECLARE_EVENT(EVT_CALL_LEVEL_BUTTON, wxCommandEvent);

class CLevelSliderCtrl : public CTrackBarCtrl {
public:
    CLevelSliderCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0);

    // Stores the level and redraws at once.
    void SetLevel(int level);
    int GetLevel() const { return m_level; }
    void SetNotifyTag(int tag) { m_tag = tag; }

protected:
    void DrawMeter(wxDC& dc, const CRect& ch) const override;
    void OnLeftButton(bool down) override;

private:
    int m_tag = 0;
    int m_level = 0;
};
