/*
 * A combo box that draws its frame, button and arrow in the skin's colours. The mouse and popup
 * handlers keep m_hover and m_pressed, and GetState turns them into the state that picks the
 * button's fill. OnPaint fills the inside, draws the chosen entry when there is no text control,
 * and then lets DrawCombo put the frame and button on top.
 */
#include "skin/SkinComboBox.h"

#include <wx/dcbuffer.h>
#include <wx/textctrl.h>

#include "skin/SkinResources.h"
#include "ui/Gdi.h"

CSkinComboBox::CSkinComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                             const wxSize& size, const wxArrayString& choices, long style)
    : wxOwnerDrawnComboBox(parent, id, value, pos, size, choices, style | wxBORDER_NONE)
{
    SetButtonPosition(kButtonWidth, -1, wxRIGHT, 2);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CSkinComboBox::OnPaint, this);
    auto enter = [this](wxMouseEvent& ev) {
        if (!m_hover) {
            m_hover = true;
            Refresh(false);
        }
        ev.Skip();
    };
    auto leave = [this](wxMouseEvent& ev) {
        // Moving onto the inner text control also raises a leave event on the combo box. The
        // pointer's real position decides, so the hover does not flicker between the two windows.
        const wxPoint p = ScreenToClient(wxGetMousePosition());
        if (!GetClientRect().Contains(p) && m_hover) {
            m_hover = false;
            Refresh(false);
        }
        ev.Skip();
    };
    Bind(wxEVT_ENTER_WINDOW, enter);
    Bind(wxEVT_LEAVE_WINDOW, leave);
    // There is a text control only in the editable style. It covers part of the combo box and
    // takes the mouse there, so it needs the same handlers.
    if (wxTextCtrl* text = GetTextCtrl()) {
        text->Bind(wxEVT_ENTER_WINDOW, enter);
        text->Bind(wxEVT_LEAVE_WINDOW, leave);
    }
    Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& ev) {
        m_pressed = true;
        Refresh(false);
        ev.Skip();
    });
    Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent& ev) {
        m_pressed = false;
        // The pointer may have moved anywhere while the list was open, so the hover is worked out
        // afresh.
        const wxPoint p = ScreenToClient(wxGetMousePosition());
        m_hover = GetClientRect().Contains(p);
        Refresh(false);
        ev.Skip();
    });
}

CSkinComboBox::enTypeShow CSkinComboBox::GetState() const
{
    // An open list outranks the hover.
    if (m_pressed || IsPopupShown())
        return Pressed;
    return m_hover ? Hover : Normal;
}

CRect CSkinComboBox::ButtonRect(CSize size)
{
    // Leaves the two-pixel frame free. In a box of 100 by 22 the button ends at x = 98 and covers
    // rows 2 to 19.
    return CRect(size.cx - 2 - kButtonWidth, 2, size.cx - 2, size.cy - 2);
}

void CSkinComboBox::DrawArrow(wxDC& dc, const CRect& rect) const
{
    const int x = rect.right - kButtonWidth + 2;
    // Centres the 9-pixel picture. A button from 2 to 20 gives y = 2 + 4 = 6, so the triangle
    // fills rows 9 to 11.
    const int y = rect.top + (rect.Height() - 9) / 2;
    // A black triangle 5, 3 and 1 pixels wide in rows 3 to 5 of the 9 × 9 picture.
    for (int row = 0; row < 3; ++row)
        FillSolidRect(dc, CRect(x + 2 + row, y + 3 + row, x + 7 - row, y + 4 + row), RGB(0, 0, 0));
}

void CSkinComboBox::DrawCombo(enTypeShow state, wxDC& dc)
{
    CSkinResources& res = SkinResources();
    const wxSize s = GetClientSize();
    const CRect client(0, 0, s.x, s.y);
    FrameRect(dc, client, res.GetColour(L"system.base.midtone"));
    FrameRect(dc, CRect(1, 1, s.x - 1, s.y - 1), res.GetColour(L"system.border"));
    const CRect button = ButtonRect(CSize(s.x, s.y));
    const wchar_t* fill = state == Pressed ? L"system.back.checked.selected" : state == Hover ? L"system.back.selected" : L"system.base.midtone";
    FillSolidRect(dc, button, res.GetColour(fill));
    FrameRect(dc, button, res.GetColour(L"system.border"));
    // DrawArrow measures back from the right edge of this rectangle, so its picture starts at
    // button.left + 3.
    DrawArrow(dc, CRect(button.left + 1, button.top, button.left + 1 + kButtonWidth, button.bottom));
}

void CSkinComboBox::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize s = GetClientSize();
    FillSolidRect(dc, CRect(2, 2, s.x - 2, s.y - 2), IsEnabled() ? RGB(255, 255, 255) : SkinResources().GetColour(L"system.base.midtone"));
    if (!GetTextCtrl()) {
        // A drop-down list: the chosen entry is drawn in the text area.
        const wxRect text = GetTextRect();
        if (GetSelection() != wxNOT_FOUND && text.width > 0) {
            dc.SetFont(GetFont());
            dc.SetTextForeground(ToWx(SkinResources().GetColour(IsEnabled() ? L"system.text" : L"system.disabled")));
            dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
            // Keeps a long entry from running out of the text area. The clipping must be lifted
            // again before DrawCombo draws outside that area.
            dc.SetClippingRegion(text);
            dc.DrawLabel(GetString(static_cast<unsigned>(GetSelection())), wxRect(text.x + 2, text.y, text.width - 2, text.height), wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
            dc.DestroyClippingRegion();
        }
    }
    // Comes last because the fill above also covered the place of the button.
    DrawCombo(GetState(), dc);
}
