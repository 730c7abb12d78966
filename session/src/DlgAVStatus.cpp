#include "DlgAVStatus.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "LevelSliderCtrl.h"
#include "ui/Gdi.h"

namespace {

// Tahoma at 9 points on a 96-dpi screen: 12 pixels, whose letters above
// the baseline just fill the line when drawn 2 pixels above it. Fonts that
// stand in for it here draw taller, so the size comes down until the
// tallest and lowest letters the line shows fit its 10 rows.
constexpr int kLargestPixels = 12;
constexpr int kSmallestPixels = 7;
// A Chinese name, the figures in parentheses, a descender.
constexpr const wchar_t* kProbe = L"爱国Ag(0)|";

struct tagLineFont {
    wxFont font;
    int top = 0;
};

// Rows [first, last] of the probe's ink drawn at y 0 in font; first > last
// when nothing was drawn.
std::pair<int, int> InkRows(const wxFont& font)
{
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    dc.SetFont(font);
    const wxSize extent = dc.GetTextExtent(kProbe);
    bitmap = wxBitmap(extent.x + 2, extent.y + 2, 24);
    dc.SelectObject(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText(kProbe, 0, 0);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    int first = image.GetHeight(), last = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) < 128) {
                first = std::min(first, y);
                last = y;
                break;
            }
    return {first, last};
}

const tagLineFont& LineFont()
{
    // The fonts do not change while the program runs.
    static const tagLineFont chosen = [] {
        tagLineFont out;
        for (int pixels = kLargestPixels; pixels >= kSmallestPixels; --pixels) {
            out.font = wxFont(wxFontInfo(wxSize(0, pixels)).FaceName("Tahoma"));
            const auto [first, last] = InkRows(out.font);
            const int height = last - first + 1;
            if (height <= 0) {
                out.top = -2;
                break;
            }
            out.top = (CDlgAVStatus::kHeight - height) / 2 - first;
            if (height <= CDlgAVStatus::kHeight)
                break;
        }
        return out;
    }();
    return chosen;
}

}  // namespace

CDlgAVStatus::CDlgAVStatus(wxWindow* parent) : wxPanel(parent, IDD)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(LineFont().font);
    m_textTop = LineFont().top;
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
    dc.SetFont(GetFont());
    dc.SetClippingRegion(ToWx(TextRect()));
    dc.DrawText(m_text, 0, m_textTop);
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
