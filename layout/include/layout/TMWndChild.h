#pragma once
// Base of every window the layout manager places in a cell: video windows,
// the vodozad discussion, whiteboards, desktop views, co-browsing panes and
// players. Libraries of the suite derive their windows from it; its virtual
// slots, in declaration order, and its members are a contract with them.
//
// A derived window overrides OnResizedWnd: it calls this base, then moves its
// own window to (0, 0, cx, cy) inside its current parent, shown without
// activation when visible is true and hidden otherwise. The library never
// moves a child's window itself. Before a derived window destroys itself it
// leaves full screen (OnSetFullScrn when IsFullScrn), leaves full template
// (OnSetFullTM when IsFullTM) and calls ReleaseConnections.
//
// Threads: user-interface thread only, as the cells and the manager.
#include <cstdint>

#include "layout/KVTMExport.h"
#include "layout/TMTypes.h"

class CTMWndParent;

class KVTM_API CTMWndChild {
public:
    CTMWndChild();
    CTMWndChild(const CTMWndChild& other);
    CTMWndChild& operator=(const CTMWndChild& other);
    // A child destroyed while still in a cell leaves it (and the full-screen
    // window), so no cell keeps a pointer to it.
    virtual ~CTMWndChild();

    virtual void ReleaseConnections();
    virtual void OnDetachedFromTemplet();
    virtual void OnAttachedToTemplet(CTMWndParent* parent);
    virtual void OnResizedWnd(int cx, int cy, bool visible);
    virtual void RefreshUI();
    virtual void OnSetFullTM();
    virtual int GetTMWndType() = 0;
    virtual CWnd* GetWnd() = 0;
    virtual void OnUserLButtonDown();
    virtual void Flash();
    virtual void OnUserRButtonDown();
    virtual void SetFullScrn(bool fullScrn);
    virtual void OnSetFullScrn();
    virtual std::uint32_t GetTMWndIndex();
    virtual bool IsFullScrn();
    virtual bool IsFullTM();

    CTMWndParent* GetWndParent() const { return m_pParent; }

protected:
    // What a derived window does before it destroys itself: leaves full
    // screen and full template and leaves its cell (this base's
    // ReleaseConnections, never an override).
    void LeaveTemplet();

    CTMWndParent* m_pParent;
    int m_cx;
    int m_cy;
    bool m_bFullScrn;
    bool m_bVisible;

private:
    friend class CTMWndParent;
    // The cell is going away without the child's help; no virtual is called.
    void ForgetParent() { m_pParent = nullptr; }
};
