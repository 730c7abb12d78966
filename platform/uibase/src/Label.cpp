/*
 * Draws a text label that paints its own background and can act as a link. Painting reads the text
 * and colours kept in the members, so their setters store the value, ask for a repaint and return
 * the label for chained calls. In link mode a left click is turned into a button event, so a
 * parent handles the label as it would a button.
 */
#include "uibase/Label.h"

#include <wx/dcbuffer.h>

#include "ui/Gdi.h"

CLabel::CLabel() : m_bk(GetSysColour(SysColour::ButtonFace)) {}

CLabel::CLabel(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect)
    : m_bk(GetSysColour(SysColour::ButtonFace))
{
    Create(parent, id, text, rect);
}

bool CLabel::Create(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect)
{
    m_text = text;
    // The auto-buffered DC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxWindow::Create(parent, static_cast<int>(id), wxPoint(rect.left, rect.top), wxSize(rect.Width(), rect.Height()),
                          wxBORDER_NONE))
        return false;
    Bind(wxEVT_PAINT, &CLabel::OnPaint, this);
    Bind(wxEVT_LEFT_UP, &CLabel::OnClick, this);
    return true;
}

CLabel& CLabel::SetBkColor(COLORREF colour)
{
    m_bk = colour;
    Refresh(false);
    return *this;
}

CLabel& CLabel::SetTextColor(COLORREF colour)
{
    m_fg = colour;
    Refresh(false);
    return *this;
}

CLabel& CLabel::SetText(const std::wstring& text)
{
    m_text = text;
    SetLabel(text);
    Refresh(false);
    return *this;
}

CLabel& CLabel::SetLink(bool link)
{
    m_link = link;
    SetCursor(link ? m_cursor : wxNullCursor);
    return *this;
}

CLabel& CLabel::SetLinkCursor(const wxCursor& cursor)
{
    m_cursor = cursor;
    if (m_link)
        SetCursor(m_cursor);
    return *this;
}

void CLabel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    FillSolidRect(dc, CRect(0, 0, sz.x, sz.y), m_bk);
    if (!m_text.empty()) {
        dc.SetFont(GetFont());
        dc.SetTextForeground(ToWx(m_fg));
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        // Centred vertically: text 16 high in a label 20 high starts at y = 2.
        dc.DrawText(m_text, 0, (sz.y - dc.GetTextExtent(m_text).y) / 2);
    }
}

void CLabel::OnClick(wxMouseEvent& ev)
{
    // Skipped before the test, so wx's own handling of the release runs for plain labels too.
    ev.Skip();
    if (!m_link || !IsEnabled())
        return;
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
}
