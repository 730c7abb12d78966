/*
 * Draws and runs a slider with its own colours, channel, selection band and thumb. CSliderGeometry
 * does the arithmetic between positions and pixels without touching a window; the control builds a
 * fresh one from its size, style and range for each paint or mouse event, so drawing and hit
 * testing agree. Mouse and keyboard input goes through MoveTo, which limits the position and sends
 * wxEVT_SLIDER, while SetPos and SetRange change it silently. The shades used for bevels are
 * computed by Derive and must be refreshed when a base colour changes.
 */
#include "ui/TrackBarCtrl.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/dcbuffer.h>

#include "ui/Gdi.h"

COLORREF LightenColour(COLORREF c, int d)
{
    // A channel that would pass 255 is left as it is, not cut to 255: with d = 51, 200 becomes 251
    // but 210 stays 210.
    auto up = [d](int v) { return v + d < 256 ? v + d : v; };
    return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

COLORREF DarkenColour(COLORREF c, int d)
{
    // The same rule downwards: with d = 51, 60 becomes 9 but 50 stays 50.
    auto down = [d](int v) { return v >= d ? v - d : v; };
    return RGB(down(GetRValue(c)), down(GetGValue(c)), down(GetBValue(c)));
}

COLORREF HalfwayColour(COLORREF a, COLORREF b)
{
    auto half = [](int x, int y) {
        const int diff = y - x;
        // Rounds down whichever way the difference runs, where plain division would round towards
        // zero. From 5 to 10 gives 5 + 2 = 7, and from 10 to 5 gives 10 - 3 = 7, so the order of
        // the two colours does not matter.
        return x + (diff >= 0 ? diff / 2 : -((-diff + 1) / 2));
    };
    return RGB(half(GetRValue(a), GetRValue(b)), half(GetGValue(a), GetGValue(b)), half(GetBValue(a), GetBValue(b)));
}

CRect CSliderGeometry::Channel() const
{
    // Half a thumb plus two pixels stays free at each end, so the thumb remains inside the control
    // at both limits. In a control too short for that, std::max gives a channel of length zero
    // instead of an inverted one.
    const int half = kThumbLength / 2 + 2;
    if (vertical) {
        const int x = (client.cx - kChannelWidth) / 2;
        return CRect(x, half, x + kChannelWidth, std::max(half, client.cy - half));
    }
    const int y = (client.cy - kChannelWidth) / 2;
    return CRect(half, y, std::max(half, client.cx - half), y + kChannelWidth);
}

CRect CSliderGeometry::PaintedChannel() const
{
    CRect r = Channel();
    // With a range other than 0 to 0 the channel is first made a pixel thinner on both long sides.
    // A horizontal one at (20, 9)-(80, 14) becomes (20, 10)-(80, 13), and the steps below make it
    // (21, 10)-(79, 14).
    if (minimum != 0 || maximum != 0) {
        if (vertical)
            r.DeflateRect(1, 0, 1, 0);
        else
            r.DeflateRect(0, 1, 0, 1);
    }
    if (vertical) {
        r.top += 1;
        r.bottom -= 1;
        r.right += 1;
    } else {
        r.left += 1;
        r.right -= 1;
        r.bottom += 1;
    }
    return r;
}

int CSliderGeometry::PosToPixel(int pos) const
{
    const CRect ch = Channel();
    // One less than the size, so that the maximum falls on the last pixel of the channel and not
    // just behind it.
    const int length = (vertical ? ch.Height() : ch.Width()) - 1;
    const int start = vertical ? ch.top : ch.left;
    if (maximum <= minimum || length <= 0)
        return start;
    pos = std::clamp(pos, minimum, maximum);
    // The product is formed in 64 bits, as a wide range times the length can exceed an int. With
    // start 10, length 100 and range 0 to 200, position 50 gives 10 + 50 * 100 / 200 = 35.
    return start + static_cast<int>(static_cast<long long>(pos - minimum) * length / (maximum - minimum));
}

int CSliderGeometry::PixelToPos(int pixel) const
{
    const CRect ch = Channel();
    const int length = (vertical ? ch.Height() : ch.Width()) - 1;
    const int start = vertical ? ch.top : ch.left;
    if (maximum <= minimum || length <= 0)
        return minimum;
    // A pointer dragged past either end counts as being at that end.
    const int offset = std::clamp(pixel - start, 0, length);
    const long long span = maximum - minimum;
    // Adding half the length rounds to the nearest position. With start 10, length 100 and range 0
    // to 200, pixel 35 gives (25 * 200 + 50) / 100 = 50, the inverse of the example in PosToPixel.
    return minimum + static_cast<int>((offset * span + length / 2) / length);
}

CRect CSliderGeometry::Thumb(int pos) const
{
    const int c = PosToPixel(pos);
    // The size across the channel is two pixels less than the control, between 6 and 19: a height
    // of 24 gives 19, a height of 7 gives 6.
    const int across = std::max(6, std::min(vertical ? client.cx : client.cy, 21) - 2);
    if (vertical) {
        const int x = (client.cx - across) / 2;
        // The far side is the near side plus the full length, so an odd kThumbLength does not lose
        // a pixel to the halving.
        return CRect(x, c - kThumbLength / 2, x + across, c - kThumbLength / 2 + kThumbLength);
    }
    const int y = (client.cy - across) / 2;
    return CRect(c - kThumbLength / 2, y, c - kThumbLength / 2 + kThumbLength, y + across);
}

// Scales both ends to the channel and pulls them in by two pixels. With a horizontal channel from
// 10, 100 wide, and range 0 to 100, a selection of 20 to 60 covers x 32 to 68. One of 20 to 23
// would run from 32 to 31, so it comes back as an empty rectangle, as does a start that is not
// below the end.
CRect CSliderGeometry::SelectionBand(int start, int end) const
{
    if (!(start < end) || maximum <= minimum)
        return {};
    const CRect ch = Channel();
    const int length = vertical ? ch.Height() : ch.Width();
    auto scale = [&](int v) {
        return static_cast<int>(static_cast<long long>(std::clamp(v, minimum, maximum) - minimum) * length /
                                (maximum - minimum));
    };
    const int s = scale(start);
    const int e = scale(end);
    CRect band = vertical ? CRect(ch.left + 1, ch.top + s + 2, ch.right - 1, ch.top + e - 2)
                          : CRect(ch.left + s + 2, ch.top + 2, ch.left + e - 2, ch.bottom - 1);
    return band.IsRectEmpty() ? CRect() : band;
}

CRect CSliderGeometry::MeterRect() const
{
    // Based on the painted channel, so it follows the thinner shape that a set range brings.
    const CRect ch = PaintedChannel();
    return CRect(ch.left + 1, ch.top + 1, ch.right - 2, ch.bottom - 1);
}

// wxWANTS_CHARS brings the arrow keys to OnKey; otherwise the parent may use them to move the
// focus between controls.
CTrackBarCtrl::CTrackBarCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxControl(parent, id, pos, size, style | wxBORDER_NONE | wxWANTS_CHARS),
      m_thumb(GetSysColour(SysColour::ButtonFace)),
      m_channel(GetSysColour(SysColour::Window)),
      m_selectionColour(GetSysColour(SysColour::Highlight))
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Needs m_thumb from the initializer list, and has to run before the first paint uses the
    // shades.
    Derive();
    Bind(wxEVT_PAINT, &CTrackBarCtrl::OnPaint, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
        Bind(type, &CTrackBarCtrl::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        // The capture is already gone here, so the drag is just ended, without ReleaseMouse.
        m_dragging = false;
        Refresh(false);
    });
    Bind(wxEVT_KEY_DOWN, &CTrackBarCtrl::OnKey, this);
}

wxSize CTrackBarCtrl::DoGetBestSize() const
{
    return (GetWindowStyle() & TBS_VERT) ? wxSize(24, 100) : wxSize(100, 24);
}

void CTrackBarCtrl::Derive()
{
    m_light1 = LightenColour(m_thumb, 51);
    // Built on the first shade, so the steps add up: 100 gives 151 and then 202. A channel that
    // can't rise again keeps its value, as 180 gives 231 twice.
    m_light2 = LightenColour(m_light1, 51);
    m_dark = DarkenColour(m_thumb, 51);
    m_highlight = GetSysColour(SysColour::ButtonHighlight);
    m_faceShadow = HalfwayColour(GetSysColour(SysColour::ButtonFace), GetSysColour(SysColour::ButtonShadow));
    m_shadowDark = HalfwayColour(GetSysColour(SysColour::ButtonShadow), GetSysColour(SysColour::DarkShadow));
}

void CTrackBarCtrl::SetChannelColor(COLORREF c)
{
    m_channel = c;
    Derive();
}

void CTrackBarCtrl::SetThumbColor(COLORREF c)
{
    m_thumb = c;
    Derive();
    Refresh(false);
    Update();
}

void CTrackBarCtrl::SetSelectionColor(COLORREF c)
{
    m_selectionColour = c;
    Derive();
    Refresh(false);
    Update();
}

void CTrackBarCtrl::SetRange(int minimum, int maximum)
{
    // Bounds given in reverse are swapped, which keeps m_min <= m_max, as every std::clamp on them
    // requires. The position is pulled into the new range without an event.
    m_min = std::min(minimum, maximum);
    m_max = std::max(minimum, maximum);
    m_pos = std::clamp(m_pos, m_min, m_max);
    Refresh(false);
}

void CTrackBarCtrl::SetPos(int pos)
{
    // Sends no event, so a program that sets the position from its own slider handler does not
    // call itself again.
    m_pos = std::clamp(pos, m_min, m_max);
    Refresh(false);
}

void CTrackBarCtrl::SetSelection(int start, int end)
{
    // Stored as given; SelectionBand limits the ends when drawing, so a selection may be set
    // before the range that holds it.
    m_selStart = start;
    m_selEnd = end;
    Refresh(false);
}

CSliderGeometry CTrackBarCtrl::Geometry() const
{
    CSliderGeometry g;
    const wxSize s = GetClientSize();
    g.client = CSize(s.x, s.y);
    g.vertical = (GetWindowStyle() & TBS_VERT) != 0;
    g.minimum = m_min;
    g.maximum = m_max;
    return g;
}

void CTrackBarCtrl::MoveTo(int pos)
{
    pos = std::clamp(pos, m_min, m_max);
    // An unchanged position sends nothing, so dragging beyond an end or pressing a key at the
    // limit stays silent.
    if (pos == m_pos)
        return;
    // Stored before the event goes out, so that a handler finds the new position in the control.
    m_pos = pos;
    Refresh(false);
    wxCommandEvent ev(wxEVT_SLIDER, GetId());
    ev.SetInt(m_pos);
    ev.SetEventObject(this);
    ProcessWindowEvent(ev);
}

void CTrackBarCtrl::OnMouse(wxMouseEvent& ev)
{
    if (!IsEnabled())
        return;
    const CSliderGeometry g = Geometry();
    const int pixel = g.vertical ? ev.GetY() : ev.GetX();
    // Called before the press or release is acted on, so it comes ahead of any wxEVT_SLIDER the
    // click causes.
    if (ev.GetEventType() == wxEVT_LEFT_DOWN || ev.GetEventType() == wxEVT_LEFT_UP)
        OnLeftButton(ev.GetEventType() == wxEVT_LEFT_DOWN);
    if (ev.GetEventType() == wxEVT_LEFT_DOWN) {
        SetFocus();
        if (g.Thumb(m_pos).PtInRect(CPoint(ev.GetX(), ev.GetY()))) {
            // With the mouse captured, motion and the release still arrive when the pointer leaves
            // the control.
            m_dragging = true;
            CaptureMouse();
        } else {
            // A click beside the thumb moves it one page towards the click.
            MoveTo(m_pos + (pixel < g.PosToPixel(m_pos) ? -m_page : m_page));
        }
        Refresh(false);
    } else if (ev.GetEventType() == wxEVT_MOTION && m_dragging) {
        // The position follows the pointer itself; where on the thumb it was grabbed is not kept.
        MoveTo(g.PixelToPos(pixel));
    } else if (ev.GetEventType() == wxEVT_LEFT_UP && m_dragging) {
        m_dragging = false;
        // wx objects to a release without a capture, so it is checked first.
        if (HasCapture())
            ReleaseMouse();
        Refresh(false);
    } else if (ev.GetEventType() == wxEVT_MOUSEWHEEL) {
        // One step for each wheel event, however far it turned; turning up goes towards the
        // minimum.
        MoveTo(m_pos + (ev.GetWheelRotation() > 0 ? -1 : 1));
    }
}

void CTrackBarCtrl::OnKey(wxKeyEvent& ev)
{
    switch (ev.GetKeyCode()) {
    case WXK_LEFT:
    case WXK_UP:
        // No check against the limits is needed for this or the other keys, as MoveTo clamps.
        MoveTo(m_pos - 1);
        break;
    case WXK_RIGHT:
    case WXK_DOWN:
        MoveTo(m_pos + 1);
        break;
    case WXK_PAGEUP:
        MoveTo(m_pos - m_page);
        break;
    case WXK_PAGEDOWN:
        MoveTo(m_pos + m_page);
        break;
    case WXK_HOME:
        MoveTo(m_min);
        break;
    case WXK_END:
        MoveTo(m_max);
        break;
    default:
        ev.Skip();
    }
}

void CTrackBarCtrl::DrawChannel(wxDC& dc) const
{
    const CSliderGeometry g = Geometry();
    const CRect ch = g.PaintedChannel();
    const COLORREF channel = IsEnabled() ? m_channel : GetSysColour(SysColour::ButtonFace);
    const int thickness = g.vertical ? ch.Width() : ch.Height();
    // Outline and bevel take two pixels on each side, so a thickness of 3 or less has no room for
    // them. The selection and the meter are drawn in any case.
    if (thickness > 3) {
        dc.SetPen(wxPen(ToWx(m_shadowDark), 1));
        dc.SetBrush(wxBrush(ToWx(channel)));
        dc.DrawRoundedRectangle(ch.left, ch.top, ch.Width(), ch.Height(), 2);
        dc.SetPen(wxPen(ToWx(m_faceShadow), 1));
        dc.DrawLine(ch.left + 1, ch.top + 1, ch.right - 1, ch.top + 1);
        dc.DrawLine(ch.left + 1, ch.top + 1, ch.left + 1, ch.bottom - 1);
        dc.SetPen(wxPen(ToWx(m_highlight), 1));
        dc.DrawLine(ch.left + 1, ch.bottom - 2, ch.right - 1, ch.bottom - 2);
        dc.DrawLine(ch.right - 2, ch.top + 1, ch.right - 2, ch.bottom - 1);
    }
    FillSolidRect(dc, g.SelectionBand(m_selStart, m_selEnd), m_selectionColour);
    DrawMeter(dc, ch);
}

void CTrackBarCtrl::DrawThumb(wxDC& dc) const
{
    const CSliderGeometry g = Geometry();
    const CRect t = g.Thumb(m_pos);
    const COLORREF face = m_dragging ? DarkenColour(m_thumb, 51) : m_thumb;
    const long style = GetWindowStyle();
    dc.SetPen(wxPen(ToWx(GetSysColour(SysColour::WindowFrame)), 1));
    dc.SetBrush(wxBrush(ToWx(face)));
    if (style & TBS_BOTH) {
        dc.DrawRoundedRectangle(t.left, t.top, t.Width(), t.Height(), 2);
        dc.SetPen(wxPen(ToWx(m_light1), 1));
        dc.DrawLine(t.left + 1, t.top + 1, t.right - 1, t.top + 1);
        dc.DrawLine(t.left + 1, t.top + 1, t.left + 1, t.bottom - 1);
        dc.SetPen(wxPen(ToWx(m_dark), 1));
        dc.DrawLine(t.left + 1, t.bottom - 2, t.right - 1, t.bottom - 2);
        dc.DrawLine(t.right - 2, t.top + 1, t.right - 2, t.bottom - 1);
    } else {
        // A pointed thumb: the point is half the thumb's width long.
        const bool towardsStart = (style & TBS_TOP) != 0;
        // Right and bottom lie just outside the rectangle, hence the -1 in the corners. A
        // horizontal thumb at (0, 0)-(11, 19) pointing down has point = 5 and mid = 5, giving (0,
        // 0), (10, 0), (10, 13), (5, 18), (0, 13).
        std::vector<wxPoint> pts;
        if (!g.vertical) {
            const int point = t.Width() / 2;
            const int mid = t.left + t.Width() / 2;
            if (towardsStart)
                pts = {{t.left, t.top + point},
                       {mid, t.top},
                       {t.right - 1, t.top + point},
                       {t.right - 1, t.bottom - 1},
                       {t.left, t.bottom - 1}};
            else
                pts = {{t.left, t.top},
                       {t.right - 1, t.top},
                       {t.right - 1, t.bottom - 1 - point},
                       {mid, t.bottom - 1},
                       {t.left, t.bottom - 1 - point}};
        } else {
            // The thumb's extent along the channel is its height here, so the point is measured
            // from that and lies on the left or right side.
            const int point = t.Height() / 2;
            const int mid = t.top + t.Height() / 2;
            if (towardsStart)
                pts = {{t.left + point, t.top},
                       {t.right - 1, t.top},
                       {t.right - 1, t.bottom - 1},
                       {t.left + point, t.bottom - 1},
                       {t.left, mid}};
            else
                pts = {{t.left, t.top},
                       {t.right - 1 - point, t.top},
                       {t.right - 1, mid},
                       {t.right - 1 - point, t.bottom - 1},
                       {t.left, t.bottom - 1}};
        }
        dc.DrawPolygon(static_cast<int>(pts.size()), pts.data());
    }
    // Here across is the extent along the channel, unlike in CSliderGeometry::Thumb, where it is
    // the other one.
    const int across = g.vertical ? t.Height() : t.Width();
    if (IsEnabled() && across > 5) {
        // Grip lines across the thumb, 5 pixels in from both ends.
        const int length = g.vertical ? t.Width() : t.Height();
        // Light and dark lines alternate, beginning with a light one. A horizontal thumb 11 wide
        // with its left at 20 gets seven, at x = 22 to 28.
        for (int k = 1; k <= (across > 9 ? 7 : 4); ++k) {
            const bool light = (k % 2) == 1;
            dc.SetPen(wxPen(ToWx(light ? m_light1 : m_dark), 1));
            if (g.vertical)
                dc.DrawLine(t.left + 5, t.top + k + 1, t.left + length - 5, t.top + k + 1);
            else
                dc.DrawLine(t.left + k + 1, t.top + 5, t.left + k + 1, t.top + length - 5);
        }
    }
}

COLORREF CTrackBarCtrl::BackgroundColour() const
{
    return GetSysColour(SysColour::ButtonFace);
}

void CTrackBarCtrl::DrawAll(wxDC& dc) const
{
    const wxSize s = GetClientSize();
    // Nothing else clears the background, so it is filled first; the thumb comes last to lie over
    // the channel and its selection.
    FillSolidRect(dc, CRect(0, 0, s.x, s.y), BackgroundColour());
    DrawChannel(dc);
    DrawThumb(dc);
}

void CTrackBarCtrl::OnPaint(wxPaintEvent&)
{
    // Draws to a buffer and copies it in one go to avoid flicker; this class relies on the
    // wxBG_STYLE_PAINT set in the constructor.
    wxAutoBufferedPaintDC dc(this);
    DrawAll(dc);
}
