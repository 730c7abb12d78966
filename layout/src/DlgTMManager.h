/*
 * Joins the wx panel that the host sees with the layout logic inherited from CTMWndManager.
 * Callers reach it through ITMWndManager, and most calls are forwarded unchanged to the logic
 * base, which keeps the layout state. What depends on real windows is declared here without an
 * inline body: release, showing, reparenting, pop-up mode, and the making of cells and of the
 * full-screen window. The constructor takes only the notify object and the layout type; the parent
 * window comes later, with Create.
 */
#pragma once
// The manager window: a child panel of the host's window that holds the cell
// windows, plus the full-screen window. Each operation of ITMWndManager is
// the override of the manager logic's virtual of the same name, so one
// override serves both bases.
//
// Threads: user-interface thread only.
#include <wx/panel.h>

#include "TMWndManager.h"
#include "layout/ITMWndManager.h"

class wxFrame;

class CDlgTMManager : public wxPanel, public CTMWndManager, public ITMWndManager {
public:
    enum : UINT { IDD = 1000 };

    CDlgTMManager(ITMWndManagerNotify& notify, TM_TYPE type);
    ~CDlgTMManager() override;
    bool Create(wxWindow* parent);

    void Release() override;
    // The base name in this and the other forwarding bodies is required: an unqualified call would
    // pick this override again and recurse without end.
    int GetFreeWndIndex() override { return CTMWndManager::GetFreeWndIndex(); }
    int AttachWnd(CTMWndChild* child, std::uint32_t index) override { return CTMWndManager::AttachWnd(child, index); }
    int GetFreeWndIndexEx() override { return CTMWndManager::GetFreeWndIndexEx(); }
    std::uint32_t GetMainWndIndex() override { return CTMWndManager::GetMainWndIndex(); }
    void MoveWindow(int x, int y, int cx, int cy, bool show) override;
    void MoveWindow(int x, int y, int cx, int cy) override { CTMWndManager::MoveWindow(x, y, cx, cy); }
    bool SetTMType(TM_TYPE type) override { return CTMWndManager::SetTMType(type); }
    void RestoreNormal() override { CTMWndManager::RestoreNormal(); }
    // The panel is itself the manager's window, so the caller gets a pointer to this object and
    // not to a separate window.
    CWnd* GetWnd() override { return this; }
    bool GetDesktopWndRect(CRect* rect) override;
    CTMWndChild* GetFirstVideoWnd() override { return CTMWndManager::GetFirstVideoWnd(); }
    void SwapWnd(std::uint32_t a, std::uint32_t b) override { CTMWndManager::SwapWnd(a, b); }
    void SwapWndParent(CTMWndParent* a, CTMWndParent* b) override { CTMWndManager::SwapWndParent(a, b); }
    CTMWndParent* GetWndParent(std::uint32_t index) override { return CTMWndManager::GetWndParent(index); }
    CWnd* SetParentWnd(CWnd* parent) override;
    TM_TYPE GetTMType() override { return CTMWndManager::GetTMType(); }
    // With no previous main cell to name, TM_NO_INDEX is passed in its place; the overload below
    // passes the caller's index on.
    void ArrangeWnds() override { CTMWndManager::ArrangeWnds(TM_NO_INDEX); }
    void ArrangeWnds(std::uint32_t previousMain) override { CTMWndManager::ArrangeWnds(previousMain); }
    void SetPopup(bool popup) override;
    void SetTabIndex(std::uint32_t index, int kind) override { CTMWndManager::SetTabIndex(index, kind); }
    void SetFullTM(std::uint32_t index, bool on) override { CTMWndManager::SetFullTM(index, on); }
    void SetFullScrn(std::uint32_t index, int kind, bool on) override { CTMWndManager::SetFullScrn(index, kind, on); }
    void ShowTabs(bool show) override { SetShowTabs(show); }

    CTMWndParent* CreateWndParent(std::uint32_t index, int x, int y, int cx, int cy) override;

protected:
    std::unique_ptr<CTMFullScrn> CreateFullScrnWnd() override;

private:
    wxWindow* m_normalParent = nullptr;  // while a pop-up
    wxFrame* m_popupFrame = nullptr;
};
