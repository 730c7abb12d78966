#pragma once
// Which panel of the main column shows: exactly one of the seven at a time.
// The friends, vodozad, group and department panels and the tab browser are
// windows of the main window; the SIP phone and monitoring panels belong to
// plug-ins and are only told, when the plug-in exists.
//
// Threads: user-interface thread only.
#include <array>
#include <functional>

enum class MAIN_PANEL { USER, VODOZAD, TAB_BROWSER, GROUP, DEPART, PHONE, MC };
inline constexpr int kMainPanelCount = 7;

class CMainPanels {
public:
    // show(panel, visible) shows or hides one panel; present(panel) is false
    // for a plug-in panel whose plug-in is missing (it is then never told).
    CMainPanels(std::function<void(MAIN_PANEL, bool)> show, std::function<bool(MAIN_PANEL)> present);

    void Show(MAIN_PANEL chosen);
    // The panel last chosen, or none before the first choice.
    bool HasChosen() const { return m_hasChosen; }
    MAIN_PANEL GetChosen() const { return m_chosen; }
    static const std::array<MAIN_PANEL, kMainPanelCount>& All();

private:
    std::function<void(MAIN_PANEL, bool)> m_show;
    std::function<bool(MAIN_PANEL)> m_present;
    bool m_hasChosen = false;
    MAIN_PANEL m_chosen = MAIN_PANEL::USER;
};
