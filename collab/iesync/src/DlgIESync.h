#pragma once
// The co-browsing window: navigation bar on top, the shown tab's pane in the
// middle, the tab strip and the full-screen button at the bottom. The tab
// rules live in CIESyncModel; this window makes the panes and shows what the
// rules decide.
//
// User-interface thread (the host's).
#include <wx/panel.h>

#include "iesync/IESyncModel.h"
#include "interfaces/IIESync.h"
#include "layout/TMWndChild.h"
#include "uibase/ButtonST.h"

#include "IESyncImages.h"

class CDlgIEToolBar;
class CDlgTab;

class CDlgIESync final : public wxPanel, public CTMWndChild, public IIESync, private IIESyncView {
public:
    enum : UINT { IDD = 26000, IDC_FULLSCREEN = 26010 };
    // The window kind of co-browsing in a layout cell.
    static constexpr int kTMWndType = 8;

    explicit CDlgIESync(IIESyncNotify& notify);
    bool Create(wxWindow* parent);

    // IIESync.
    void Release() override;
    CTMWndChild* GetTMWnd() override { return this; }
    void OnIESyncPacket(CCmdPacket& packet) override;
    void SetLocked(bool locked) override;
    void Navigate(const std::wstring& address) override;
    wxWindow* GetWnd() override { return this; }

    // CTMWndChild.
    void ReleaseConnections() override { Release(); }
    void OnResizedWnd(int cx, int cy, bool visible) override;
    void OnAttachedToTemplet(CTMWndParent* parent) override;
    void OnDetachedFromTemplet() override;
    void RefreshUI() override { Refresh(true); }
    int GetTMWndType() override { return kTMWndType; }

    CIESyncModel& Model() { return m_model; }
    CDlgIEToolBar* ToolBar() const { return m_toolBar; }
    CDlgTab* TabBar() const { return m_tabBar; }
    CButtonST* FullScreenButton() const { return m_fullScreenButton; }
    bool IsLocked() const { return m_locked; }

private:
    ~CDlgIESync() override;

    std::unique_ptr<IIESyncBrowser> CreateBrowser(CIESyncPane& pane) override;
    void TabsChanged() override;
    void PaneActivated(CIESyncPane* pane) override;
    void ArrangeChildren();
    void OnFullScreen();
    // Full screen is the layout's: the button shows only in a layout cell
    // (or in its full screen), its tooltip saying which way it goes.
    void UpdateFullScreenButton();

    IIESyncNotify& m_notify;
    CIESyncModel m_model;
    std::unique_ptr<CIESyncImages> m_images;
    CDlgIEToolBar* m_toolBar = nullptr;
    CDlgTab* m_tabBar = nullptr;
    CButtonST* m_fullScreenButton = nullptr;
    bool m_locked = false;
    bool m_released = false;
};
