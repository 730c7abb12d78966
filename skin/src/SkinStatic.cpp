/*
 * Paints a text label in the skin's font and background colour and reports a click on it as a
 * wxEVT_BUTTON event carrying its own id.
 */
#include "skin/SkinStatic.h"

#include <wx/dcbuffer.h>

#include "skin/SkinApi.h"
#include "skin/SkinResources.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"

CSkinStatic::CSkinStatic(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE)
{
    SetLabel(text);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CSkinStatic::OnPaint, this);
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& ev) {
        // Letting go of the button outside the control is no click.
        if (!GetClientRect().Contains(ev.GetPosition()))
            return;
        wxCommandEvent click(wxEVT_BUTTON, GetId());
        click.SetEventObject(this);
        ProcessWindowEvent(click);
    });
}

wxSize CSkinStatic::DoGetBestSize() const
{
    const CSize t = MeasureText(SkinResources().GetFontSpec(m_bold ? CSkinResources::FontBold : CSkinResources::FontNormal),
                                GetLabel().ToStdWstring());
    return wxSize(t.cx + 2, t.cy + 2);
}

void CSkinStatic::SetText(const std::wstring& text, COLORREF colour, bool bold)
{
    m_colour = colour;
    m_bold = bold;
    SetLabel(text);
    // Colour and weight can change while the text stays the same, so the repaint is asked for
    // here.
    Refresh(false);
}

void CSkinStatic::SetHandCursor(bool on)
{
    // wxNullCursor brings back the default cursor.
    SetCursor(on ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
}

// The base class call is qualified because this method hides it and would otherwise call itself.
void CSkinStatic::SetToolTip(const std::wstring& tip)
{
    if (tip.empty())
        UnsetToolTip();
    else
        wxControl::SetToolTip(tip);
}

void CSkinStatic::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize s = GetClientSize();
    // Covers the whole area, as wxBG_STYLE_PAINT means nothing is erased beforehand.
    FillSolidRect(dc, CRect(0, 0, s.x, s.y), GetDialogBkColor());
    dc.SetFont(SkinResources().GetFont(m_bold ? CSkinResources::FontBold : CSkinResources::FontNormal));
    dc.SetTextForeground(ToWx(m_colour));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    int accel = -1;
    // accel receives the position of the mnemonic letter, which DrawLabel underlines.
    const std::wstring text = StripMnemonic(GetLabel().ToStdWstring(), &accel);
    dc.DrawLabel(text, wxRect(0, 0, s.x, s.y), wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, accel);
}
