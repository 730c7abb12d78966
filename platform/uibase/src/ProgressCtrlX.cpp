/*
 * Draws a progress bar with a gradient fill and a centred text. Range, position, colours and
 * format are plain state that each setter changes before it asks for a repaint; OnPaint derives
 * the filled width and the text from them through GetPercent and GetShownText.
 */
#include "uibase/ProgressCtrlX.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "ui/Gdi.h"

CProgressCtrlX::CProgressCtrlX() = default;

CProgressCtrlX::CProgressCtrlX(wxWindow* parent, UINT id, const CRect& rect) { Create(parent, id, rect); }

bool CProgressCtrlX::Create(wxWindow* parent, UINT id, const CRect& rect)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, static_cast<int>(id), wxPoint(rect.left, rect.top),
                           wxSize(rect.Width(), rect.Height()), wxBORDER_SIMPLE))
        return false;
    Bind(wxEVT_PAINT, &CProgressCtrlX::OnPaint, this);
    return true;
}

void CProgressCtrlX::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
    // std::clamp needs its bounds in order, so min and max allow a range given backwards. The
    // position moves only if it falls outside the new range.
    m_pos = std::clamp(m_pos, std::min(lower, upper), std::max(lower, upper));
    Refresh(false);
}

void CProgressCtrlX::SetPos(int pos)
{
    m_pos = std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    Refresh(false);
}

int CProgressCtrlX::GetPercent() const
{
    if (m_upper == m_lower)
        return 0;
    // Works for a reversed range too: from 100 to 0 at position 75 it is -25 * 100 / -100 = 25.
    // The 64-bit product keeps the multiplication by 100 from overflowing.
    return static_cast<int>(static_cast<long long>(m_pos - m_lower) * 100 / (m_upper - m_lower));
}

void CProgressCtrlX::SetBkColor(COLORREF colour)
{
    m_bk = colour;
    Refresh(false);
}

void CProgressCtrlX::SetTextColor(COLORREF colour)
{
    m_fg = colour;
    Refresh(false);
}

void CProgressCtrlX::SetGradientColors(COLORREF start, COLORREF end)
{
    m_from = start;
    m_to = end;
    Refresh(false);
}

void CProgressCtrlX::SetTextFormat(const std::wstring& format, bool percent)
{
    m_format = format;
    m_percent = percent;
    Refresh(false);
}

// Replaces the first %d with the percentage or the raw position and turns %% into one percent
// sign; at 25 percent "%d%%" gives "25%". A second %d, or a percent sign before another character,
// stays as written.
std::wstring CProgressCtrlX::GetShownText() const
{
    // The format is filled by hand: it is no printf format, so a stray
    // conversion in it cannot read what is not there.
    std::wstring out;
    bool filled = false;
    for (std::size_t i = 0; i < m_format.size(); ++i) {
        if (m_format[i] == L'%' && i + 1 < m_format.size()) {
            if (m_format[i + 1] == L'%') {
                out += L'%';
                ++i;
                continue;
            }
            if (m_format[i + 1] == L'd' && !filled) {
                out += std::to_wstring(m_percent ? GetPercent() : m_pos);
                filled = true;
                ++i;
                continue;
            }
        }
        out += m_format[i];
    }
    return out;
}

void CProgressCtrlX::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    FillSolidRect(dc, CRect(0, 0, sz.x, sz.y), m_bk);
    // At 25 percent a 300 pixel wide bar is filled for 75 pixels.
    const int filled = sz.x * std::clamp(GetPercent(), 0, 100) / 100;
    if (filled > 0)
        GradientFill(dc, CRect(0, 0, filled, sz.y), m_from, m_to, true);
    const std::wstring text = GetShownText();
    if (!text.empty()) {
        dc.SetFont(GetFont());
        dc.SetTextForeground(ToWx(m_fg));
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        const wxSize t = dc.GetTextExtent(text);
        dc.DrawText(text, (sz.x - t.x) / 2, (sz.y - t.y) / 2);
    }
}
