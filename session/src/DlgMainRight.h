#pragma once
// The column of the two people in the session window: the peer's pane
// above the own pane, both higher while a call is up. The two pane managers
// are plain panels until their own windows come.
//
// User-interface thread.
#include <functional>

#include <wx/panel.h>

#include "skin/SkinDialog.h"

class CDlgMainRight : public CSkinChildDialog {
public:
    enum : UINT { IDD = 29008, IDC_REMOTE = 29005, IDC_LOCAL = 29011 };
    // The column's background (0x00BBGGRR).
    static constexpr COLORREF kBackground = 0x00F3DEC7;

    // remoteAVOpen: whether the peer's pane holds a call now.
    CDlgMainRight(wxWindow* parent, const CRect& rect, std::function<bool()> remoteAVOpen);

    // A call starts (true) or ends: the panes show or hide their call parts,
    // then the column is laid out.
    void ShowAV(bool show);
    void RecalcLayout();

    wxWindow* GetRemote() const { return m_remote; }
    wxWindow* GetLocal() const { return m_local; }

private:
    std::function<bool()> m_remoteAVOpen;
    wxPanel* m_remote = nullptr;
    wxPanel* m_local = nullptr;
};
