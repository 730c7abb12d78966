/*
 * A multi-line edit that resizes itself to its content. A text change runs AdjustRect, which
 * measures the text with FittingSize in the current font and sets the window to that size, so the
 * rectangle given to Create holds only until the first change.
 */
#include "uibase/EditEx.h"

#include <algorithm>

#include <wx/dcclient.h>

namespace {
// Room around the text for the caret and the edit's own margins.
constexpr int kPadX = 12;
constexpr int kPadY = 8;
}  // namespace

CEditEx::CEditEx() = default;

CEditEx::CEditEx(wxWindow* parent, UINT id, const CRect& rect) { Create(parent, id, rect); }

bool CEditEx::Create(wxWindow* parent, UINT id, const CRect& rect)
{
    if (!wxTextCtrl::Create(parent, static_cast<int>(id), wxEmptyString, wxPoint(rect.left, rect.top),
                            wxSize(rect.Width(), rect.Height()), wxTE_MULTILINE | wxTE_NO_VSCROLL | wxBORDER_SIMPLE))
        return false;
    // Bound only once the native control exists. Skip lets other handlers of the text event run
    // too.
    Bind(wxEVT_TEXT, [this](wxCommandEvent& ev) {
        AdjustRect();
        ev.Skip();
    });
    return true;
}

void CEditEx::setFont(const CFontSpec& font)
{
    m_font = font;
    SetFont(MakeFont(font));
    // The stored colour goes in with the font, so the default style for new text carries both.
    SetDefaultStyle(wxTextAttr(ToWx(m_colour), wxNullColour, MakeFont(font)));
}

void CEditEx::textColor(COLORREF colour)
{
    m_colour = colour;
    SetForegroundColour(ToWx(colour));
    SetDefaultStyle(wxTextAttr(ToWx(colour)));
    Refresh();
}

// Width is the widest line, height the number of lines. A final line break counts as a further
// empty line: "ab\n" is two lines, so at a line height of 16 the height is 2 * 16 + 8 = 40.
CSize CEditEx::FittingSize(const std::wstring& text) const
{
    wxClientDC dc(const_cast<CEditEx*>(this));
    dc.SetFont(GetFont());
    const int lineHeight = dc.GetCharHeight();
    int widest = dc.GetTextExtent(L"W").x;
    int lines = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(L'\n', start);
        const std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // The extra W leaves room for the next character before the window has grown.
        widest = std::max(widest, dc.GetTextExtent(line + L"W").x);
        ++lines;
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return CSize(widest + kPadX, lines * lineHeight + kPadY);
}

void CEditEx::AdjustRect()
{
    const CSize s = FittingSize(GetValue().ToStdWstring());
    SetSize(s.cx, s.cy);
}
