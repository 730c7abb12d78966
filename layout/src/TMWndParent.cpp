/*
 * Keeps the set of children held by one layout cell and passes requests between them and the
 * manager. A child enters through AddWnd, which tells it its cell and size and then tells the host
 * through the manager. Full-template and full-screen requests go up to the manager, which carries
 * them out. The set holds plain pointers and nothing here deletes a child.
 */
#include "TMWndParent.h"

#include "TMWndManager.h"

CTMWndParent::CTMWndParent(CTMWndManager* manager, std::uint32_t index, int x, int y, int cx, int cy)
    : m_manager(manager), m_index(index), m_x(x), m_y(y), m_cx(cx), m_cy(cy)
{
}

CTMWndParent::~CTMWndParent() { ForgetAllChildren(); }

void CTMWndParent::ForgetAllChildren()
{
    // A child that already names another cell as its parent is skipped, so clearing this set
    // cannot wipe the newer link.
    for (CTMWndChild* child : m_children) {
        if (child->GetWndParent() == this)
            child->ForgetParent();
    }
    m_children.clear();
}

bool CTMWndParent::IsValid() { return true; }

void CTMWndParent::DestroyParentWnd() {}

std::uint32_t CTMWndParent::GetWndIndex() { return m_index; }

void CTMWndParent::AddWnd(CTMWndChild* child)
{
    if (!child) {
        m_children.clear();
        return;
    }
    m_children.insert(child);
    child->OnAttachedToTemplet(this);
    child->OnResizedWnd(m_cx, m_cy, true);
    if (m_manager)
        m_manager->Notify().OnTMWndChildAttached(child, m_index);
}

CTMWndChild* CTMWndParent::FindWnd(int kind)
{
    // Only the low byte of the request counts: 0x102 finds a child of type 2.
    const int wanted = kind & 0xFF;
    for (CTMWndChild* child : m_children) {
        if (child->GetTMWndType() == wanted)
            return child;
    }
    return nullptr;
}

CTMWndChild* CTMWndParent::GetMainChild()
{
    if (m_children.empty())
        return nullptr;
    for (CTMWndChild* child : m_children) {
        if (IsTMVideoKind(child->GetTMWndType()))
            return child;
    }
    // The current window counts only while it is still in the set; otherwise the child with the
    // lowest address is taken.
    if (CTMWndChild* cur = GetCurWnd(); cur && m_children.count(cur))
        return cur;
    return *m_children.begin();
}

void CTMWndParent::MoveWindow(int x, int y, int cx, int cy, bool /*show*/)
{
    m_x = x;
    m_y = y;
    m_cx = cx;
    m_cy = cy;
}

void CTMWndParent::RemoveWnd(CTMWndChild* child)
{
    if (child)
        m_children.erase(child);
}

void CTMWndParent::RefreshUI()
{
    // A child's RefreshUI may leave the cell; walk a copy.
    const std::vector<CTMWndChild*> children(m_children.begin(), m_children.end());
    for (CTMWndChild* child : children) {
        if (m_children.count(child))
            child->RefreshUI();
    }
}

// Only a change that happened, and only the main cell's, goes to the host: the
// other participants mirror the main cell.
void CTMWndParent::OnSetFullTM()
{
    if (!m_manager)
        return;
    // The toggle returns nothing, so a change is found by comparing the flag before and after. The
    // cell must survive the call, as m_fullTM is read again.
    const bool before = m_fullTM;
    const std::uint32_t index = m_index;
    CTMWndManager* manager = m_manager;
    manager->ToggleFullTM(this);
    if (m_fullTM != before && manager->IsMainWnd(index))
        manager->Notify().OnFullTMChanged(index, m_fullTM);
}

void CTMWndParent::SetFullTM(bool fullTM) { m_fullTM = fullTM; }

bool CTMWndParent::IsFullTM() { return m_fullTM; }

bool CTMWndParent::HasMultiWnd() { return m_children.size() > 1; }

void CTMWndParent::OnSetFullScrn(CTMWndChild* child)
{
    if (!child || !m_children.count(child) || !m_manager)
        return;
    m_manager->UserToggleFullScrn(this, child);
}

int CTMWndParent::GetAllWnds(std::vector<CTMWndChild*>& out)
{
    out.insert(out.end(), m_children.begin(), m_children.end());
    // The result is the size of out, not of this cell: two entries already there plus three
    // children give 5.
    return static_cast<int>(out.size());
}

void CTMWndParent::AddWnds(const std::vector<CTMWndChild*>& children)
{
    for (CTMWndChild* child : children) {
        // A null passed on to AddWnd would empty the whole cell.
        if (!child)
            continue;
        child->OnDetachedFromTemplet();
        AddWnd(child);
    }
}

bool CTMWndParent::HasChild(const CTMWndChild* child) const
{
    return m_children.count(const_cast<CTMWndChild*>(child)) != 0;
}
