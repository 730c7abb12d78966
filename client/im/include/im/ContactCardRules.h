#pragma once
// What the contact card decides without a window: where it goes beside the
// item the pointer rests on, the status text of its name line, and when it
// closes. The card is shown activated and counts as open once it has been
// the active window; it closes at the first tick after that on which it is
// not. One that never became active closes once a second has passed and
// the pointer is not over it, so that it cannot stay for ever.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "interfaces/UserInfo.h"
#include "ui/WinTypes.h"

class CContactCardRules {
public:
    static constexpr int kWidth = 260;
    static constexpr int kHeight = 160;
    // The task bar's share of the desktop's bottom.
    static constexpr int kBottomMargin = 30;
    static constexpr std::uint32_t kTickMs = 100;
    static constexpr std::uint32_t kActivationWaitMs = 1000;

    // The card's top-left for the item at (x, y) on the screen: left of it
    // when 260 pixels fit, else right of the pointer; at its height unless
    // the card would reach the usable bottom.
    static CPoint Place(int x, int y, CPoint pointer, const CRect& desktop);
    // The own record takes the main window's text of the own status.
    static std::wstring StatusText(const tagUserInfo& user, std::uint32_t ownUserId,
                                   const std::function<std::wstring()>& ownStatusText);

    // One tick of timer 100: true when the card closes now.
    bool OnTick(bool active, bool pointerInside, std::uint32_t msSinceShown);

private:
    bool m_wasActive = false;
};
