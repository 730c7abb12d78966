#pragma once
// The column of the two people in the session window: the peer's pane
// above the own pane, both higher while a call is up, each with its title
// strip and the person's picture where no call pane covers it.
//
// User-interface thread.
#include <functional>
#include <string>

#include "DlgSidePane.h"

#include "skin/SkinDialog.h"

class CDlgMainRight : public CSkinChildDialog {
public:
    enum : UINT { IDD = 29008, IDC_REMOTE = 29005, IDC_LOCAL = 29011 };
    // The column's background (0x00BBGGRR).
    static constexpr COLORREF kBackground = 0x00F3DEC7;

    // The strips' texts.
    static constexpr const wchar_t* kPeerTitle = L"对方形象";
    static constexpr const wchar_t* kReceiversTitle = L"其他接收者";
    static constexpr const wchar_t* kSelfTitle = L"我的形象";

    // remoteAVOpen: whether the peer's pane holds a call now. The pictures'
    // files, and the one shown when either cannot be read.
    CDlgMainRight(wxWindow* parent, const CRect& rect, std::function<bool()> remoteAVOpen,
                  const std::wstring& peerPicture, const std::wstring& selfPicture, const std::wstring& fallback);

    // A call starts (true) or ends: the panes show or hide their call parts,
    // then the column is laid out.
    void ShowAV(bool show);
    void RecalcLayout();

    void ApplySkin(bool skinned);
    // The extra receivers cover the peer's area (true) or are gone.
    void ShowReceiversTitle(bool receivers);

    CDlgSidePane* GetRemote() const { return m_remote; }
    CDlgSidePane* GetLocal() const { return m_local; }
    // Where the call panes and the receivers go.
    wxWindow* GetRemoteArea() const { return m_remote->GetArea(); }
    wxWindow* GetLocalArea() const { return m_local->GetArea(); }

private:
    std::function<bool()> m_remoteAVOpen;
    CDlgSidePane* m_remote = nullptr;
    CDlgSidePane* m_local = nullptr;
};
