/*
 * Paints a flat button that takes on a frame and its "in" colours while hovered, pressed or
 * checked, and its "out" look at rest. The setters only store images, colours and flags and ask
 * for a repaint; DrawItem derives the look anew from that state and from the hover and press state
 * the base class tracks. Colours live in one table indexed by slot, which both constructors fill
 * with system colours before anything can be drawn.
 */
#include "uibase/ButtonST.h"

#include <algorithm>

#include <wx/dc.h>

#include "ui/Gdi.h"

namespace {

constexpr int kGap = 4;  // between icon and text

// The mask goes on a deep copy because wxImage copies share their pixel data, so the caller's
// picture stays unmasked. An invalid image or CLR_NONE comes back as it was.
wxImage WithMask(const wxImage& image, COLORREF transparent)
{
    if (!image.IsOk() || transparent == CLR_NONE)
        return image;
    wxImage copy = image.Copy();
    copy.SetMaskColour(static_cast<unsigned char>(GetRValue(transparent)),
                       static_cast<unsigned char>(GetGValue(transparent)),
                       static_cast<unsigned char>(GetBValue(transparent)));
    return copy;
}

int Clamp(int v) { return std::clamp(v, 0, 255); }

}  // namespace

CButtonST::CButtonST() { InitColours(); }

CButtonST::CButtonST(wxWindow* parent, UINT id, const std::wstring& text, const CRect& rect)
{
    InitColours();
    Create(parent, id, text, rect);
}

CButtonST::~CButtonST() = default;

void CButtonST::InitColours()
{
    // DrawItem picks frame, colours and icon by IsHovering, so the base class has to repaint when
    // the mouse comes and goes.
    SetRepaintOnHover(true);
    const COLORREF face = GetSysColour(SysColour::ButtonFace);
    const COLORREF text = GetSysColour(SysColour::WindowText);
    m_colours[BTNST_COLOR_BK_IN] = face;
    m_colours[BTNST_COLOR_FG_IN] = text;
    m_colours[BTNST_COLOR_BK_OUT] = face;
    m_colours[BTNST_COLOR_FG_OUT] = text;
    m_colours[BTNST_COLOR_BK_FOCUS] = face;
    m_colours[BTNST_COLOR_FG_FOCUS] = text;
}

void CButtonST::SetIcon(const wxImage& in, const wxImage& out)
{
    m_iconIn = in;
    m_iconOut = out;
    Refresh(false);
}

void CButtonST::SetBitmaps(const wxImage& in, COLORREF transparentIn, const wxImage& out, COLORREF transparentOut)
{
    SetIcon(WithMask(in, transparentIn), WithMask(out, transparentOut));
}

// Shifts the three channels separately from the slot's current colour, so calls add up. Clamping
// loses information: 240 plus 20 becomes 255, and a later offset of -20 gives 235, not 240.
bool CButtonST::OffsetColor(int slot, int offset, bool repaint)
{
    if (slot < 0 || slot >= BTNST_MAX_COLORS)
        return false;
    const COLORREF c = m_colours[slot];
    return SetColor(slot, RGB(Clamp(GetRValue(c) + offset), Clamp(GetGValue(c) + offset), Clamp(GetBValue(c) + offset)),
                    repaint);
}

bool CButtonST::SetColor(int slot, COLORREF colour, bool repaint)
{
    if (slot < 0 || slot >= BTNST_MAX_COLORS)
        return false;
    m_colours[slot] = colour;
    if (repaint)
        Refresh(false);
    return true;
}

COLORREF CButtonST::GetColor(int slot) const
{
    return slot >= 0 && slot < BTNST_MAX_COLORS ? m_colours[slot] : CLR_NONE;
}

void CButtonST::SetCheck(bool checked, bool repaint)
{
    m_checked = checked;
    if (repaint)
        Refresh(false);
}

void CButtonST::DrawTransparent(bool repaint)
{
    m_transparent = true;
    if (repaint)
        Refresh(false);
}

void CButtonST::SetTextLeftAlign(bool left)
{
    m_leftAlign = left;
    Refresh(false);
}

// A checked button keeps the "in" icon without the mouse. Either image stands in for a missing
// other one; with neither set the result is an invalid image, hence the IsOk tests in DrawItem.
const wxImage& CButtonST::CurrentIcon() const
{
    if ((IsHovering() || m_checked) && m_iconIn.IsOk())
        return m_iconIn;
    return m_iconOut.IsOk() ? m_iconOut : m_iconIn;
}

void CButtonST::DrawItem(wxDC& dc, const CRect& client, const CButtonDrawState& state)
{
    // Disabling suppresses the hover look only; a checked button still draws sunk while disabled.
    const bool lit = IsHovering() && !state.disabled;
    const bool sunk = state.pressed || m_checked;
    int bk = BTNST_COLOR_BK_OUT, fg = BTNST_COLOR_FG_OUT;
    // Hover, press and check win over focus, so the focus colours show only on a button otherwise
    // at rest.
    if (lit || sunk) {
        bk = BTNST_COLOR_BK_IN;
        fg = BTNST_COLOR_FG_IN;
    } else if (state.focused) {
        bk = BTNST_COLOR_BK_FOCUS;
        fg = BTNST_COLOR_FG_FOCUS;
    }
    // At rest a transparent button is filled with the parent's background colour, which imitates
    // transparency: a picture painted by the parent does not show through.
    if (!m_transparent || lit || sunk) {
        FillSolidRect(dc, client, m_colours[bk]);
    } else if (wxWindow* parent = GetParent()) {
        FillSolidRect(dc, client, FromWx(parent->GetBackgroundColour()));
    }
    // The frame: raised while hovered, sunk while pressed or checked.
    if (lit || sunk) {
        const COLORREF light = RGB(255, 255, 255);
        const COLORREF shadow = GetSysColour(SysColour::ButtonShadow);
        const COLORREF tl = sunk ? shadow : light;
        const COLORREF br = sunk ? light : shadow;
        // One-pixel strips; right and bottom are exclusive, so the last row is bottom - 1. The
        // bottom and right strips come later and therefore own the two corners they share with the
        // top and left ones.
        FillSolidRect(dc, CRect(client.left, client.top, client.right, client.top + 1), tl);
        FillSolidRect(dc, CRect(client.left, client.top, client.left + 1, client.bottom), tl);
        FillSolidRect(dc, CRect(client.left, client.bottom - 1, client.right, client.bottom), br);
        FillSolidRect(dc, CRect(client.right - 1, client.top, client.right, client.bottom), br);
    }
    const int shift = sunk ? 1 : 0;
    const wxImage& icon = CurrentIcon();
    const std::wstring text = GetLabel().ToStdWstring();
    dc.SetFont(GetFont());
    const wxSize t = text.empty() ? wxSize(0, 0) : dc.GetTextExtent(text);
    const int iw = icon.IsOk() ? icon.GetWidth() : 0;
    const int ih = icon.IsOk() ? icon.GetHeight() : 0;
    // The gap counts only between an icon and a text. In a client 100 wide, a 16-pixel icon and a
    // 40-pixel text make 60, so the icon starts at 20 and the text at 40.
    const int total = iw + (iw && t.x ? kGap : 0) + t.x;
    int x = m_leftAlign ? client.left + 3 : client.left + (client.Width() - total) / 2;
    if (icon.IsOk()) {
        wxImage shown = state.disabled ? icon.ConvertToGreyscale() : icon;
        DrawImage(dc, shown, x + shift, client.top + (client.Height() - ih) / 2 + shift);
        x += iw + (t.x ? kGap : 0);
    }
    if (!text.empty()) {
        dc.SetTextForeground(state.disabled ? ToWx(GetSysColour(SysColour::GrayText)) : ToWx(m_colours[fg]));
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawText(text, x + shift, client.top + (client.Height() - t.y) / 2 + shift);
    }
    if (state.focused && !m_transparent) {
        // The transparent brush keeps the dotted rectangle from filling over the label and icon
        // already drawn.
        dc.SetPen(wxPen(ToWx(m_colours[fg]), 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(client.left + 3, client.top + 3, client.Width() - 6, client.Height() - 6);
    }
}
