/*
 * Decides for the contact card where it opens, which status text it shows and when it closes by
 * itself, with no window of its own.
 */
#include "im/ContactCardRules.h"

#include "im/ContactTexts.h"

CPoint CContactCardRules::Place(int x, int y, CPoint pointer, const CRect& desktop)
{
    const int usableBottom = desktop.bottom - kBottomMargin;
    // With kWidth or more between the desktop's left edge and x the card ends at x; otherwise it
    // starts 20 right of the pointer.
    const int left = x - desktop.left >= kWidth ? x - kWidth : pointer.x + 20;
    const int top = usableBottom - y >= kHeight ? y : usableBottom - kHeight;
    return {left, top};
}

std::wstring CContactCardRules::StatusText(const tagUserInfo& user, std::uint32_t ownUserId,
                                           const std::function<std::wstring()>& ownStatusText)
{
    if (user.userid == ownUserId && ownStatusText)
        return ownStatusText();
    return CContactTexts::StatusText(user.status);
}

bool CContactCardRules::OnTick(bool active, bool pointerInside, std::uint32_t msSinceShown)
{
    if (active) {
        m_wasActive = true;
        return false;
    }
    // Once the card has been active, losing activation closes it, wherever the pointer is.
    if (m_wasActive)
        return true;
    return msSinceShown >= kActivationWaitMs && !pointerInside;
}
