/*
 * Switches between seven panels through two callbacks and remembers the last choice. Show walks
 * the fixed list from All, asks the present callback which panels exist and leaves the actual
 * showing and hiding to the show callback.
 */
#include "frame/MainPanels.h"

CMainPanels::CMainPanels(std::function<void(MAIN_PANEL, bool)> show, std::function<bool(MAIN_PANEL)> present)
    : m_show(std::move(show)), m_present(std::move(present))
{
}

const std::array<MAIN_PANEL, kMainPanelCount>& CMainPanels::All()
{
    static const std::array<MAIN_PANEL, kMainPanelCount> all = {MAIN_PANEL::USER,   MAIN_PANEL::VODOZAD,
                                                                MAIN_PANEL::TAB_BROWSER, MAIN_PANEL::GROUP,
                                                                MAIN_PANEL::DEPART, MAIN_PANEL::PHONE,
                                                                MAIN_PANEL::MC};
    return all;
}

void CMainPanels::Show(MAIN_PANEL chosen)
{
    m_chosen = chosen;
    m_hasChosen = true;
    // Hide first, then show: two panels never overlap for a moment.
    for (MAIN_PANEL p : All()) {
        if (p != chosen && (!m_present || m_present(p)))
            m_show(p, false);
    }
    // An absent panel stays recorded as the choice but gets no show call.
    if (!m_present || m_present(chosen))
        m_show(chosen, true);
}
