#pragma once
// The vodozad whiteboard window: the manager panel with the "工具" and
// "文档" buttons over the side panel (tool bar or page tree), the board
// canvas, the colour bar and page bar below and the full-screen button. The
// host sees IDlgWB; the board reaches the host through IDlgWBNotify.
//
// User-interface thread; OnWBData from any thread.
#include <wx/panel.h>

#include "WBCanvasWnd.h"
#include "interfaces/IDlgWB.h"
#include "layout/TMWndChild.h"

class CButtonST;
class CDlgWBMgr;

// The board of the manager: the canvas whose host is the manager's.
class CDlgWB final : public CWBCanvasWnd {
public:
    enum : int { IDD = 9013 };
    explicit CDlgWB(CDlgWBMgr& manager) : m_manager(manager) {}

    void SendWBData(const std::uint8_t* data, std::size_t length) override;
    bool CanDraw() override;
    bool IsToolBarShown() override;
    void ToggleToolBar() override;

private:
    CDlgWBMgr& m_manager;
};

class CDlgWBMgr final : public wxPanel, public IDlgWB, public CTMWndChild {
public:
    enum : int { IDD = 9022, IDC_TOOL = 9004, IDC_DOC = 9006, IDC_FULLSCREEN = 9008 };
    static constexpr int kTMWndType = 3;

    explicit CDlgWBMgr(IDlgWBNotify& notify);
    bool Create(wxWindow* parent);

    // IDlgWB.
    void Release() override;
    void OnWBData(const char* data, int length) override;
    CTMWndChild* GetTMWnd() override { return this; }
    void PreTranslateKey(wxKeyEvent& event) override;
    void LockBoard(bool lock) override;
    void OpenDocument(const std::wstring& path, const std::wstring& type, const std::wstring& title) override;
    wxWindow* GetWnd() override { return this; }

    // CTMWndChild.
    void ReleaseConnections() override { Release(); }
    void OnResizedWnd(int cx, int cy, bool visible) override;
    void RefreshUI() override { Refresh(true); }
    int GetTMWndType() override { return kTMWndType; }
    void OnUserRButtonDown() override {}

    IDlgWBNotify& Notify() { return m_notify; }
    CDlgWB* Board() { return m_board; }
    CButtonST* ToolButton() const { return m_toolButton; }
    CButtonST* DocButton() const { return m_docButton; }
    CButtonST* FullScreenButton() const { return m_fullScreenButton; }
    int PanelMode() const { return m_panelMode; }
    bool PanelVisible() const { return m_panelVisible; }
    bool FullScreen() const { return m_fullScreen; }
    void SetPanelMode(int mode);
    void TogglePanel();
    void OnFullScreenButton();
    void LayoutBoard();

private:
    ~CDlgWBMgr() override;

    IDlgWBNotify& m_notify;
    CDlgWB* m_board = nullptr;
    int m_panelMode = 0;
    bool m_fullScreen = false;
    bool m_panelVisible = true;
    CButtonST* m_toolButton = nullptr;
    CButtonST* m_docButton = nullptr;
    CButtonST* m_fullScreenButton = nullptr;
    bool m_released = false;
};
