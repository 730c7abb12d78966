/*
 * Draws and drives a flat push button with an optional 16 by 16 icon and a label. Input handlers
 * record hover and press in m_hover and m_pressed and ask for a repaint; OnPaint passes these,
 * with the focus and enabled state, to LookFor for the colours and icon style. Mouse and keyboard
 * both end in Click, which sends the button event.
 */
#include "skin/IconButton.h"

#include <wx/dcbuffer.h>

#include "MouseStates.h"
#include "skin/SkinResources.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"

namespace {

COLORREF Colour(const wchar_t* key)
{
    return SkinResources().GetColour(key);
}

}  // namespace

// The order of the tests sets the priority: disabled beats everything, and a press counts only
// together with hover. A held button without hover thus gets the focused or plain look, which
// signals that letting go there will not click.
CIconButton::CLook CIconButton::LookFor(bool hover, bool pressed, bool focused, bool enabled)
{
    if (!enabled)
        return {Colour(L"system.base.midtone"), Colour(L"system.shadow"), IconLook::Disabled};
    if (hover && pressed)
        return {Colour(L"system.back.checked.selected"), Colour(L"system.border"), IconLook::Normal};
    if (hover)
        return {Colour(L"system.back.selected"), Colour(L"system.border"), IconLook::Raised};
    if (focused)
        return {Colour(L"system.back.normal"), Colour(L"system.border"), IconLook::Normal};
    return {Colour(L"system.back.normal"), Colour(L"system.shadow"), IconLook::Normal};
}

CIconButton::CIconButton(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE)
{
    SetLabel(text);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CIconButton::OnPaint, this);
    TrackHover(*this, m_hover);
    OnLeftPress(*this, [this] {
        if (!IsEnabled())
            return;
        m_pressed = true;
        SetFocus();
        // With the mouse captured, the release reaches this button even when it happens outside,
        // so m_pressed cannot stay set.
        if (!HasCapture())
            CaptureMouse();
        Refresh(false);
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& ev) {
        // Releasing a capture that is not held is an error in wxWidgets, and it may already have
        // been lost.
        if (HasCapture())
            ReleaseMouse();
        // The press is cleared before Click, since the handler may open a dialog or otherwise run
        // for long. A click needs both a press that began here and a release inside the client
        // area.
        const bool was = m_pressed;
        m_pressed = false;
        m_hover = GetClientRect().Contains(ev.GetPosition());
        Refresh(false);
        if (was && m_hover)
            Click();
    });
    // Losing the capture ends the press without a click. wxWidgets expects a window that captures
    // the mouse to handle this event.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        m_pressed = false;
        Refresh(false);
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& ev) {
        if (ev.GetKeyCode() == WXK_SPACE || ev.GetKeyCode() == WXK_RETURN)
            Click();
        else
            ev.Skip();
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& ev) {
        Refresh(false);
        ev.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& ev) {
        Refresh(false);
        ev.Skip();
    });
}

wxSize CIconButton::DoGetBestSize() const
{
    const CSize t = MeasureText(SkinResources().GetFontSpec(CSkinResources::FontNormal), GetLabel().ToStdWstring());
    // The icon takes the same 21 pixels that OnPaint leaves for it. A text 40 pixels wide with an
    // icon gives 40 + 21 + 12 = 73.
    return wxSize(t.cx + (m_icon ? 21 : 0) + 12, 24);
}

void CIconButton::Click()
{
    if (!IsEnabled())
        return;
    wxCommandEvent ev(wxEVT_BUTTON, GetId());
    ev.SetEventObject(this);
    // Runs the handlers before returning; as a command event it also climbs to the parent windows
    // when not handled here.
    ProcessWindowEvent(ev);
}

void CIconButton::SetText(const wchar_t* text)
{
    const wxString t = text ? text : L"";
    if (t == GetLabel())
        return;
    SetLabel(t);
    Refresh(false);
}

void CIconButton::SetIcon(const wxImage& icon)
{
    // An invalid image leaves the present icon in place.
    if (!icon.IsOk())
        return;
    wxImage copy = icon.Copy();
    if (copy.GetWidth() != 16 || copy.GetHeight() != 16)
        copy.Rescale(16, 16, wxIMAGE_QUALITY_HIGH);
    m_icon = copy;
    Refresh(false);
}

void CIconButton::SetCoolIcon(UINT commandId)
{
    // An ID without an icon also keeps the earlier one.
    if (auto icon = SkinResources().GetIcon(commandId, 16))
        m_icon = *icon;
    Refresh(false);
}

void CIconButton::SetLeftAlin(bool left)
{
    m_left = left;
    Refresh(false);
}

void CIconButton::SetHandCursor(bool on)
{
    m_hand = on;
    SetCursor(on ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
}

// Centres the icon vertically and puts it at the left when there is a label, else in the middle.
// For a button of 100 by 24, top is 4 and left is 3 with a label or 50 - 8 = 42 without.
CRect CIconButton::IconRect(CSize size, bool hasText)
{
    const int top = (size.cy - 16) / 2;
    const int left = hasText ? 3 : size.cx / 2 - 8;
    return CRect(left, top, left + 16, top + 16);
}

void CIconButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize s = GetClientSize();
    const CRect item(0, 0, s.x, s.y);
    const CLook look = LookFor(m_hover, m_pressed, HasFocus(), IsEnabled());
    FrameRect(dc, item, look.frame);
    FillSolidRect(dc, CRect(1, 1, s.x - 1, s.y - 1), look.back);
    const wxString label = GetLabel();
    if (m_icon) {
        const CRect r = IconRect(CSize(s.x, s.y), !label.empty());
        if (look.icon == IconLook::Disabled) {
            DrawImage(dc, BlendImage(*m_icon, Colour(L"system.disabled"), 128), r.left, r.top);
        } else if (look.icon == IconLook::Raised) {
            // The shadow goes one pixel down and right, then the icon one pixel up and left. Drawn
            // in this order, the icon covers the shadow and seems to lift.
            DrawImage(dc, SilhouetteImage(*m_icon, Colour(L"system.shadow")), r.left + 1, r.top + 1);
            DrawImage(dc, *m_icon, r.left - 1, r.top - 1);
        } else {
            DrawImage(dc, *m_icon, r.left, r.top);
        }
    }
    if (!label.empty()) {
        const int left = 1 + (m_icon ? 21 : 0);
        // Keeps the label inside the frame and clear of the icon. At a width of 100 with an icon
        // and left alignment, left is 22, the area starts at 24 and is 100 - 1 - 22 - 2 = 75 wide.
        // The lower bound of 0 covers a button too small for any text.
        const wxRect area(left + (m_left ? 2 : 0), 1, std::max(0, s.x - 1 - left - (m_left ? 2 : 0)), std::max(0, s.y - 2));
        dc.SetFont(SkinResources().GetFont(CSkinResources::FontNormal));
        dc.SetTextForeground(ToWx(Colour(IsEnabled() ? L"system.text" : L"system.disabled")));
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.SetClippingRegion(area);
        int accel = -1;
        // The mnemonic mark is removed from the text and its index goes to DrawLabel, which
        // underlines that letter; -1 underlines none.
        const std::wstring text = StripMnemonic(label.ToStdWstring(), &accel);
        dc.DrawLabel(text, area, (m_left ? wxALIGN_LEFT : wxALIGN_CENTER_HORIZONTAL) | wxALIGN_CENTER_VERTICAL, accel);
        dc.DestroyClippingRegion();
    }
}
