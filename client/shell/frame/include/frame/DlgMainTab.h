#pragma once
// CDlgMainTab: the vertical bar of picture buttons at the left edge of the
// main window (dialog 347). Each button asks the main window to show one
// panel or web page; the last one pressed is drawn selected. The rules
// (pictures, TabConfig, selection, targets) are CMainTabModel's.
//
// Threads: user-interface thread only.
#include <array>
#include <string>

#include <wx/panel.h>

#include "frame/MainTabModel.h"
#include "ui/WinTypes.h"

class CTabButton;
struct tagTAB_ITEM;

class CDlgMainTab : public wxPanel {
public:
    enum : UINT { IDD = 347 };
    // Background: red 215, green 244, blue 254.
    static constexpr COLORREF kBackColour = RGB(215, 244, 254);

    // appFolder ends with '/'; tabItem(n) is TabConfig "item<n>".
    CDlgMainTab(IMainTabHost& host, wxWindow* parent, std::wstring appFolder, std::wstring webHost,
                const std::function<std::wstring(int n)>& tabItem, CSize size = CSize(37, 400));

    void SelectFriendsTab() { OnTabClicked(IDC_TAB_USER); }
    void OnTabClicked(unsigned id);
    // The server's tab definitions change nothing on the bar.
    void AddTabItem(const tagTAB_ITEM&) {}
    void ClearTabItems() {}

    CTabButton* GetButton(unsigned id) const;
    const CMainTabModel& Model() const { return m_model; }
    void LayoutButtons();

private:
    void OnPaint(wxPaintEvent& ev);

    CMainTabModel m_model;
    std::array<CTabButton*, kTabButtonCount> m_buttons{};
};
