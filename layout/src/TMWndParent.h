#pragma once
// One cell of a layout: the children it holds (one shown at a time), its
// index and rectangle, and the full-template flag. The window side (tabs,
// re-parenting, dragging) is added by the derived cell classes.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <set>
#include <vector>

#include "layout/TMWndChild.h"

class CTMWndManager;

class CTMWndParent {
public:
    CTMWndParent(CTMWndManager* manager, std::uint32_t index, int x, int y, int cx, int cy);
    // Children still held forget the cell; their windows are not touched here.
    virtual ~CTMWndParent();
    CTMWndParent(const CTMWndParent&) = delete;
    CTMWndParent& operator=(const CTMWndParent&) = delete;

    virtual bool IsValid();
    virtual void DestroyParentWnd();
    virtual std::uint32_t GetWndIndex();
    // A null child empties the set without telling the children.
    virtual void AddWnd(CTMWndChild* child);
    virtual CTMWndChild* FindWnd(int kind);
    virtual CTMWndChild* GetMainChild();
    virtual void MoveWindow(int x, int y, int cx, int cy, bool show);
    virtual void RemoveWnd(CTMWndChild* child);
    virtual void RefreshUI();
    virtual void OnSetFullTM();
    virtual void SetFullTM(bool fullTM);
    virtual bool IsFullTM();
    virtual bool HasMultiWnd();
    virtual void FlashWnd(CTMWndChild* child) = 0;
    virtual void OnSetFullScrn(CTMWndChild* child);
    virtual int GetAllWnds(std::vector<CTMWndChild*>& out);
    virtual void AddWnds(const std::vector<CTMWndChild*>& children);
    virtual void SetTabIndex(int kind) = 0;
    virtual CTMWndChild* GetCurWnd() = 0;
    virtual void BeginDrag() = 0;

    CTMWndManager* GetManager() const { return m_manager; }
    bool HasChild(const CTMWndChild* child) const;
    std::size_t ChildCount() const { return m_children.size(); }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetCx() const { return m_cx; }
    int GetCy() const { return m_cy; }

protected:
    // Empties the set; each child forgets this cell without any call into it.
    void ForgetAllChildren();
    static void ForgetParentOf(CTMWndChild* child) { child->ForgetParent(); }

    CTMWndManager* m_manager;
    std::set<CTMWndChild*> m_children;  // ordered by object address
    std::uint32_t m_index;
    int m_x;
    int m_y;
    int m_cx;
    int m_cy;
    bool m_fullTM = false;
};
