/*
 * Links a child to the cell that holds it and passes its user actions on to that cell. Attaching
 * only stores the parent pointer; leaving means RemoveWnd on the parent and a cleared pointer.
 */
#include "layout/TMWndChild.h"

#include "TMWndManager.h"
#include "TMWndParent.h"

CTMWndChild::CTMWndChild() : m_pParent(nullptr), m_cx(0), m_cy(0), m_bFullScrn(false), m_bVisible(false) {}

CTMWndChild::CTMWndChild(const CTMWndChild& other) = default;

CTMWndChild& CTMWndChild::operator=(const CTMWndChild& other) = default;

CTMWndChild::~CTMWndChild()
{
    if (CTMWndParent* parent = m_pParent) {
        // Cleared first, so that calls coming back during the removal see a child without a cell.
        // The manager is told before the cell, so that the full-screen window drops its pointer
        // without calling the child.
        m_pParent = nullptr;
        if (CTMWndManager* manager = parent->GetManager())
            manager->OnChildDestroyed(this);
        parent->RemoveWnd(this);
    }
}

void CTMWndChild::ReleaseConnections()
{
    if (m_pParent) {
        m_pParent->RemoveWnd(this);
        m_pParent = nullptr;
    }
}

void CTMWndChild::LeaveTemplet()
{
    // Both calls are toggles that go through the parent, so they run only when the state is on and
    // before the link is cut.
    if (IsFullScrn())
        OnSetFullScrn();
    if (IsFullTM())
        OnSetFullTM();
    // The base's own: a derived window's ReleaseConnections may be its
    // Release, which is what calls this.
    CTMWndChild::ReleaseConnections();
}

void CTMWndChild::OnDetachedFromTemplet()
{
    if (m_pParent) {
        m_pParent->RemoveWnd(this);
        m_pParent = nullptr;
    }
}

void CTMWndChild::OnAttachedToTemplet(CTMWndParent* parent)
{
    m_pParent = parent;
}

void CTMWndChild::OnResizedWnd(int cx, int cy, bool visible)
{
    m_cx = cx;
    m_cy = cy;
    m_bVisible = visible;
}

void CTMWndChild::RefreshUI() {}

void CTMWndChild::OnSetFullTM()
{
    if (m_pParent)
        m_pParent->OnSetFullTM();
}

void CTMWndChild::OnUserLButtonDown()
{
    if (m_pParent)
        m_pParent->BeginDrag();
}

void CTMWndChild::Flash()
{
    if (m_pParent)
        m_pParent->FlashWnd(this);
}

void CTMWndChild::OnUserRButtonDown() {}

void CTMWndChild::SetFullScrn(bool fullScrn)
{
    if (m_bFullScrn == fullScrn)
        return;
    // Set before AddWnd, because the layout that follows skips children still marked as full
    // screen.
    m_bFullScrn = fullScrn;
    if (!fullScrn && m_pParent)
        m_pParent->AddWnd(this);
}

void CTMWndChild::OnSetFullScrn()
{
    if (m_pParent)
        m_pParent->OnSetFullScrn(this);
    else if (m_bFullScrn)
        CTMWndManager::CloseFullScrnOf(this);
}

std::uint32_t CTMWndChild::GetTMWndIndex()
{
    return m_pParent ? m_pParent->GetWndIndex() : TM_NO_INDEX;
}

bool CTMWndChild::IsFullScrn()
{
    return m_bFullScrn;
}

bool CTMWndChild::IsFullTM()
{
    return m_pParent ? m_pParent->IsFullTM() : false;
}
