/*
 * Draws and scrolls a list of text lines by hand. Adding or deleting a line passes the measured
 * widths to m_extent, and the answer, together with the line count, gives the virtual size that
 * the scroll bars follow. Clicks and keys end in SetCurSel, and OnPaint draws the lines in view.
 * m_sel is -1 or a valid index, and inserting or deleting shifts it so that it stays with the same
 * text.
 */
#include "shell/HListBox.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "ui/Gdi.h"

CHListBox::CHListBox() = default;

CHListBox::CHListBox(wxWindow* parent, UINT id, const CRect& rect) { Create(parent, id, rect); }

bool CHListBox::Create(wxWindow* parent, UINT id, const CRect& rect)
{
    // wxAutoBufferedPaintDC in OnPaint needs this style; it also stops the system from erasing the
    // background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxScrolled<wxWindow>::Create(parent, static_cast<int>(id), wxPoint(rect.left, rect.top),
                                       wxSize(rect.Width(), rect.Height()),
                                       wxBORDER_SUNKEN | wxHSCROLL | wxVSCROLL | wxWANTS_CHARS))
        return false;
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    // Two pixels more than the text: OnPaint draws it one pixel down, which leaves one above and
    // one below.
    m_lineHeight = dc.GetCharHeight() + 2;
    // Across, a scroll unit is one pixel; down, it is one line, so OnKey can use the view start as
    // a line index.
    SetScrollRate(1, m_lineHeight);
    Bind(wxEVT_PAINT, &CHListBox::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CHListBox::OnLeftDown, this);
    Bind(wxEVT_KEY_DOWN, &CHListBox::OnKey, this);
    UpdateVirtualSize();
    return true;
}

int CHListBox::TextWidth(const std::wstring& text) const
{
    // wxClientDC wants a non-const window, though measuring changes nothing. The font must be the
    // one OnPaint draws with, or the extent would not fit the text.
    wxClientDC dc(const_cast<CHListBox*>(this));
    dc.SetFont(GetFont());
    return dc.GetTextExtent(text).x;
}

int CHListBox::AddString(const std::wstring& text)
{
    m_lines.push_back(text);
    SetHorizontalExtent(m_extent.OnAdd(TextWidth(text)));
    return GetCount() - 1;
}

int CHListBox::InsertString(int index, const std::wstring& text)
{
    if (index < -1 || index > GetCount())
        return LB_ERR;
    const int at = index == -1 ? GetCount() : index;
    m_lines.insert(m_lines.begin() + at, text);
    if (m_sel >= at)
        ++m_sel;
    SetHorizontalExtent(m_extent.OnAdd(TextWidth(text)));
    return at;
}

int CHListBox::DeleteString(int index)
{
    if (index < 0 || index >= GetCount())
        return LB_ERR;
    m_lines.erase(m_lines.begin() + index);
    if (m_sel == index)
        m_sel = -1;
    else if (m_sel > index)
        --m_sel;
    // The deleted line may have been the widest, so the remaining ones are measured again; the
    // cost grows with the length of the list.
    std::vector<int> widths;
    widths.reserve(m_lines.size());
    for (const std::wstring& line : m_lines)
        widths.push_back(TextWidth(line));
    SetHorizontalExtent(m_extent.OnDelete(widths));
    return GetCount();
}

void CHListBox::ResetContent()
{
    m_lines.clear();
    m_sel = -1;
    m_extent.OnReset();
    // The scroll range stays until the next line sets it.
    UpdateVirtualSize();
}

std::wstring CHListBox::GetText(int index) const
{
    return index >= 0 && index < GetCount() ? m_lines[static_cast<std::size_t>(index)] : std::wstring();
}

int CHListBox::SetCurSel(int index)
{
    if (index < -1 || index >= GetCount())
        return LB_ERR;
    m_sel = index;
    Refresh(false);
    return index;
}

void CHListBox::SetHorizontalExtent(int extent)
{
    m_hExtent = std::max(0, extent);
    UpdateVirtualSize();
}

void CHListBox::UpdateVirtualSize()
{
    SetVirtualSize(m_hExtent, GetCount() * m_lineHeight);
    Refresh(false);
}

void CHListBox::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    DoPrepareDC(dc);
    const wxSize client = GetClientSize();
    // After DoPrepareDC the drawing coordinates are those of the whole list, and this is the
    // view's top left corner in them.
    const wxPoint origin = CalcUnscrolledPosition(wxPoint(0, 0));
    // The highlight bar covers the full scroll range, so it has no end in sight when the view is
    // moved right.
    const int width = std::max(client.x, m_hExtent);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ToWx(GetSysColour(SysColour::Window))));
    dc.DrawRectangle(origin.x, origin.y, client.x, client.y);
    dc.SetFont(GetFont());
    const int first = std::max(0, origin.y / m_lineHeight);
    const int last = std::min(GetCount(), (origin.y + client.y) / m_lineHeight + 1);
    for (int i = first; i < last; ++i) {
        const int y = i * m_lineHeight;
        const bool selected = i == m_sel;
        if (selected) {
            dc.SetBrush(wxBrush(ToWx(GetSysColour(SysColour::Highlight))));
            dc.DrawRectangle(0, y, width, m_lineHeight);
        }
        dc.SetTextForeground(ToWx(GetSysColour(selected ? SysColour::HighlightText : SysColour::WindowText)));
        dc.DrawText(m_lines[static_cast<std::size_t>(i)], 2, y + 1);
    }
}

void CHListBox::OnLeftDown(wxMouseEvent& ev)
{
    SetFocus();
    const wxPoint p = CalcUnscrolledPosition(ev.GetPosition());
    const int line = p.y / m_lineHeight;
    // A click below the last line leaves the selection as it is.
    if (line >= 0 && line < GetCount())
        SetCurSel(line);
}

void CHListBox::OnKey(wxKeyEvent& ev)
{
    int next = m_sel;
    switch (ev.GetKeyCode()) {
    case WXK_UP: next = std::max(0, m_sel - 1); break;
    case WXK_DOWN: next = std::min(GetCount() - 1, m_sel + 1); break;
    case WXK_HOME: next = 0; break;
    case WXK_END: next = GetCount() - 1; break;
    default: ev.Skip(); return;
    }
    if (next < 0 || next >= GetCount())
        return;
    SetCurSel(next);
    int vx = 0, vy = 0;
    GetViewStart(&vx, &vy);
    const int rows = std::max(1, GetClientSize().y / m_lineHeight);
    if (next < vy)
        Scroll(vx, next);
    else if (next >= vy + rows)
        Scroll(vx, next - rows + 1);
}
