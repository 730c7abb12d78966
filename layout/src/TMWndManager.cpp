/*
 * Runs the cells of a layout: it owns them in m_wnds by index, creates and deletes them as the
 * template changes, moves children between them, and tracks a cell that fills the client and a
 * child in the full-screen window. Template and size changes end in ArrangeWnds, a change inside
 * one cell in RelayoutWnd; both place cells by the rectangles of the base class. Children are not
 * deleted here, only detached, attached elsewhere or reported to the host. Calls on cells and
 * children can come back into the manager, so the order of steps matters.
 */
#include "TMWndManager.h"

namespace {

// Takes the place of the host's receiver during ClearAll, so that the host is not called while
// cells are being torn down; CanChangeLayout answers no meanwhile.
class CQuietNotify final : public ITMWndManagerNotify {
public:
    void OnTMWndChildRemoved(CTMWndChild*) override {}
    void OnTMLayoutChanged() override {}
    void ShowHostWnd(bool) override {}
    void OnTMWndChildAttached(CTMWndChild*, std::uint32_t) override {}
    bool CanChangeLayout() override { return false; }
    void OnTabIndexChanged(std::uint32_t, int) override {}
    void OnFullTMChanged(std::uint32_t, bool) override {}
    void OnFullScrnChanged(std::uint32_t, int, bool) override {}
};

// Lets the static CloseFullScrnOf find the manager that shows a child which no longer has a cell.
std::set<CTMWndManager*>& LiveManagers()
{
    static std::set<CTMWndManager*> managers;
    return managers;
}

}  // namespace

CTMWndManager::CTMWndManager(ITMWndManagerNotify& notify, TM_TYPE type) : CTMRectManager(type), m_notify(&notify)
{
    LiveManagers().insert(this);
}

CTMWndManager::~CTMWndManager()
{
    CTMWndManager::ClearAll();
    LiveManagers().erase(this);
}

ITMWndManagerNotify& CTMWndManager::Notify()
{
    static CQuietNotify quiet;
    return m_quiet ? static_cast<ITMWndManagerNotify&>(quiet) : *m_notify;
}

bool CTMWndManager::OwnsCell(const CTMWndParent* cell) const
{
    if (!cell)
        return false;
    // Compares pointers without following them, so the question may even be asked about a cell
    // that has been deleted.
    for (const auto& [index, c] : m_wnds) {
        if (c == cell)
            return true;
    }
    return false;
}

bool CTMWndManager::SetTMType(TM_TYPE type)
{
    if (type == GetTMType())
        return false;
    // A number that is no template changes nothing, not even the full-screen
    // state.
    if (!IsValidType(type))
        return false;
    // Every cell with a main child needs a place, however many tabs it has: five used cells rule
    // out a 2x2 grid.
    if (GetUsedWndCount() > CellCountOf(type))
        return false;
    RestoreNormal();
    // Read before the switch, because the main index follows from the current type.
    const std::uint32_t previousMain = GetMainWndIndex();
    if (!CTMRectManager::SetTMType(type))
        return false;
    ArrangeWnds(previousMain);
    return true;
}

bool CTMWndManager::Rearrange()
{
    ArrangeWnds(TM_NO_INDEX);
    return true;
}

void CTMWndManager::ClearAll()
{
    const bool wasQuiet = m_quiet;
    m_quiet = true;
    CloseFullScrn(false);
    std::map<std::uint32_t, CTMWndParent*> cells;
    // With the map emptied first, lookups and relayouts that come back during the deletion find no
    // cells.
    cells.swap(m_wnds);
    for (auto& [index, cell] : cells) {
        cell->DestroyParentWnd();
        delete cell;
    }
    m_quiet = wasQuiet;
}

void CTMWndManager::MoveCellToRect(CTMWndParent* cell)
{
    int x = 0, y = 0, cx = 0, cy = 0;
    if (GetWndRect(cell->GetWndIndex(), x, y, cx, cy))
        cell->MoveWindow(x, y, cx, cy, true);
}

// Brings the cells in line with the current template. previousMain is the main index before a
// template change, or TM_NO_INDEX when contents stay where they are. If a cell fills the manager
// it gets the whole client and the others are hidden; otherwise cells are removed, created or just
// moved, depending on how their number compares with the template's.
void CTMWndManager::ArrangeWnds(std::uint32_t previousMain)
{
    if (HasFullTM()) {
        CRect client;
        GetClientRect(&client);
        for (auto& [index, cell] : m_wnds) {
            if (cell->IsFullTM())
                cell->MoveWindow(client.left, client.top, client.Width(), client.Height(), true);
            else
                cell->MoveWindow(0, 0, 0, 0, false);
        }
        Notify().OnTMLayoutChanged();
        return;
    }

    const std::uint32_t count = GetWndCount();
    const std::uint32_t cells = static_cast<std::uint32_t>(m_wnds.size());
    const std::uint32_t newMain = GetMainWndIndex();

    if (count < cells) {
        // The old main cell survives, so contents change places before anything is deleted: going
        // from a 3x3 grid (nine cells, main 0) to TM_EDGE_4 (eight cells, main 7) exchanges cells
        // 0 and 7.
        if (previousMain < count && newMain != previousMain)
            ExchangeWnds(GetWndParent(previousMain), GetWndParent(newMain));
        for (std::uint32_t k = count; k < cells; ++k) {
            const auto it = m_wnds.find(k);
            if (it == m_wnds.end())
                continue;
            CTMWndParent* cell = it->second;
            std::vector<CTMWndChild*> children;
            cell->GetAllWnds(children);
            // The old main cell itself goes away, so its children are handed to the new one
            // together: from TM_EDGE_5 to TM_EDGE_4, those of cell 9 go to cell 7.
            if (k == previousMain) {
                if (CTMWndParent* mainCell = GetWndParent(newMain))
                    mainCell->AddWnds(children);
            } else if (CTMWndChild* mainChild = cell->GetMainChild()) {
                // Every child of the cell finds a new place or goes back to the
                // host; none keeps pointing at the cell that is going away.
                for (CTMWndChild* child : children)
                    child->OnDetachedFromTemplet();
                cell->AddWnd(nullptr);
                std::set<std::uint32_t> visited;
                // FreeIndexExcept stops at the template's count, so the child cannot land in
                // another cell that is about to go.
                Rehome(mainChild, visited);
                for (CTMWndChild* child : children) {
                    if (child != mainChild) {
                        std::set<std::uint32_t> none;
                        Rehome(child, none);
                    }
                }
            }
            // Taken out of the map before it is destroyed, so that no lookup returns a dying cell.
            m_wnds.erase(k);
            cell->DestroyParentWnd();
            delete cell;
        }
        for (auto& [index, cell] : m_wnds)
            MoveCellToRect(cell);
    } else if (cells < count) {
        for (auto& [index, cell] : m_wnds)
            MoveCellToRect(cell);
        for (std::uint32_t j = cells; j < count; ++j) {
            int x = 0, y = 0, cx = 0, cy = 0;
            GetWndRect(j, x, y, cx, cy);
            CTMWndParent* cell = CreateWndParent(j, x, y, cx, cy);
            if (!cell)
                continue;
            m_wnds[j] = cell;
            cell->MoveWindow(x, y, cx, cy, true);
        }
        // The new main cell may have been created just above, so the exchange comes last: from a
        // 2x2 grid to TM_EDGE_3, cell 0 trades contents with the new cell 5.
        if (previousMain != TM_NO_INDEX && newMain != previousMain)
            ExchangeWnds(GetWndParent(previousMain), GetWndParent(newMain));
    } else {
        for (auto& [index, cell] : m_wnds)
            MoveCellToRect(cell);
    }

    std::vector<CTMWndParent*> all;
    for (auto& [index, cell] : m_wnds)
        all.push_back(cell);
    for (CTMWndParent* cell : all)
        cell->RefreshUI();
    Notify().OnTMLayoutChanged();
}

int CTMWndManager::GetFreeWndIndex()
{
    return FreeIndexExcept({});
}

int CTMWndManager::FreeIndexExcept(const std::set<std::uint32_t>& visited)
{
    const std::uint32_t count = GetWndCount();
    // The map is ordered, so the lowest index wins. A cell counts as free when it has no main
    // child or one that is not of a video kind, so a free cell may still hold a child.
    for (auto& [index, cell] : m_wnds) {
        if (index >= count)
            break;
        if (visited.count(index))
            continue;
        CTMWndChild* main = cell->GetMainChild();
        if (!main || !IsTMVideoKind(main->GetTMWndType()))
            return static_cast<int>(index);
    }
    return -1;
}

void CTMWndManager::Rehome(CTMWndChild* child, std::set<std::uint32_t>& visited)
{
    const int free = FreeIndexExcept(visited);
    if (free < 0 || AttachChain(child, static_cast<std::uint32_t>(free), visited) < 0)
        Notify().OnTMWndChildRemoved(child);
}

int CTMWndManager::AttachWnd(CTMWndChild* child, std::uint32_t index)
{
    std::set<std::uint32_t> visited;
    return AttachChain(child, index, visited);
}

// A displaced child never goes back to a cell it was displaced from in the
// same chain, so a chain of displacements ends after at most one step per
// cell.
int CTMWndManager::AttachChain(CTMWndChild* child, std::uint32_t index, std::set<std::uint32_t>& visited)
{
    if (!child)
        return -1;
    const auto it = m_wnds.find(index);
    if (it == m_wnds.end()) {
        const int free = FreeIndexExcept(visited);
        if (free < 0)
            return -1;
        return AttachChain(child, static_cast<std::uint32_t>(free), visited);
    }
    CTMWndParent* cell = it->second;
    CTMWndChild* cur = cell->GetMainChild();
    if (cur == child)
        return -1;
    // A child is in at most one cell.
    if (child->GetWndParent() && child->GetWndParent() != cell)
        child->OnDetachedFromTemplet();
    // Recorded before the displaced child looks for a place. When a child is put into occupied
    // cell 2, the old one goes to the lowest free cell other than 2 and may push out a non-video
    // child there in turn.
    visited.insert(index);
    // The main cell collects children and displaces none. In grids this holds for cell 0, since
    // MainIndexOf gives 0 there.
    if (cur && !IsMainWnd(index)) {
        cur->OnDetachedFromTemplet();
        cell->AddWnd(child);
        Rehome(cur, visited);
    } else {
        cell->AddWnd(child);
    }
    return static_cast<int>(index);
}

int CTMWndManager::GetFreeWndIndexEx()
{
    int free = GetFreeWndIndex();
    if (free >= 0)
        return free;
    // Reached only when every cell holds a video. With a full 2x2 grid FindTMType(4) gives 3x3,
    // and the result is then index 4. The switch also ends full screen; if it is refused, the
    // result stays -1.
    SetTMType(FindTMType(GetUsedWndCount()));
    return GetFreeWndIndex();
}

TM_TYPE CTMWndManager::FindTMType(std::uint32_t count)
{
    // The search starts at the current template, so it does not go back to a lower number. For a
    // full 9x9 grid no later template has more than 81 cells; TM_EDGE_5 is returned, and SetTMType
    // refuses it because it has only 10.
    for (std::uint32_t t = GetTMType(); t <= TM_TYPE_LAST; ++t) {
        if (CellCountOf(t) > count)
            return static_cast<TM_TYPE>(t);
    }
    return TM_EDGE_5;
}

std::uint32_t CTMWndManager::GetUsedWndCount()
{
    std::uint32_t used = 0;
    for (auto& [index, cell] : m_wnds) {
        if (cell->GetMainChild())
            ++used;
    }
    return used;
}

void CTMWndManager::SwapWnd(std::uint32_t index1, std::uint32_t index2)
{
    CTMWndParent* a = GetWndParent(index1);
    CTMWndParent* b = GetWndParent(index2);
    if (a && b && a != b)
        SwapWndParent(a, b);
}

void CTMWndManager::SwapWndParent(CTMWndParent* a, CTMWndParent* b)
{
    if (a == b || !OwnsCell(a) || !OwnsCell(b))
        return;
    // Both are read before either moves, because adding the first child can change the main child
    // of b. A child that is not swappable stays, and the other one joins its cell.
    CTMWndChild* pa = a->GetMainChild();
    CTMWndChild* pb = b->GetMainChild();
    if (pa && IsTMSwappableKind(pa->GetTMWndType())) {
        pa->OnDetachedFromTemplet();
        b->AddWnd(pa);
    }
    if (pb && IsTMSwappableKind(pb->GetTMWndType())) {
        pb->OnDetachedFromTemplet();
        a->AddWnd(pb);
    }
}

CTMWndParent* CTMWndManager::GetWndParent(std::uint32_t index)
{
    const auto it = m_wnds.find(index);
    return it == m_wnds.end() ? nullptr : it->second;
}

std::uint32_t CTMWndManager::GetMainWndIndex() { return MainIndexOf(GetTMType()); }

bool CTMWndManager::IsMainWnd(std::uint32_t index) { return index == GetMainWndIndex(); }

void CTMWndManager::ExchangeWnds(CTMWndParent* from, CTMWndParent* to)
{
    if (!from || !to || from == to)
        return;
    // Both lists are complete and all children detached before any is added; otherwise arrivals
    // would mix with children still to leave.
    std::vector<CTMWndChild*> fromChildren, toChildren;
    from->GetAllWnds(fromChildren);
    to->GetAllWnds(toChildren);
    for (CTMWndChild* child : fromChildren)
        child->OnDetachedFromTemplet();
    for (CTMWndChild* child : toChildren)
        child->OnDetachedFromTemplet();
    for (CTMWndChild* child : fromChildren)
        to->AddWnd(child);
    for (CTMWndChild* child : toChildren)
        from->AddWnd(child);
}

void CTMWndManager::SetTabIndex(std::uint32_t index, int kind)
{
    if (CTMWndParent* cell = GetWndParent(index))
        cell->SetTabIndex(kind);
}

void CTMWndManager::SetFullTM(std::uint32_t index, bool fullTM)
{
    CTMWndParent* cell = GetWndParent(index);
    if (cell && cell->GetMainChild() && cell->IsFullTM() != fullTM)
        ToggleFullTM(cell);
}

void CTMWndManager::SetFullScrn(std::uint32_t index, int kind, bool fullScrn)
{
    CTMWndParent* cell = GetWndParent(index);
    if (!cell || !cell->GetMainChild())
        return;
    CTMWndChild* child = cell->FindWnd(kind);
    if (!child || child->IsFullScrn() == fullScrn)
        return;
    // Another child in full screen gives way first; a toggle alone would only
    // close the window.
    if (fullScrn && m_fullScrn && m_fullScrn->GetChild() != child)
        ToggleFullScrnWnd(nullptr);
    ToggleFullScrnWnd(child);
}

void CTMWndManager::UserToggleFullScrn(CTMWndParent* cell, CTMWndChild* child)
{
    CTMWndChild* previous = GetFullScrnChild();
    if (m_fullScrn && previous && previous != child) {
        // The child that leaves is the one reported, then the new one enters.
        ToggleFullScrnWnd(nullptr);
        Notify().OnFullScrnChanged(previous->GetTMWndIndex(), previous->GetTMWndType(), false);
        // The host was just called and may have taken the child out of this cell.
        if (!cell->HasChild(child))
            return;
    }
    const std::uint32_t index = cell->GetWndIndex();
    ToggleFullScrnWnd(child);
    Notify().OnFullScrnChanged(index, child->GetTMWndType(), child->IsFullScrn());
}

void CTMWndManager::MoveWindow(int /*x*/, int /*y*/, int cx, int cy)
{
    SetSize(cx, cy);
    ArrangeWnds(TM_NO_INDEX);
}

void CTMWndManager::ToggleFullTM(CTMWndParent* cell)
{
    if (!cell || !OwnsCell(cell) || !cell->GetMainChild())
        return;
    // Remembered before RestoreNormal clears the flag on every cell; clearing first also means
    // that at most one cell fills the client.
    const bool wasFull = cell->IsFullTM();
    RestoreNormal();
    if (!wasFull)
        cell->SetFullTM(true);
    ArrangeWnds(TM_NO_INDEX);
}

void CTMWndManager::RestoreNormal()
{
    CloseFullScrn(true);
    for (auto& [index, cell] : m_wnds)
        cell->SetFullTM(false);
}

bool CTMWndManager::HasFullTM()
{
    for (auto& [index, cell] : m_wnds) {
        if (cell->IsFullTM())
            return true;
    }
    return false;
}

void CTMWndManager::GetClientRect(CRect* rect)
{
    if (!rect)
        return;
    int cx = 0, cy = 0;
    GetSize(cx, cy);
    *rect = CRect(0, 0, cx, cy);
}

void CTMWndManager::CloseFullScrn(bool tellHost)
{
    if (!m_fullScrn)
        return;
    m_fullScrn->SetChild(nullptr);
    m_fullScrn.reset();
    if (tellHost)
        Notify().ShowHostWnd(true);
}

void CTMWndManager::ToggleFullScrnWnd(CTMWndChild* child)
{
    // An open full-screen window is closed whatever child is passed, so replacing its child takes
    // two calls, as in SetFullScrn.
    if (m_fullScrn) {
        CloseFullScrn(true);
        return;
    }
    if (!child)
        return;
    m_fullScrn = CreateFullScrnWnd();
    if (!m_fullScrn)
        return;
    m_fullScrn->SetChild(child);
    Notify().ShowHostWnd(false);
}

void CTMWndManager::OnChildDestroyed(CTMWndChild* child)
{
    if (m_fullScrn && m_fullScrn->GetChild() == child) {
        // The child is already in its destructor, so it is dropped without the SetFullScrn call
        // that SetChild would make.
        m_fullScrn->ForgetChild();
        m_fullScrn.reset();
        Notify().ShowHostWnd(true);
    }
}

void CTMWndManager::CloseFullScrnOf(CTMWndChild* child)
{
    for (CTMWndManager* manager : LiveManagers()) {
        if (manager->GetFullScrnChild() == child) {
            manager->ToggleFullScrnWnd(nullptr);
            return;
        }
    }
}

void CTMWndManager::RelayoutWnd(std::uint32_t index)
{
    CTMWndParent* cell = GetWndParent(index);
    // A cell already out of the map, as during ClearAll, ends here without a notification.
    if (!cell)
        return;
    if (cell->IsFullTM()) {
        CRect client;
        GetClientRect(&client);
        cell->MoveWindow(client.left, client.top, client.Width(), client.Height(), true);
    } else if (HasFullTM()) {
        // Another cell fills the manager: this one stays out of sight.
        cell->MoveWindow(0, 0, 0, 0, false);
    } else {
        int x = 0, y = 0, cx = 0, cy = 0;
        if (!GetWndRect(index, x, y, cx, cy))
            return;
        cell->MoveWindow(x, y, cx, cy, true);
    }
    Notify().OnTMLayoutChanged();
}

CTMWndChild* CTMWndManager::GetFirstVideoWnd()
{
    for (auto& [index, cell] : m_wnds) {
        CTMWndChild* main = cell->GetMainChild();
        if (main && main->GetTMWndType() == TM_WND_VIDEO)
            return main;
    }
    return nullptr;
}

bool CTMWndManager::GetDesktopWndRectClient(CRect& rect)
{
    for (auto& [index, cell] : m_wnds) {
        CTMWndChild* cur = nullptr;
        if (auto* tabbed = cell)
            cur = tabbed->GetCurWnd();
        // Only a desktop that is its cell's current child counts, not one behind another tab.
        if (!cur || cur->GetTMWndType() != TM_WND_DESKTOP_OWN)
            continue;
        CRect base;
        if (cell->IsFullTM()) {
            GetClientRect(&base);
        } else {
            int x = 0, y = 0, cx = 0, cy = 0;
            if (!GetWndRect(index, x, y, cx, cy))
                continue;
            base = CRect(x, y, x + cx, y + cy);
        }
        // The cell's 3-pixel frame and the 16-pixel tab strip.
        base.DeflateRect(3, 3, 3, 19);
        // A cell at (0, 0) of 640 by 480 gives left 3, top 3, right 637 and bottom 461.
        rect = base;
        return true;
    }
    return false;
}
