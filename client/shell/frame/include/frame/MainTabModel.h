#pragma once
// The left tab bar without its window: the nine buttons, their pictures and
// tool tips, the five slots that the section TabConfig of "VUVIVI.INI"
// relabels or hides, the one-of-nine selection and what a click asks the
// main window to show.
//
// Threads: user-interface thread only.
#include <array>
#include <functional>
#include <string>

enum : unsigned {
    IDC_TAB_USER = 2027,
    IDC_TAB_GROUP = 2028,
    IDC_TAB_VODOZAD = 2029,
    IDC_TAB_DEPART = 2030,
    IDC_TAB_PHONE = 1054,
    IDC_TAB_MONITOR = 1058,
    IDC_TAB_SERVICE = 2031,
    IDC_TAB_HOME = 1052,
    IDC_TAB_REG = 1053,
};

inline constexpr int kTabButtonCount = 9;
inline constexpr int kTabSlotCount = 5;
inline constexpr int kTabButtonWidth = 37;
inline constexpr int kTabButtonHeight = 38;
// Frames of a tab picture: normal, selected, focused, disabled, hover.
inline constexpr int kTabImageFrames = 5;

struct CTabButtonDef {
    unsigned id;
    const wchar_t* image;  // below the application folder
    const wchar_t* tip;
    int slot;              // 1..5 for the configurable ones, else 0
    const wchar_t* page;   // the web tabs' path on the operator's host, else null
};
// Top to bottom.
const std::array<CTabButtonDef, kTabButtonCount>& TabButtonDefs();

struct CTabConfigItem {
    std::wstring tip;
    std::wstring target;
    bool operator==(const CTabConfigItem&) const = default;
};
// A TabConfig value: the tool tip before the first ",", the target after
// it; without a comma both are empty (the slot is hidden).
CTabConfigItem SplitTabConfig(const std::wstring& value);

// What a tab asks the main window to show.
class IMainTabHost {
public:
    virtual ~IMainTabHost() = default;
    virtual void ShowUserPanel() = 0;
    virtual void ShowGroupPanel() = 0;
    // Also asks for the vodozad-room list the first time.
    virtual void ShowVodozadPanel() = 0;
    virtual void ShowDepartPanel() = 0;
    virtual void ShowPhonePanel() = 0;
    virtual void ShowMcPanel() = 0;
    virtual void ShowTabPage(const std::wstring& address) = 0;
};

// A page of the operator's web host: the host without its trailing slashes,
// then the path (which starts with one).
std::wstring WebPageAddress(const std::wstring& webHost, const wchar_t* path);

class CMainTabModel {
public:
    // webHost: the operator's web host the page paths are appended to
    // (a setting), e.g. "http://example.org".
    CMainTabModel(IMainTabHost& host, std::wstring webHost);

    // item(n) gives the TabConfig value of item n (1..5).
    void LoadConfig(const std::function<std::wstring(int n)>& item);

    bool IsVisible(unsigned id) const;
    std::wstring GetTip(unsigned id) const;
    std::wstring GetTarget(int slot) const;
    bool IsSelected(unsigned id) const { return m_selected == id && id != 0; }
    unsigned GetSelected() const { return m_selected; }

    // A click on the button (or the main window acting as one): selects it
    // and asks the host. False for an id that is no tab.
    bool Click(unsigned id);
    std::wstring PageAddress(const wchar_t* path) const;

private:
    int IndexOf(unsigned id) const;

    IMainTabHost& m_host;
    std::wstring m_webHost;
    std::array<bool, kTabButtonCount> m_visible{};
    std::array<std::wstring, kTabButtonCount> m_tips;
    std::array<std::wstring, kTabSlotCount> m_targets;
    unsigned m_selected = 0;
};
