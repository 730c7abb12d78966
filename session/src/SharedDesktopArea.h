#pragma once
// "共享方式设置": how the desktop is shared (the whole desktop, the framed
// area, or one application window chosen with the finder). The finder is
// dragged from its picture onto a window; the top-level window under the
// pointer is named in the text below and framed by three-pixel bars of our
// own; releasing there chooses it, releasing over this dialog (or nowhere)
// chooses none. Applying hands the choice to the share's server.
//
// User-interface thread.
#include <array>
#include <cstdint>

#include <wx/dialog.h>

#include "ShareAreaTarget.h"

class CMatchWindow;
class wxFrame;
class wxPanel;
class wxRadioButton;
class wxStaticText;

class CSharedDesktopArea : public wxDialog {
public:
    enum : int {
        IDD = 1072,
        IDC_GROUP = 1073,
        IDC_FULL = 1074,
        IDC_REGION = 1075,
        IDC_WINDOW = 1076,
        IDC_FINDER = 1077,
        IDC_CHOICE = 1078,
        IDC_APPLY = 1079
    };
    // match: the frame around the shared area (may be null).
    CSharedDesktopArea(wxWindow* parent, IShareAreaTarget& target, CMatchWindow* match);
    ~CSharedDesktopArea() override;

    // False (with the warning) when window sharing has no window chosen.
    bool Apply();
    std::uint64_t GetSelectedWindow() const { return m_selected; }
    std::uint64_t GetHotWindow() const { return m_hot; }
    wxString GetChoiceText() const;
    bool IsTracking() const { return m_tracking; }

private:
    void RefreshDisplay();
    void OnFinderDown(wxMouseEvent& ev);
    void OnFinderMove(wxMouseEvent& ev);
    void OnFinderUp(wxMouseEvent& ev);
    bool IsOwnWindow(std::uint64_t window) const;
    void Highlight(std::uint64_t window);
    void ShowChoice(const wxString& text);

    IShareAreaTarget& m_target;
    CMatchWindow* m_match;
    wxRadioButton* m_full = nullptr;
    wxRadioButton* m_region = nullptr;
    wxRadioButton* m_window = nullptr;
    wxPanel* m_finder = nullptr;
    wxStaticText* m_choice = nullptr;
    bool m_tracking = false;
    std::uint64_t m_hot = 0;
    std::uint64_t m_selected = 0;
    std::array<wxFrame*, 4> m_bars{};
};
