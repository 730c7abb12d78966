/*
 * Implements a push button that draws itself and carries a word-wrapped tool tip. Create binds the
 * events, and AttachToDlgItem does the same in place of an existing dialog control. Mouse and
 * keyboard handlers keep the pressed state, which GetDrawState hands to DrawItem, and both ways
 * end in Click, which sends an ordinary wxEVT_BUTTON. m_captured marks a mouse press in progress
 * and m_spaceDown one by the space bar.
 */
#include "uibase/ToolTipButton.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/tooltip.h>

#include "ui/ControlTable.h"
#include "ui/Gdi.h"

std::wstring WrapToolTipText(const std::wstring& text, int width, int (*measure)(const std::wstring&, void*), void* ctx)
{
    if (width <= 0)
        return text;
    std::wstring out;
    std::wstring line;
    std::size_t i = 0;
    // Goes on to i equal to the size so that the last word, or the empty rest after a final
    // separator, still passes through the loop and ends it.
    while (i <= text.size()) {
        const std::size_t end = text.find_first_of(L" \n", i);
        const std::wstring word = text.substr(i, end == std::wstring::npos ? std::wstring::npos : end - i);
        const std::wstring candidate = line.empty() ? word : line + L" " + word;
        // With width 10 and one unit per character, "aaaa bbbb cccc" breaks before "cccc", since
        // "aaaa bbbb" measures 9 and all three words 14. A single word wider than the limit stays
        // whole on its own line.
        if (!line.empty() && measure(candidate, ctx) > width) {
            out += line + L"\n";
            line = word;
        } else {
            line = candidate;
        }
        if (end == std::wstring::npos)
            break;
        if (text[end] == L'\n') {
            // A newline in the text ends the line whatever its width, so the caller's own breaks
            // survive.
            out += line + L"\n";
            line.clear();
        }
        i = end + 1;
    }
    return out + line;
}

CToolTipButton::CToolTipButton() = default;

CToolTipButton::CToolTipButton(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect)
{
    Create(parent, id, text, rect);
}

CToolTipButton::~CToolTipButton()
{
    // A window must not be destroyed while it still holds the mouse capture.
    if (m_captured && HasCapture())
        ReleaseMouse();
}


bool CToolTipButton::Create(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect)
{
    // OnPaint draws every pixel, and wxAutoBufferedPaintDC relies on this style being set.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, static_cast<int>(id), wxPoint(rect.left, rect.top),
                           wxSize(rect.Width(), rect.Height()), wxBORDER_NONE | wxWANTS_CHARS))
        return false;
    SetLabel(text);
    Bind(wxEVT_PAINT, &CToolTipButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CToolTipButton::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click instead of a button down; without
    // this binding that press would be lost.
    Bind(wxEVT_LEFT_DCLICK, &CToolTipButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CToolTipButton::OnLeftUp, this);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& ev) { OnButtonMouseMove(ev); });
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& ev) {
        m_hover = true;
        if (m_repaintOnHover)
            Refresh(false);
        OnButtonMouseEnter(ev);
    });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& ev) {
        m_hover = false;
        if (m_repaintOnHover)
            Refresh(false);
        OnButtonMouseLeave(ev);
    });
    Bind(wxEVT_KEY_DOWN, &CToolTipButton::OnKey, this);
    Bind(wxEVT_KEY_UP, &CToolTipButton::OnKeyUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CToolTipButton::OnCaptureLost, this);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& ev) { Refresh(false); ev.Skip(); });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& ev) {
        m_spaceDown = false;
        Refresh(false);
        ev.Skip();
    });
    return true;
}

bool CToolTipButton::AttachToDlgItem(wxWindow* parent, UINT id)
{
    wxWindow* old = GetDlgItem(parent, id);
    // Fails when the dialog has no such control or when this button already stands there.
    if (!old || old == this)
        return false;
    // Place and label are read before Destroy, after which old must not be used. The old control
    // goes first so that two children never share the id.
    const wxRect r = old->GetRect();
    const std::wstring text = old->GetLabel().ToStdWstring();
    old->Destroy();
    return Create(parent, id, text, CRect(r.x, r.y, r.x + r.width, r.y + r.height));
}

void CToolTipButton::CreateToolTip(const std::wstring& text, int width)
{
    m_tipWidth = width;
    wxClientDC dc(this);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // The lambda captures nothing, since WrapToolTipText takes a plain function pointer; the
    // device context travels through ctx.
    auto measure = [](const std::wstring& s, void* ctx) { return static_cast<wxDC*>(ctx)->GetTextExtent(s).x; };
    m_tipText = text;
    SetToolTip(WrapToolTipText(text, width, measure, &dc));
}

CButtonDrawState CToolTipButton::GetDrawState() const
{
    CButtonDrawState s;
    s.focused = HasFocus();
    s.disabled = !IsEnabled();
    s.pressed = m_pressed;
    return s;
}

wxSize CToolTipButton::DoGetBestSize() const
{
    // wxClientDC wants a window that is not const, though measuring changes nothing.
    wxClientDC dc(const_cast<CToolTipButton*>(this));
    dc.SetFont(GetFont());
    const wxSize t = dc.GetTextExtent(GetLabel());
    // Leaves 8 pixels at either side of the label and 5 above and below it.
    return wxSize(t.x + 16, t.y + 10);
}

void CToolTipButton::DrawItem(wxDC& dc, const CRect& client, const CButtonDrawState& state)
{
    const wxRect r(client.left, client.top, client.Width(), client.Height());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ToWx(GetSysColour(SysColour::ButtonFace))));
    dc.DrawRectangle(r);
    const wxColour light(255, 255, 255);
    const wxColour shadow = ToWx(GetSysColour(SysColour::ButtonShadow));
    const wxColour dark(64, 64, 64);
    // Draws a one pixel frame, with tl on the left and top and br on the right and bottom.
    // DrawLine leaves out its end point, so b + 1 is needed to fill the bottom right corner.
    auto edge = [&](const wxColour& tl, const wxColour& br, int inset) {
        const int l = r.x + inset, t = r.y + inset, rr = r.GetRight() - inset, b = r.GetBottom() - inset;
        dc.SetPen(wxPen(tl));
        dc.DrawLine(l, b, l, t);
        dc.DrawLine(l, t, rr, t);
        dc.SetPen(wxPen(br));
        dc.DrawLine(rr, t, rr, b + 1);
        dc.DrawLine(l, b, rr, b);
    };
    // The pressed look swaps light and dark in both frames, and the label below moves by one pixel
    // to match.
    if (state.pressed) {
        edge(dark, light, 0);
        edge(shadow, ToWx(GetSysColour(SysColour::ButtonFace)), 1);
    } else {
        edge(light, dark, 0);
        edge(ToWx(GetSysColour(SysColour::ButtonFace)), shadow, 1);
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(ToWx(GetSysColour(state.disabled ? SysColour::GrayText : SysColour::WindowText)));
    wxRect label = r;
    if (state.pressed)
        label.Offset(1, 1);
    dc.DrawLabel(GetLabel(), label, wxALIGN_CENTER);
    if (state.focused) {
        wxRect f = r;
        f.Deflate(4);
        wxRendererNative::GetGeneric().DrawFocusRect(this, dc, f);
    }
}

void CToolTipButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize sz = GetClientSize();
    DrawItem(dc, CRect(0, 0, sz.x, sz.y), GetDrawState());
}

void CToolTipButton::OnLeftDown(wxMouseEvent& ev)
{
    if (!IsEnabled())
        return;
    SetFocus();
    m_pressed = true;
    m_captured = true;
    // With the capture, the move and release events arrive even when the pointer has left the
    // button.
    CaptureMouse();
    Refresh(false);
    ev.Skip(false);
}

void CToolTipButton::OnLeftUp(wxMouseEvent& ev)
{
    // A release without a press that began on this button is no click.
    if (!m_captured)
        return;
    m_captured = false;
    if (HasCapture())
        ReleaseMouse();
    const bool inside = wxRect(GetClientSize()).Contains(ev.GetPosition());
    m_pressed = false;
    Refresh(false);
    // Click comes last, after the state is settled, because its handler may close the dialog that
    // holds the button.
    if (inside)
        Click();
}

void CToolTipButton::OnButtonMouseMove(wxMouseEvent& ev)
{
    if (m_captured) {
        const bool inside = wxRect(GetClientSize()).Contains(ev.GetPosition());
        // During a press the button looks pressed only while the pointer is over it, which shows
        // whether a release would click.
        if (inside != m_pressed) {
            m_pressed = inside;
            Refresh(false);
        }
    }
    ev.Skip();
}

void CToolTipButton::OnButtonMouseEnter(wxMouseEvent& ev) { ev.Skip(); }
void CToolTipButton::OnButtonMouseLeave(wxMouseEvent& ev) { ev.Skip(); }

void CToolTipButton::OnKey(wxKeyEvent& ev)
{
    switch (ev.GetKeyCode()) {
    case WXK_SPACE:
        // A held key repeats its key-down event; only the first one changes the state.
        if (!m_spaceDown) {
            m_spaceDown = true;
            m_pressed = true;
            Refresh(false);
        }
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        Click();
        return;
    case WXK_TAB:
        // wxWANTS_CHARS makes Tab arrive here instead of moving the focus, so the button has to
        // pass it on itself.
        Navigate(ev.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    default:
        ev.Skip();
    }
}

void CToolTipButton::OnKeyUp(wxKeyEvent& ev)
{
    // The space bar clicks on release, and only if its key-down came here; Enter clicks on
    // key-down in OnKey.
    if (ev.GetKeyCode() == WXK_SPACE && m_spaceDown) {
        m_spaceDown = false;
        m_pressed = false;
        Refresh(false);
        Click();
        return;
    }
    ev.Skip();
}

void CToolTipButton::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone, so it is not released here, and the interrupted press does not
    // click.
    m_captured = false;
    m_pressed = false;
    Refresh(false);
}

void CToolTipButton::Click()
{
    if (!IsEnabled())
        return;
    // Carries the button's id and object like a native button's event, and as a command event it
    // travels up to the parent windows if the button does not handle it.
    wxCommandEvent cmd(wxEVT_BUTTON, GetId());
    cmd.SetEventObject(this);
    ProcessWindowEvent(cmd);
}
