/*
 * Paints a button from a strip of square images laid out in groups of kStates, one group per mode.
 * Loading cuts the strip and returns to mode 0, ChangMod picks the group, and painting asks
 * CurrentImage for the picture that fits the mode and the button's state. Without images the
 * drawing falls to CToolTipButton.
 */
#include "uibase/WBButton.h"

#include "ui/Gdi.h"

CWBButton::CWBButton() { SetRepaintOnHover(true); }

CWBButton::CWBButton(wxWindow* parent, UINT id, const CRect& rect)
{
    SetRepaintOnHover(true);
    Create(parent, id, std::wstring(), rect);
}

bool CWBButton::LoadBitmaps(const wxImage& strip, int count, int size)
{
    // The old images go before the strip is checked, so a rejected strip leaves the button with
    // none.
    m_images.clear();
    m_mode = 0;
    if (!strip.IsOk() || count <= 0 || size <= 0 || strip.GetWidth() < count * size || strip.GetHeight() < size)
        return false;
    for (int i = 0; i < count; ++i)
        m_images.push_back(strip.GetSubImage(wxRect(i * size, 0, size, size)));
    Refresh(false);
    return true;
}

int CWBButton::GetModeCount() const
{
    const int n = static_cast<int>(m_images.size());
    // Rounds up, so an incomplete last group counts as a mode: with kStates at 4, five images give
    // (5 + 3) / 4 = 2.
    return n == 0 ? 0 : (n + kStates - 1) / kStates;
}

void CWBButton::ChangMod()
{
    const int modes = GetModeCount();
    ChangMod(modes > 0 ? (m_mode + 1) % modes : 0);
}

void CWBButton::ChangMod(int mode)
{
    const int modes = GetModeCount();
    m_mode = modes > 0 && mode >= 0 && mode < modes ? mode : 0;
    Refresh(false);
}

void CWBButton::SetCheck(bool checked)
{
    m_checked = checked;
    Refresh(false);
}

int CWBButton::CurrentImage() const
{
    if (m_images.empty())
        return -1;
    int state = 0;
    if (!IsEnabled())
        state = 3;
    else if (IsPressed() || m_checked)
        state = 2;
    else if (IsHovering())
        state = 1;
    const int first = m_mode * kStates;
    const int index = first + state;
    // An incomplete group may lack this state; its first picture is there.
    return index < static_cast<int>(m_images.size()) ? index : first;
}

void CWBButton::DrawItem(wxDC& dc, const CRect& client, const CButtonDrawState& state)
{
    const COLORREF back = GetParent() ? FromWx(GetParent()->GetBackgroundColour()) : GetSysColour(SysColour::ButtonFace);
    FillSolidRect(dc, client, back);
    const int index = CurrentImage();
    if (index < 0) {
        CToolTipButton::DrawItem(dc, client, state);
        return;
    }
    const wxImage& image = m_images[static_cast<std::size_t>(index)];
    DrawImage(dc, image, client.left + (client.Width() - image.GetWidth()) / 2,
              client.top + (client.Height() - image.GetHeight()) / 2);
}
