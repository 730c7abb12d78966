#pragma once
// A track bar drawn by the skin library: the window layer's track bar with
// a level meter of green, yellow and red 5-pixel blocks inside the channel
// (a volume slider that also shows the sound level), against a level scale.
//
// Threads: user-interface thread only. SetVolumn is called there too: a
// level measured on an audio thread is posted to the user-interface thread.
#include "skin/KVSkinExport.h"
#include "ui/TrackBarCtrl.h"

// The level meter of a rectangle w pixels wide.
struct CLevelMeter {
    int blocks = 0;  // 5-pixel blocks
    int green = 0;
    int yellow = 0;
    int red = 0;
    int lit = 0;  // blocks lit for the level, from the left
};
KVSKIN_API CLevelMeter LevelMeterBlocks(int width, int level, int scale);
// Colour of block i of a meter.
KVSKIN_API COLORREF LevelBlockColour(const CLevelMeter& meter, int i);

class KVSKIN_API CSkinSliderCtrl : public CTrackBarCtrl {
public:
    static constexpr int kDefaultLevelScale = 16385;

    CSkinSliderCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0);

    // The level the meter shows, against the level scale.
    void SetVolumn(int level);
    int GetVolumn() const { return m_level; }
    void SetLevelScale(int scale) { m_scale = scale > 0 ? scale : kDefaultLevelScale; }
    int GetLevelScale() const { return m_scale; }
    void DrawVolumn(wxDC& dc, const CRect& rect) const;

protected:
    COLORREF BackgroundColour() const override;
    void DrawMeter(wxDC& dc, const CRect& ch) const override;

private:
    int m_level = 0;
    int m_scale = kDefaultLevelScale;
};
