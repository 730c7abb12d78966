/*
 * Draws static text character by character over a colour and an optional bitmap, with adjustable
 * margins and spacing. The setters store their value and ask for a repaint; OnPaint reads what
 * they stored and has LayoutStaticText place the characters.
 */
#include "uibase/MyMStatic.h"

#include <wx/dcbuffer.h>

#include "uibase/StaticTextLayout.h"

CMyMStatic::CMyMStatic(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect)
{
    Create(parent, id, text, rect);
}

bool CMyMStatic::Create(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect)
{
    // The default GUI font of the original desktop, 8 points, in "Tahoma".
    m_font.face = L"Tahoma";
    // At 96 dpi, 8 points are 8 * 96 / 72 = 10.67, rounded up to 11 pixels.
    m_font.pixelHeight = 11;
    m_text = text;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxWindow::Create(parent, static_cast<int>(id), wxPoint(rect.left, rect.top), wxSize(rect.Width(), rect.Height()),
                          wxBORDER_NONE))
        return false;
    Bind(wxEVT_PAINT, &CMyMStatic::OnPaint, this);
    return true;
}

void CMyMStatic::SetTextColor(COLORREF colour)
{
    m_textColour = colour;
    Refresh(false);
}

void CMyMStatic::SetBkColor(COLORREF colour)
{
    m_bkColour = colour;
    Refresh(false);
}

void CMyMStatic::SetLeftMargin(int x)
{
    m_leftMargin = x;
    Refresh(false);
}

void CMyMStatic::SetTopMargin(int y)
{
    m_topMargin = y;
    Refresh(false);
}

void CMyMStatic::SetCharSpacing(int pixels)
{
    m_charSpacing = pixels;
    Refresh(false);
}

void CMyMStatic::SetLineSpacing(int pixels)
{
    m_lineSpacing = pixels;
    Refresh(false);
}

// When loading fails the earlier bitmap is gone too, and the plain background colour shows.
bool CMyMStatic::SetBitmap(const std::wstring& path)
{
    const bool ok = m_bitmap.SetBitmap(path);
    Refresh(false);
    return ok;
}

void CMyMStatic::SetBold(bool bold)
{
    m_font.weight = bold ? 700 : 400;
    Refresh(false);
    // Repaints at once instead of waiting for the event loop.
    Update();
}

void CMyMStatic::SetWindowText(const std::wstring& text)
{
    m_text = text;
    SetLabel(text);
    Refresh(false);
}

// The margins move the left and top edges and kRightGap trims the right one; the bottom stays at
// the client edge.
CRect CMyMStatic::TextBox(CSize client) const
{
    CRect box(0, 0, client.cx, client.cy);
    box.left += m_leftMargin;
    box.top += m_topMargin;
    box.right -= kRightGap;
    return box;
}

void CMyMStatic::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ToWx(m_bkColour)));
    dc.DrawRectangle(0, 0, sz.x, sz.y);
    // Comes after the colour, which would cover it, and before the text.
    m_bitmap.drawOnDc(dc, CRect(0, 0, sz.x, sz.y));
    // The font has to be set before the layout, whose callback measures characters with this DC.
    dc.SetFont(MakeFont(m_font));
    dc.SetTextForeground(ToWx(m_textColour));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const CRect box = TextBox(CSize(sz.x, sz.y));
    // One fixed sample character gives the height for all lines, so line height does not depend on
    // the text shown.
    const int lineHeight = dc.GetTextExtent(wxString(wxUniChar(0xB0AE))).y + m_lineSpacing;
    const CStaticLayout layout = LayoutStaticText(
        m_text, box.left, box.top, box.right, box.bottom, lineHeight,
        [&dc](wchar_t ch) { return dc.GetTextExtent(wxString(wxUniChar(ch))).x; }, m_charSpacing);
    for (const CPlacedChar& c : layout.chars) {
        // After painting, m_x and m_y hold the place of the last thing drawn, which is the
        // ellipsis if there is one.
        m_x = c.x;
        m_y = c.y;
        dc.DrawText(wxString(wxUniChar(c.ch)), c.x, c.y);
    }
    if (layout.ellipsis) {
        m_x = layout.ellipsisX;
        m_y = layout.ellipsisY;
        dc.DrawText(L"...", layout.ellipsisX, layout.ellipsisY);
    }
}
