#pragma once
// A track bar drawn by the skin library: channel and thumb in colours
// derived from three base colours, and a level meter of green, yellow and
// red blocks inside the channel (a volume slider that also shows the sound
// level). GTK's scale cannot be drawn this way, so the control is a window
// of its own with the track bar's range, position, selection and keys; a
// change of the position is sent to the parent as wxEVT_SLIDER with the
// position as its int.
//
// The arithmetic (colours, channel, thumb, value mapping, meter blocks) is
// in free functions and CSliderGeometry, which need no display.
//
// Threads: user-interface thread only. SetVolumn is called there too: a
// level measured on an audio thread is posted to the user-interface thread.
#include <wx/control.h>

#include "skin/KVSkinExport.h"
#include "ui/WinTypes.h"

// Track bar styles.
enum : long {
    TBS_VERT = 0x0002,
    TBS_TOP = 0x0004,
    TBS_LEFT = 0x0004,
    TBS_BOTH = 0x0008,
};

// Adds d to each of red, green and blue whose sum stays below 256.
KVSKIN_API COLORREF LightenColour(COLORREF c, int d);
// Subtracts d from each channel of at least d.
KVSKIN_API COLORREF DarkenColour(COLORREF c, int d);
// Per channel: a plus half the difference to b, rounded down.
KVSKIN_API COLORREF HalfwayColour(COLORREF a, COLORREF b);

// The level meter of a rectangle w pixels wide.
struct CLevelMeter {
    int blocks = 0;  // 5-pixel blocks
    int green = 0;
    int yellow = 0;
    int red = 0;
    int lit = 0;     // blocks lit for the level, from the left
};
KVSKIN_API CLevelMeter LevelMeterBlocks(int width, int level, int scale);
// Colour of block i of a meter.
KVSKIN_API COLORREF LevelBlockColour(const CLevelMeter& meter, int i);

struct KVSKIN_API CSliderGeometry {
    static constexpr int kThumbLength = 11;   // along the channel
    static constexpr int kChannelWidth = 8;   // across it

    CSize client;
    bool vertical = false;
    int minimum = 0;
    int maximum = 100;

    // The rectangle the thumb's centre runs along.
    CRect Channel() const;
    // The channel as painted: shrunk by 1 at the sides when the range is not
    // 0 … 0, then 1 in at the ends and 1 longer across.
    CRect PaintedChannel() const;
    CRect Thumb(int pos) const;
    // Pixel of a position along the channel, and the position of a pixel
    // (rounded, clamped to the range).
    int PosToPixel(int pos) const;
    int PixelToPos(int pixel) const;
    // Selection band in pixels from the channel's start: (value − min) ×
    // length / (max − min); empty unless start < end.
    CRect SelectionBand(int start, int end) const;
    // Where the meter is drawn inside the painted channel.
    CRect MeterRect() const;
};

class KVSKIN_API CSkinSliderCtrl : public wxControl {
public:
    static constexpr int kDefaultLevelScale = 16385;

    CSkinSliderCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0);

    void SetRange(int minimum, int maximum);
    int GetRangeMin() const { return m_min; }
    int GetRangeMax() const { return m_max; }
    void SetPos(int pos);
    int GetPos() const { return m_pos; }
    void SetSelection(int start, int end);
    void SetPageSize(int page) { m_page = page; }

    void SetChannelColor(COLORREF c);
    void SetThumbColor(COLORREF c);
    void SetSelectionColor(COLORREF c);
    COLORREF GetChannelColor() const { return m_channel; }
    COLORREF GetThumbColor() const { return m_thumb; }
    COLORREF GetSelectionColor() const { return m_selectionColour; }
    // The derived colours: light 1, light 2, dark, face-shadow, shadow-dark.
    COLORREF GetLight1() const { return m_light1; }
    COLORREF GetLight2() const { return m_light2; }
    COLORREF GetDark() const { return m_dark; }
    COLORREF GetFaceShadow() const { return m_faceShadow; }
    COLORREF GetShadowDark() const { return m_shadowDark; }

    // The level the meter shows, against the level scale.
    void SetVolumn(int level);
    int GetVolumn() const { return m_level; }
    void SetLevelScale(int scale) { m_scale = scale > 0 ? scale : kDefaultLevelScale; }
    int GetLevelScale() const { return m_scale; }
    void DrawVolumn(wxDC& dc, const CRect& rect) const;

    CSliderGeometry Geometry() const;

protected:
    wxSize DoGetBestSize() const override;
    // The thumb at the current position; a slider with a thumb picture of
    // its own draws that instead.
    virtual void DrawThumb(wxDC& dc) const;

private:
    void Derive();
    void OnPaint(wxPaintEvent& ev);
    void OnMouse(wxMouseEvent& ev);
    void OnKey(wxKeyEvent& ev);
    void MoveTo(int pos);
    void DrawChannel(wxDC& dc) const;

    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    int m_page = 10;
    int m_selStart = 0;
    int m_selEnd = 0;
    bool m_dragging = false;
    COLORREF m_thumb;
    COLORREF m_channel;
    COLORREF m_selectionColour;
    COLORREF m_light1 = 0;
    COLORREF m_light2 = 0;
    COLORREF m_dark = 0;
    COLORREF m_highlight = 0;
    COLORREF m_faceShadow = 0;
    COLORREF m_shadowDark = 0;
    int m_level = 0;
    int m_scale = kDefaultLevelScale;
};
