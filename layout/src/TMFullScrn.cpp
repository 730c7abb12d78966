/*
 * Moves the full-screen role from one child to the next, handing the old one back first.
 */
#include "TMFullScrn.h"

#include "layout/TMTypes.h"

void CTMFullScrn::SetChild(CTMWndChild* child)
{
    if (CTMWndChild* previous = m_child) {
        // Cleared first, since SetFullScrn(false) can add the child back to its cell and run a
        // layout.
        m_child = nullptr;
        previous->SetFullScrn(false);
        SetFrameOnlyRegion(false);
    }
    m_child = child;
    if (!child)
        return;
    if (AdoptChildWnd(child)) {
        child->SetFullScrn(true);
        LayoutChild();
    }
}

void CTMFullScrn::LayoutChild()
{
    if (!m_child)
        return;
    if (m_child->GetTMWndType() == TM_WND_DESKTOP_OWN)
        SetFrameOnlyRegion(true);
    const CSize size = GetClientSize();
    m_child->OnResizedWnd(size.cx, size.cy, true);
}
