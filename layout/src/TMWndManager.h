#pragma once
// The layout manager's logic: cells per template rectangle, children placed
// in cells, template switches, the full-template state (one cell fills the
// manager) and the full-screen state (one child fills the screen). The
// manager window derives from it and supplies the cell windows and the
// full-screen window; tests derive from it with cells and a full-screen
// object that have no window.
//
// The host is told every change through ITMWndManagerNotify. A change the host
// asked for itself (SetTabIndex, SetFullTM, SetFullScrn) is never reported
// back as the user's (OnTabIndexChanged, OnFullTMChanged, OnFullScrnChanged),
// so that a layout replayed from a peer is not relayed back to it.
//
// Threads: user-interface thread only; nothing is locked.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "TMFullScrn.h"
#include "TMRectManager.h"
#include "TMWndParent.h"
#include "layout/ITMWndManager.h"

class CTMWndManager : public CTMRectManager {
public:
    CTMWndManager(ITMWndManagerNotify& notify, TM_TYPE type);
    // Derived classes call ClearAll in their own destructor; this one only
    // catches what is left.
    ~CTMWndManager() override;

    bool SetTMType(TM_TYPE type) override;

    virtual bool Rearrange();
    virtual void ClearAll();
    virtual void ArrangeWnds(std::uint32_t previousMain);
    virtual int GetFreeWndIndex();
    virtual int AttachWnd(CTMWndChild* child, std::uint32_t index);
    virtual void SwapWnd(std::uint32_t index1, std::uint32_t index2);
    virtual void SwapWndParent(CTMWndParent* a, CTMWndParent* b);
    virtual CTMWndParent* CreateWndParent(std::uint32_t index, int x, int y, int cx, int cy) = 0;
    virtual std::uint32_t GetUsedWndCount();
    virtual int GetFreeWndIndexEx();
    virtual TM_TYPE FindTMType(std::uint32_t count);
    virtual CTMWndParent* GetWndParent(std::uint32_t index);
    virtual std::uint32_t GetMainWndIndex();
    virtual bool IsMainWnd(std::uint32_t index);
    virtual void ExchangeWnds(CTMWndParent* from, CTMWndParent* to);
    virtual void SetTabIndex(std::uint32_t index, int kind);
    virtual void SetFullTM(std::uint32_t index, bool fullTM);
    virtual void SetFullScrn(std::uint32_t index, int kind, bool fullScrn);
    virtual void MoveWindow(int x, int y, int cx, int cy);
    virtual void ToggleFullTM(CTMWndParent* cell);
    virtual void RestoreNormal();
    virtual bool HasFullTM();
    virtual void GetClientRect(CRect* rect);
    // Opens the full-screen window with child, or closes it when it is open
    // (the child is then ignored).
    virtual void ToggleFullScrnWnd(CTMWndChild* child);

    // The cells call these.
    void RelayoutWnd(std::uint32_t index);
    ITMWndManagerNotify& Notify();
    bool GetShowTabs() const { return m_showTabs; }
    void SetShowTabs(bool show) { m_showTabs = show; }
    // The user toggled full screen of a child of cell.
    void UserToggleFullScrn(CTMWndParent* cell, CTMWndChild* child);
    void OnChildDestroyed(CTMWndChild* child);
    // A child that lost its cell asks to leave full screen.
    static void CloseFullScrnOf(CTMWndChild* child);

    // The interface's queries.
    CTMWndChild* GetFirstVideoWnd();
    // In client coordinates of the manager window.
    bool GetDesktopWndRectClient(CRect& rect);
    CTMWndChild* GetFullScrnChild() const { return m_fullScrn ? m_fullScrn->GetChild() : nullptr; }
    bool HasFullScrnWnd() const { return m_fullScrn != nullptr; }
    const CTMFullScrn* GetFullScrnWnd() const { return m_fullScrn.get(); }
    bool OwnsCell(const CTMWndParent* cell) const;
    std::size_t GetCellObjectCount() const { return m_wnds.size(); }

protected:
    // The full-screen window, placed and shown; null when it cannot be made.
    virtual std::unique_ptr<CTMFullScrn> CreateFullScrnWnd() = 0;

    std::map<std::uint32_t, CTMWndParent*> m_wnds;  // owned

private:
    int AttachChain(CTMWndChild* child, std::uint32_t index, std::set<std::uint32_t>& visited);
    int FreeIndexExcept(const std::set<std::uint32_t>& visited);
    // A child that lost its cell: into the first free cell, else to the host.
    void Rehome(CTMWndChild* child, std::set<std::uint32_t>& visited);
    void CloseFullScrn(bool tellHost);
    void MoveCellToRect(CTMWndParent* cell);

    ITMWndManagerNotify* m_notify;
    std::unique_ptr<CTMFullScrn> m_fullScrn;
    bool m_showTabs = true;
    bool m_quiet = false;  // while releasing: the host hears nothing
};
