/*
 * Draws a horizontal slider from images and lets the mouse drag it. ThumbRect turns a position
 * into pixels and PixelToPos does the reverse, so the two have to be changed together. Mouse input
 * stores the position through SetPos and then posts m_message to the parent, with 0 while dragging
 * and 1 when the drag ends. SetPos and SetRange themselves repaint but post nothing.
 */
#include "uibase/MeSlider.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "ui/Gdi.h"
#include "uibase/WindowMessage.h"

MeSlider::MeSlider() = default;

MeSlider::MeSlider(wxWindow* parent, UINT id, const CRect& rect) { Create(parent, id, rect); }

bool MeSlider::Create(wxWindow* parent, UINT id, const CRect& rect)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, static_cast<int>(id), wxPoint(rect.left, rect.top),
                           wxSize(rect.Width(), rect.Height()), wxBORDER_NONE))
        return false;
    Bind(wxEVT_PAINT, &MeSlider::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &MeSlider::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &MeSlider::OnMouse, this);
    Bind(wxEVT_MOTION, &MeSlider::OnMouse, this);
    // wx demands this handler from a window that captures the mouse. The capture is already gone
    // here, so the drag ends without ReleaseMouse.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        if (m_dragging) {
            m_dragging = false;
            Notify(true);
        }
    });
    return true;
}

bool MeSlider::LoadBitmaps(const wxImage& channel, const wxImage& played, const wxImage& thumb)
{
    m_channel = channel;
    m_played = played;
    m_thumb = thumb;
    Refresh(false);
    return thumb.IsOk();
}

void MeSlider::SetRange(int minimum, int maximum)
{
    m_min = minimum;
    // std::clamp needs a maximum that is not below the minimum.
    m_max = std::max(minimum, maximum);
    m_pos = std::clamp(m_pos, m_min, m_max);
    Refresh(false);
}

void MeSlider::SetPos(int pos)
{
    m_pos = std::clamp(pos, m_min, m_max);
    Refresh(false);
}

int MeSlider::ThumbWidth() const { return m_thumb.IsOk() ? m_thumb.GetWidth() : 8; }

// The left edge travels over the client width less the thumb. Width 108, thumb 8 and range 0 to 50
// give a travel of 100, so position 25 puts the left edge at 50. The product is 64-bit, as a large
// range times the travel may not fit an int.
CRect MeSlider::ThumbRect(int pos) const
{
    const wxSize sz = GetClientSize();
    const int tw = ThumbWidth();
    const int travel = std::max(0, sz.x - tw);
    const int span = m_max - m_min;
    const int x = span > 0 ? static_cast<int>(static_cast<long long>(pos - m_min) * travel / span) : 0;
    return CRect(x, 0, x + tw, sz.y);
}

// Takes x as the middle of the thumb and rounds to the nearest position. With the numbers used for
// ThumbRect, x = 54 gives v = 50 * 50 = 2500 and (2500 + 50) / 100 = 25. Points beyond the ends
// are clamped.
int MeSlider::PixelToPos(int x) const
{
    const int tw = ThumbWidth();
    const int travel = std::max(1, GetClientSize().x - tw);
    const long long v = static_cast<long long>(x - tw / 2) * (m_max - m_min);
    return std::clamp(m_min + static_cast<int>((v + travel / 2) / travel), m_min, m_max);
}

void MeSlider::Notify(bool released) { PostWindowMessage(GetParent(), m_message, released ? 1 : 0); }

void MeSlider::OnMouse(wxMouseEvent& ev)
{
    if (!IsEnabled())
        return;
    if (ev.LeftDown()) {
        m_dragging = true;
        if (!HasCapture())
            CaptureMouse();
        SetPos(PixelToPos(ev.GetX()));
        Notify(false);
    } else if (ev.Dragging() && m_dragging) {
        const int pos = PixelToPos(ev.GetX());
        if (pos != m_pos) {
            SetPos(pos);
            Notify(false);
        }
    } else if (ev.LeftUp() && m_dragging) {
        m_dragging = false;
        if (HasCapture())
            ReleaseMouse();
        SetPos(PixelToPos(ev.GetX()));
        Notify(true);
    }
}

void MeSlider::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    FillSolidRect(dc, CRect(0, 0, sz.x, sz.y), FromWx(GetParent() ? GetParent()->GetBackgroundColour() : *wxWHITE));
    const CRect thumb = ThumbRect(m_pos);
    const int mid = thumb.left + thumb.Width() / 2;
    if (m_channel.IsOk()) {
        const int ch = m_channel.GetHeight();
        const wxImage bar = m_channel.Scale(std::max(1, sz.x), ch);
        DrawImage(dc, bar, 0, (sz.y - ch) / 2);
    }
    // Stretched from the left edge to the middle of the thumb; an image cannot be scaled to zero
    // width, hence the check.
    if (m_played.IsOk() && mid > 0) {
        const int ph = m_played.GetHeight();
        DrawImage(dc, m_played.Scale(mid, ph), 0, (sz.y - ph) / 2);
    }
    // Without a thumb image a grey block stands in, 8 wide to match ThumbWidth.
    wxImage thumbImage = m_thumb.IsOk() ? m_thumb : wxImage(8, std::max(1, sz.y));
    if (!m_thumb.IsOk())
        thumbImage.SetRGB(wxRect(0, 0, 8, thumbImage.GetHeight()), 90, 90, 90);
    if (!IsEnabled())
        thumbImage = thumbImage.ConvertToGreyscale();
    DrawImage(dc, thumbImage, thumb.left, (sz.y - thumbImage.GetHeight()) / 2);
}
