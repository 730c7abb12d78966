#include "ui/FrozenScreen.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>

#include "ui/Screenshot.h"

CFrozenScreen::CFrozenScreen()
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CFrozenScreen::OnPaint, this);
    // A frame stretches its only child over itself; the marks placed on
    // the picture keep their own places.
    Bind(wxEVT_SIZE, [](wxSizeEvent&) {});
}

void CFrozenScreen::FreezeScreen()
{
    const wxRect r = wxDisplay(0u).GetGeometry();
    m_screen = GrabScreen(CRect(r.x, r.y, r.x + r.width, r.y + r.height));
    if (!m_screen.IsOk())
        m_screen = wxImage(r.width, r.height);  // a blank picture, as without a screen
    m_shown = wxBitmap(m_screen);
    SetSize(r);
    Show();
    Raise();
    Refresh(false);
}

wxImage CFrozenScreen::Part(const wxRect& rect) const
{
    if (!m_screen.IsOk())
        return wxImage();
    const wxRect clipped = rect.Intersect(wxRect(0, 0, m_screen.GetWidth(), m_screen.GetHeight()));
    if (clipped.IsEmpty())
        return wxImage();
    return m_screen.GetSubImage(clipped);
}

void CFrozenScreen::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    if (m_shown.IsOk())
        dc.DrawBitmap(m_shown, 0, 0);
    DrawOver(dc);
}
