#include "DlgAVStatus.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include "LevelSliderCtrl.h"
#include "ui/Gdi.h"

CDlgAVStatus::CDlgAVStatus(wxWindow* parent) : wxPanel(parent, IDD)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_slider = new CLevelSliderCtrl(this, wxID_ANY);
    m_slider->SetRange(0, 100);
    m_slider->SetPos(0);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        LayoutPane();
    });
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        Paint(dc);
    });
}

CRect CDlgAVStatus::TextRect() const
{
    const wxSize c = GetClientSize();
    return CRect(0, 0, m_showLevel ? c.x - c.x / 5 : c.x, c.y);
}

void CDlgAVStatus::LayoutPane()
{
    const wxSize c = GetClientSize();
    if (m_showLevel) {
        m_slider->SetSize(c.x - c.x / 5, 0, c.x / 5, c.y);
        m_slider->Show();
    } else {
        m_slider->Hide();
    }
    Refresh(false);
}

void CDlgAVStatus::Paint(wxDC& dc)
{
    const wxSize c = GetClientSize();
    FillSolidRect(dc, CRect(0, 0, c.x, c.y), kYellow);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(wxFont(wxFontInfo(9).FaceName("Tahoma")));
    dc.SetClippingRegion(ToWx(TextRect()));
    dc.DrawText(m_text, 0, -2);
    dc.DestroyClippingRegion();
}

void CDlgAVStatus::SetStatusText(const std::wstring& text)
{
    m_text = text;
    Refresh(false);
}

void CDlgAVStatus::SetVolume(int level)
{
    m_slider->SetLevel(level);
}

void CDlgAVStatus::SetPos(int pos)
{
    m_slider->SetPos(pos);
}
