#pragma once
// The track bar the suite draws itself: channel and thumb in colours derived
// from a face colour, a level meter inside the channel drawn by each kind of
// slider. GTK's scale cannot be drawn this way, so the control is a window
// of its own with the track bar's range, position, selection, keys and
// drag; a change of the position is sent to the parent as wxEVT_SLIDER with
// the position as its int.
//
// The arithmetic (colours, channel, thumb, value mapping) is in free
// functions and CSliderGeometry, which need no display.
//
// Threads: user-interface thread only; a level measured on an audio thread
// is posted to it.
#include <wx/control.h>

#include "ui/KVUiExport.h"
#include "ui/WinTypes.h"

// Track bar styles.
enum : long {
    TBS_VERT = 0x0002,
    TBS_TOP = 0x0004,
    TBS_LEFT = 0x0004,
    TBS_BOTH = 0x0008,
};

// Adds d to each of red, green and blue whose sum stays below 256.
KVUI_API COLORREF LightenColour(COLORREF c, int d);
// Subtracts d from each channel of at least d.
KVUI_API COLORREF DarkenColour(COLORREF c, int d);
// Per channel: a plus half the difference to b, rounded down.
KVUI_API COLORREF HalfwayColour(COLORREF a, COLORREF b);

struct KVUI_API CSliderGeometry {
    static constexpr int kThumbLength = 11;  // along the channel
    static constexpr int kChannelWidth = 8;  // across it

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
    // Where the skin's meter is drawn inside the painted channel.
    CRect MeterRect() const;
};

class KVUI_API CTrackBarCtrl : public wxControl {
public:
    CTrackBarCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0);

    void SetRange(int minimum, int maximum);
    int GetRangeMin() const { return m_min; }
    int GetRangeMax() const { return m_max; }
    void SetPos(int pos);
    int GetPos() const { return m_pos; }
    void SetSelection(int start, int end);
    void SetPageSize(int page) { m_page = page; }
    bool IsThumbPressed() const { return m_dragging; }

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

    CSliderGeometry Geometry() const;
    // The whole control (background, channel with its meter, thumb).
    void DrawAll(wxDC& dc) const;

protected:
    wxSize DoGetBestSize() const override;
    // The background around the channel.
    virtual COLORREF BackgroundColour() const;
    // The meter inside the painted channel ch.
    virtual void DrawMeter(wxDC& dc, const CRect& ch) const = 0;
    // The thumb at the current position; a slider with a thumb picture of
    // its own draws that instead.
    virtual void DrawThumb(wxDC& dc) const;
    // Every left press and release, before the track bar handles it.
    virtual void OnLeftButton(bool /*down*/) {}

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
};
