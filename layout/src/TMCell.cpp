/*
 * Keeps a cell's child list, its tabs and the layout of the children in step. Adding or removing a
 * child updates the base's list first and the tab model second, then goes through SelectTab, which
 * asks the manager for a new layout; the manager answers by calling MoveWindow here, and that
 * hands sizes and visibility to the children. Clicks on the strip enter through OnTabNotify,
 * dropped records through OnDropRecord. Tabs hold raw child pointers, so a pointer read from a tab
 * is checked with HasChild before the child is called.
 */
#include "TMCell.h"

#include "TMCellRegistry.h"
#include "TMWndManager.h"

// The returned tabKind is the key under which AddWnd looks for an existing tab. Both video kinds
// map to TM_WND_VIDEO, so a TM_WND_VIDEO_REMOTE child added after a TM_WND_VIDEO one takes over
// that tab instead of opening a second.
CTMTabCaption TabCaptionOf(int kind)
{
    switch (kind) {
    case TM_WND_VIDEO:
    case TM_WND_VIDEO_REMOTE:
        return {L"视频窗口", TM_WND_VIDEO};
    case TM_WND_DISCUSSION:
        return {L"会议讨论", kind};
    case TM_WND_WHITEBOARD:
        return {L"电子白板", kind};
    case TM_WND_DESKTOP_OWN:
    case TM_WND_DESKTOP_VIEW:
        return {L"桌面共享", kind};
    case TM_WND_LIVE_PLAYER:
        return {L"直播", kind};
    case TM_WND_COBROWSE:
        return {L"协同浏览", kind};
    case TM_WND_MEDIA_SHARE:
        return {L"媒体共享", kind};
    default:
        return {L"", kind};
    }
}

CTMCell::CTMCell(CTMWndManager* manager, std::uint32_t index, int x, int y, int cx, int cy)
    : CTMWndParent(manager, index, x, y, cx, cy), m_tabs(FTS_BUTTONS), m_cellId(CTMCellRegistry::Register(this))
{
    m_tabs.EnableRename(false);
}

CTMCell::~CTMCell() { CTMCellRegistry::Unregister(m_cellId); }

void CTMCell::AddWnd(CTMWndChild* child)
{
    // A null child skips the window and tab work and reaches only the base; ArrangeWnds makes such
    // a call on a cell it is about to delete.
    if (child)
        ReparentChild(child);
    CTMWndParent::AddWnd(child);
    if (!child)
        return;
    const int kind = child->GetTMWndType();
    const CTMTabCaption cap = TabCaptionOf(kind);
    CFolderTabModel& tabs = Tabs();
    int tab = tabs.FindTabByKind(cap.tabKind);
    if (tab >= 0)
        tabs.SetTab(tab, child, cap.tabKind, cap.caption);
    else
        tab = tabs.AddTab(child, cap.tabKind, cap.caption);
    SelectTab(tab);
    RepaintTabs();
}

void CTMCell::RemoveWnd(CTMWndChild* child)
{
    CTMWndParent::RemoveWnd(child);
    if (!child)
        return;
    CFolderTabModel& tabs = Tabs();
    if (tabs.RemoveTab(child)) {
        SelectTab(0);
        RepaintTabs();
    }
}

void CTMCell::SelectTab(int tabIndex)
{
    CFolderTabModel& tabs = Tabs();
    int kind = 0;
    auto* child = static_cast<CTMWndChild*>(tabs.GetTabData(tabIndex, kind));
    // A tab whose child has left the cell cannot be selected, but the layout below still runs, so
    // a cell that lost its last tab is placed anew as well.
    if (child && HasChild(child))
        tabs.SetCurSel(tabIndex);
    if (m_manager)
        m_manager->RelayoutWnd(m_index);
}

CTMWndChild* CTMCell::GetCurWnd()
{
    int kind = 0;
    auto* child = static_cast<CTMWndChild*>(Tabs().GetTabData(Tabs().GetCurSel(), kind));
    return child && HasChild(child) ? child : nullptr;
}

void CTMCell::MoveWindow(int x, int y, int cx, int cy, bool show)
{
    PlaceCellWnd(x, y, cx, cy, show);
    // Only the main cell, and only with a main child, gives up room for the strip: with cy 400 the
    // base gets a height of 384 and the strip starts at y 384.
    const bool strip = m_manager && m_manager->IsMainWnd(m_index) && GetMainChild() && m_manager->GetShowTabs();
    if (strip) {
        CTMWndParent::MoveWindow(x, y, cx, cy - kTabStripHeight, show);
        PlaceTabStrip(true, cy - kTabStripHeight, cx, kTabStripHeight);
    } else {
        CTMWndParent::MoveWindow(x, y, cx, cy, show);
        PlaceTabStrip(false, 0, 0, 0);
    }
    m_stripShown = strip;

    CTMWndChild* cur = GetCurWnd();
    if (!cur)
        return;
    // While some cell fills the manager, only that cell shows its current child.
    const bool visible = m_manager && m_manager->HasFullTM() ? m_fullTM : true;
    // OnResizedWnd may re-enter the cell; walk a copy.
    const std::vector<CTMWndChild*> children(m_children.begin(), m_children.end());
    for (CTMWndChild* child : children) {
        // HasChild comes first because an earlier OnResizedWnd may have removed this child, and
        // IsChildWndHere calls into it.
        if (!HasChild(child) || !IsChildWndHere(child))
            continue;
        child->OnResizedWnd(m_cx, m_cy, child == cur ? visible : false);
    }
}

void CTMCell::RefreshUI()
{
    CTMWndParent::RefreshUI();
    InvalidateCell();
}

void CTMCell::FlashWnd(CTMWndChild* child)
{
    if (!child || !HasChild(child) || child == GetCurWnd())
        return;
    const int tab = Tabs().FindTabByData(child);
    if (tab >= 0)
        FlashTabAt(tab, true);
}

void CTMCell::SetTabIndex(int kind)
{
    // The sharer's own-desktop kind names the viewers' desktop view tab.
    const int wanted = kind == TM_WND_DESKTOP_OWN ? TM_WND_DESKTOP_VIEW : kind;
    const int tab = Tabs().FindTabByKind(wanted);
    if (tab >= 0)
        SelectTab(tab);
}

void CTMCell::OnTabNotify(int code, int tabIndex)
{
    CFolderTabModel& tabs = Tabs();
    switch (code) {
    case FTN_TABCHANGED: {
        FlashTabAt(tabIndex, false);
        int kind = 0;
        auto* child = static_cast<CTMWndChild*>(tabs.GetTabData(tabIndex, kind));
        // Copied before SelectTab, whose relayout calls out to children and host. The kind
        // reported is the tab's, so the shared video tab reports TM_WND_VIDEO.
        const std::uint32_t index = m_index;
        CTMWndManager* manager = m_manager;
        SelectTab(tabIndex);
        if (child && manager)
            manager->Notify().OnTabIndexChanged(index, kind);
        break;
    }
    case FTN_RBUTTON: {
        FlashTabAt(tabIndex, false);
        if (tabs.GetCurSel() != tabIndex)
            SelectTab(tabIndex);
        int kind = 0;
        auto* child = static_cast<CTMWndChild*>(tabs.GetTabData(tabIndex, kind));
        if (child && HasChild(child))
            child->OnUserRButtonDown();
        break;
    }
    case FTN_DBLCLK:
        OnSetFullTM();
        break;
    default:
        break;
    }
}

void CTMCell::BeginDrag() { StartDrag(MakeDragRecord().Encode()); }

DropResult CTMCell::OnDropRecord(const void* data, std::size_t size)
{
    const auto rec = CVideoDropRecord::Decode(data, size);
    if (!rec)
        return DropResult::Ignored;
    if (rec->kind == DROP_VIDEO_FRIEND)
        return DropResult::FriendAccepted;
    if (rec->kind != DROP_VIDEO_CELL)
        return DropResult::Ignored;
    // Only a live cell of this same manager is followed: a record from another
    // process or a closed cell names nothing here, and children never move
    // between the layouts of two hosts.
    CTMCell* source = CTMCellRegistry::Find(rec->value);
    // The registry has just confirmed that the source is alive, so GetManager can be called on it.
    // OwnsCell adds that the manager still lists it, which is no longer so once ClearAll has
    // emptied its map.
    if (!source || source == this || !m_manager || source->GetManager() != m_manager ||
        !m_manager->OwnsCell(source))
        return DropResult::Ignored;
    m_manager->SwapWndParent(source, this);
    return DropResult::Swapped;
}
