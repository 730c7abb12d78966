/*
 * Extends the skinned slider with a picture for its thumb and a window message for its changes.
 * Slider events are posted with their value to the window given to SetHwndNotify, and still pass
 * on to other handlers.
 */
#include "uibase/MsnSliderCtrl.h"

#include "ui/Gdi.h"
#include "uibase/WindowMessage.h"

CMsnSliderCtrl::CMsnSliderCtrl(wxWindow* parent, UINT id, const CRect& rect, long style)
    : CSkinSliderCtrl(parent, static_cast<wxWindowID>(id), wxPoint(rect.left, rect.top),
                      wxSize(rect.Width(), rect.Height()), style)
{
    Bind(wxEVT_SLIDER, [this](wxCommandEvent& ev) {
        if (m_notify && m_message)
            PostWindowMessage(m_notify, m_message, ev.GetInt());
        ev.Skip();
    });
}

void CMsnSliderCtrl::SetThumbRes(const wxImage& thumb, int size)
{
    // An invalid image or size leaves m_thumb empty, and DrawThumb then falls back to the base
    // class.
    m_thumb = thumb.IsOk() && size > 0 ? thumb.Scale(size, size, wxIMAGE_QUALITY_HIGH) : wxImage();
    m_thumbSize = size;
    Refresh(false);
}

void CMsnSliderCtrl::SetHwndNotify(wxWindow* window, UINT message)
{
    m_notify = window;
    m_message = message;
}

void CMsnSliderCtrl::DrawThumb(wxDC& dc) const
{
    if (!m_thumb.IsOk()) {
        CSkinSliderCtrl::DrawThumb(dc);
        return;
    }
    const CRect t = Geometry().Thumb(GetPos());
    // Centred: a picture of size 16 in a thumb 20 wide starts 2 pixels in.
    DrawImage(dc, m_thumb, t.left + (t.Width() - m_thumbSize) / 2, t.top + (t.Height() - m_thumbSize) / 2);
}
