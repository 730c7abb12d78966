/*
 * A check box that paints its own box, tick and label. A click or the space bar leads to Toggle,
 * which moves m_check on, asks for a repaint and sends wxEVT_CHECKBOX. SetCheck changes the same
 * value without an event. OnPaint draws from m_check, m_hover and the enabled state, and takes the
 * place of the box from BoxRect.
 */
#include "skin/SkinCheckBox.h"

#include <wx/dcbuffer.h>

#include "MouseStates.h"
#include "skin/SkinApi.h"
#include "skin/SkinResources.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"

CSkinCheckBox::CSkinCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                             const wxSize& size, long style)
    : wxControl(parent, id, pos, size, style | wxBORDER_NONE), m_frame(GetSysColour(SysColour::Highlight))
{
    SetLabel(label);
    // wxAutoBufferedPaintDC needs this style. It also stops the background from being erased
    // before each paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CSkinCheckBox::OnPaint, this);
    TrackHover(*this, m_hover);
    OnLeftPress(*this, [this] {
        m_down = true;
        SetFocus();
        Refresh(false);
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& ev) {
        const bool inside = GetClientRect().Contains(ev.GetPosition());
        // A click counts only when it was pressed here and released inside, so dragging off the
        // control before letting go cancels it.
        if (m_down && inside)
            Toggle();
        m_down = false;
    });
    // Only the space bar is used up. Other keys are skipped so that their normal handling goes on.
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& ev) {
        if (ev.GetKeyCode() == WXK_SPACE)
            Toggle();
        else
            ev.Skip();
    });
}

wxSize CSkinCheckBox::DoGetBestSize() const
{
    const CSize t = MeasureText(SkinResources().GetFontSpec(CSkinResources::FontNormal), GetLabel().ToStdWstring());
    // The label starts at x = 16, so 20 leaves 4 pixels to its right. A text of 50 by 13 gives 70
    // by 17.
    return wxSize(t.cx + 20, std::max(16, t.cy + 4));
}

void CSkinCheckBox::SetCheck(int check)
{
    m_check = check;
    Refresh(false);
}

void CSkinCheckBox::Toggle()
{
    if (!IsEnabled())
        return;
    // The value changes before the event goes out, so a handler sees the new state both in the
    // event and in the control.
    m_check = NextCheck(m_check);
    // The highlight goes out after a toggle and returns when the mouse next enters the control.
    m_hover = false;
    Refresh(false);
    wxCommandEvent ev(wxEVT_CHECKBOX, GetId());
    ev.SetInt(m_check);
    ev.SetEventObject(this);
    ProcessWindowEvent(ev);
}

// The box is 13 pixels wide and stands at the left, or at the right when the text is on the left.
// In an item from 0 to 20 its top is (20 - 13) / 2 = 3 and its bottom 16. An item lower than 14
// pixels gives the box its own height.
CRect CSkinCheckBox::BoxRect(const CRect& item, bool leftText)
{
    const int h = item.Height() >= 14 ? 13 : item.Height();
    const int top = item.Height() >= 14 ? item.top + (item.Height() - 13) / 2 : item.top;
    const int left = leftText ? item.right - 13 : item.left;
    return CRect(left, top, left + 13, top + h);
}

void CSkinCheckBox::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize s = GetClientSize();
    const CRect item(0, 0, s.x, s.y);
    FillSolidRect(dc, item, GetDialogBkColor());
    const bool leftText = (GetWindowStyle() & BS_LEFTTEXT) != 0;
    const CRect box = BoxRect(item, leftText);
    FrameRect(dc, box, m_frame);
    const CRect inside(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
    const COLORREF highlight = GetSysColour(SysColour::ButtonHighlight);
    // Two rings of one pixel each lie inside the frame. In a full box the inside is 11 by 11,
    // which leaves 7 by 7 for the fill.
    if (m_hover && IsEnabled()) {
        FrameRect(dc, inside, RGB(255, 203, 121));
        FrameRect(dc, CRect(inside.left + 1, inside.top + 1, inside.right - 1, inside.bottom - 1), RGB(255, 204, 122));
        FillSolidRect(dc, CRect(inside.left + 2, inside.top + 2, inside.right - 2, inside.bottom - 2), highlight);
        // The ring is softened along its top-left corner.
        auto px = [&dc](int x, int y, COLORREF c) { FillSolidRect(dc, CRect(x, y, x + 1, y + 1), c); };
        for (int k = 0; k < 2; ++k)
            px(inside.left, inside.top + k, RGB(254, 255, 255));
        for (int k = 2; k < 10; ++k)
            px(inside.left, inside.top + k, RGB(255, 243, 217));
        for (int k = 0; k < 7; ++k) {
            px(inside.left + k, inside.top, RGB(255, 243, 217));
            px(inside.left + k, inside.top + 1, RGB(254, 220, 139));
        }
        px(inside.left + 1, inside.top + 2, highlight);
        for (int k = 3; k <= 6; ++k)
            px(inside.left + 1, inside.top + k, RGB(255, 220, 185));
    } else {
        FillSolidRect(dc, inside, highlight);
    }
    dc.SetFont(SkinResources().GetFont(CSkinResources::FontNormal));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    int accel = -1;
    // accel receives the position of the mnemonic letter, which DrawLabel underlines; -1
    // underlines nothing.
    const std::wstring text = StripMnemonic(GetLabel().ToStdWstring(), &accel);
    if (IsEnabled()) {
        dc.SetTextForeground(ToWx(SkinResources().GetColour(L"system.text")));
        // The text keeps 3 pixels from the box. The lower limit of 0 keeps the width from going
        // negative in a very narrow control.
        const wxRect area = leftText ? wxRect(0, 0, std::max(0, box.left - 3), s.y) : wxRect(16, 0, std::max(0, s.x - 16), s.y);
        dc.DrawLabel(text, area, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, accel);
        if (m_check == 1) {
            const int left = box.left + 2;
            const int top = box.top + 2;
            const int right = left + 9;
            const int bottom = top + 9;
            const int middle = top + (bottom - top) / 2;
            dc.SetPen(wxPen(ToWx(m_tick), 1));
            // The two strokes are drawn three times, each one pixel higher, which makes the tick
            // three pixels thick. With the box at (0, 3), the first pass runs from (3, 10) to (5,
            // 12) and on to (10, 7).
            for (int k = 0; k < 3; ++k) {
                dc.DrawLine(left + 1, middle + 1 - k, left + 3, bottom - 2 - k);
                dc.DrawLine(left + 3, bottom - 2 - k, right - 1, top + 2 - k);
            }
        }
    } else {
        // Embossed grey, as disabled texts are drawn.
        const int x = leftText ? 0 : 15;
        // The light copy goes first, one pixel to the right and down, so the grey text drawn over
        // it leaves only a bright edge.
        dc.SetTextForeground(ToWx(GetSysColour(SysColour::ButtonHighlight)));
        dc.DrawText(text, x + 1, box.top + 2);
        dc.SetTextForeground(ToWx(GetSysColour(SysColour::GrayText)));
        dc.DrawText(text, x, box.top + 1);
    }
}
