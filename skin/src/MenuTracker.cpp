/*
 * Keeps the state of an open popup menu and its submenus, while the view does the showing.
 * m_levels is a stack with the root menu first and each open submenu after its parent. Open comes
 * first; then keys, characters and mouse events change the selection and open or close levels
 * while the state is Tracking. Tracking ends as Chosen, with the command in m_command, or as
 * Cancelled. The hook may take mouse moves, presses and the keys that submenus don't need before
 * the default handling.
 */
#include "skin/MenuTracker.h"

#include <algorithm>

#include "skin/SkinMenuPainter.h"

namespace {

bool IsEnabled(const CMenuItem& item)
{
    return (item.flags & (MF_GRAYED | MF_DISABLED)) == 0;
}

}  // namespace

CMenuTracker::CMenuTracker(CMenu* root, const CRect& workArea, IMenuTrackHook* hook, IMenuTrackView* view)
    : m_root(root), m_work(workArea), m_hook(hook), m_view(view)
{
}

// Stacks the entries from y 0 and returns the window size, which adds 2 to the width and 3 to the
// height for the border. Two entries 22 high, the wider 100, give 102 by 47 without submenus; a
// single submenu entry widens the whole menu by kArrowWidth.
CSize CMenuTracker::MeasureMenu(const CMenu& menu, std::vector<CRect>* entries)
{
    int width = 0;
    int y = 0;
    bool arrows = false;
    std::vector<CRect> rects;
    for (int pos = 0; pos < menu.GetMenuItemCount(); ++pos) {
        const CMenuItem* item = menu.GetItem(pos);
        MEASUREITEMSTRUCT mis;
        // A submenu entry has no command of its own to measure by, so its menu handle stands in; a
        // separator passes 0.
        mis.itemID = item->IsSeparator() ? 0 : item->sub ? item->sub->GetHandle() : item->id;
        mis.itemData = item->itemData;
        SkinMenuPainter().Measure(&mis);
        width = std::max(width, static_cast<int>(mis.itemWidth));
        arrows = arrows || item->sub != nullptr;
        rects.emplace_back(0, y, 0, y + static_cast<int>(mis.itemHeight));
        y += static_cast<int>(mis.itemHeight);
    }
    if (arrows)
        width += kArrowWidth;
    // The common width is known only after the last entry, so the right edges are set in a second
    // pass.
    for (CRect& r : rects)
        r.right = width;
    if (entries)
        *entries = std::move(rects);
    return {width + 2, y + 3};
}

// Keeps the window in the work area, preferring to flip above the excluded rectangle. With a work
// bottom of 1000, a height of 300, at.y of 900 and exclude.top of 880, 1200 is too low, so the top
// becomes 880 - 300 = 580. If there is no room above either, the window slides up just far enough,
// but not past the top.
CRect CMenuTracker::PlaceMenu(CSize size, CPoint at, const CRect& exclude, const CRect& dropAnchor, const CRect& work)
{
    CPoint p = at;
    const bool atAnchor = dropAnchor.Width() > 0 && at.x == dropAnchor.left && at.y == dropAnchor.bottom;
    if (!atAnchor)
        p.x += 1;
    if (p.y + size.cy > work.bottom) {
        const int above = (exclude.IsRectEmpty() ? at.y : exclude.top) - size.cy;
        p.y = above >= work.top ? above : std::max(work.top, work.bottom - size.cy);
    }
    if (p.x + size.cx > work.right)
        p.x = work.right - size.cx;
    // The left edge is checked last, so a menu wider than the work area loses its right part and
    // not its left.
    p.x = std::max(p.x, work.left);
    return CRect(p, size);
}

CRect CMenuTracker::PlaceSubmenu(CSize size, const CRect& parentWindow, const CRect& entryScreen, const CRect& work)
{
    // The submenu overlaps its parent by 3 pixels. It starts 1 pixel above the entry because its
    // own entries begin 1 pixel inside the window, which puts its first entry level with the
    // parent's. Without room on the right it goes to the left with the same overlap.
    CPoint p(parentWindow.right - 3, entryScreen.top - 1);
    if (p.x + size.cx > work.right)
        p.x = std::max(work.left, parentWindow.left - size.cx + 3);
    if (p.y + size.cy > work.bottom)
        p.y = std::max(work.top, work.bottom - size.cy);
    return CRect(p, size);
}

void CMenuTracker::Open(CPoint at, const CRect& exclude, const CRect& dropAnchor)
{
    // A missing or empty menu counts as cancelled at once, and no level is opened.
    if (!m_root || m_root->GetMenuItemCount() == 0) {
        m_state = State::Cancelled;
        return;
    }
    CMenuLevel level;
    level.menu = m_root;
    const CSize size = MeasureMenu(*m_root, &level.entries);
    level.window = PlaceMenu(size, at, exclude, dropAnchor, m_work);
    // The joined edge applies only if placing left the menu exactly under its anchor. A menu 150
    // wide under an anchor 60 wide gives 60 - 2 = 58.
    if (dropAnchor.Width() > 0 && level.window.left == dropAnchor.left && level.window.top == dropAnchor.bottom)
        level.joinedWidth = std::max(0, std::min(size.cx, dropAnchor.Width()) - 2);
    m_levels.push_back(std::move(level));
    if (m_view)
        m_view->OnLevelOpened(0);
}

CRect CMenuTracker::EntryScreenRect(int level, int entry) const
{
    const CMenuLevel& l = GetLevel(level);
    CRect r = l.entries[static_cast<size_t>(entry)];
    // Entry rectangles are relative to the area inside the 1 pixel border.
    r.OffsetRect(l.window.left + 1, l.window.top + 1);
    return r;
}

// Searches from the deepest level, because a submenu lies over part of its parent. On a menu
// window but on none of its entries it still returns true, with an entry of -1.
bool CMenuTracker::HitTest(CPoint screen, int* level, int* entry) const
{
    for (int i = GetLevelCount() - 1; i >= 0; --i) {
        const CMenuLevel& l = GetLevel(i);
        if (!l.window.PtInRect(screen))
            continue;
        *level = i;
        *entry = -1;
        for (size_t k = 0; k < l.entries.size(); ++k) {
            if (EntryScreenRect(i, static_cast<int>(k)).PtInRect(screen))
                *entry = static_cast<int>(k);
        }
        return true;
    }
    return false;
}

bool CMenuTracker::Selectable(const CMenu& menu, int entry) const
{
    const CMenuItem* item = menu.GetItem(entry);
    // Greyed entries can be highlighted too; it is Choose and OpenSubmenu that refuse them.
    return item && !item->IsSeparator();
}

// Stores how the entry was selected as well, since a selection made by keyboard survives the mouse
// leaving the menus. An unchanged selection doesn't notify the view, so small mouse moves cause no
// redraw.
void CMenuTracker::Select(int level, int entry, bool keyboard)
{
    CMenuLevel& l = m_levels[static_cast<size_t>(level)];
    if (l.selected == entry && l.keyboard == keyboard)
        return;
    l.selected = entry;
    l.keyboard = keyboard;
    if (m_view)
        m_view->OnLevelChanged(level);
}

void CMenuTracker::CloseLevelsAbove(int level)
{
    while (GetLevelCount() > level + 1) {
        // The view is told while the level still exists, so it can still look it up.
        if (m_view)
            m_view->OnLevelClosing(GetLevelCount() - 1);
        m_levels.pop_back();
    }
}

// Opens the submenu of the level's selected entry, so the caller selects first. Nothing happens if
// the entry has no submenu, is disabled or its submenu is empty.
void CMenuTracker::OpenSubmenu(int level, bool selectFirst)
{
    const CMenuLevel& parent = GetLevel(level);
    const CMenuItem* item = parent.menu->GetItem(parent.selected);
    if (!item || !item->sub || !IsEnabled(*item) || item->sub->GetMenuItemCount() == 0)
        return;
    // The submenu is already open: it is kept, or each mouse move over its entry would close and
    // reopen it.
    if (GetLevelCount() > level + 1 && GetLevel(level + 1).menu == item->sub.get()) {
        if (selectFirst)
            Select(level + 1, Step(level + 1, -1, 1), true);
        return;
    }
    CloseLevelsAbove(level);
    CMenuLevel sub;
    sub.menu = item->sub.get();
    const CSize size = MeasureMenu(*sub.menu, &sub.entries);
    sub.window = PlaceSubmenu(size, parent.window, EntryScreenRect(level, parent.selected), m_work);
    m_levels.push_back(std::move(sub));
    if (m_view)
        m_view->OnLevelOpened(level + 1);
    if (selectFirst)
        Select(level + 1, Step(level + 1, -1, 1), true);
}

// Finds the next entry that is not a separator, wrapping at the ends. A start outside the range
// enters from the end that fits the direction: with 5 entries, -1 and a step of 1 try 0 first, and
// 5 with a step of -1 tries 4. From 4 a step of 1 gives (4 + 1 + 5) % 5 = 0. The count of tries
// ends the search with -1 when there are only separators.
int CMenuTracker::Step(int level, int from, int step) const
{
    const CMenu& menu = *GetLevel(level).menu;
    const int count = menu.GetMenuItemCount();
    int pos = from;
    for (int tries = 0; tries < count; ++tries) {
        if (pos < 0 || pos >= count)
            pos = step > 0 ? 0 : count - 1;
        else
            pos = (pos + step + count) % count;
        if (Selectable(menu, pos))
            return pos;
    }
    return -1;
}

// Carries out an entry: a submenu opens with its first entry selected, a command ends the
// tracking. A disabled entry or separator does neither, and the menu stays open.
void CMenuTracker::Choose(int level, int entry)
{
    const CMenuItem* item = GetLevel(level).menu->GetItem(entry);
    if (!item || item->IsSeparator() || !IsEnabled(*item))
        return;
    if (item->sub) {
        Select(level, entry, GetLevel(level).keyboard);
        OpenSubmenu(level, true);
        return;
    }
    m_command = item->id;
    m_state = State::Chosen;
}

bool CMenuTracker::KeyDown(int key)
{
    if (m_state != State::Tracking || m_levels.empty())
        return false;
    const int deepest = GetLevelCount() - 1;
    CMenuLevel& l = m_levels.back();
    // An open submenu takes Left and Escape, a submenu entry takes Right;
    // only what the menu itself cannot use goes to the hook.
    if (key == VK_RIGHT && l.selected >= 0) {
        const CMenuItem* item = l.menu->GetItem(l.selected);
        if (item && item->sub && IsEnabled(*item)) {
            OpenSubmenu(deepest, true);
            return true;
        }
    }
    if ((key == VK_LEFT || key == VK_ESCAPE) && deepest > 0) {
        // Just the deepest submenu closes, so Escape goes back one level at a time.
        CloseLevelsAbove(deepest - 1);
        return true;
    }
    if (m_hook && m_hook->OnMenuKeyDown(*this, key))
        return true;
    switch (key) {
    case VK_DOWN:
        Select(deepest, Step(deepest, l.selected, 1), true);
        return true;
    case VK_UP:
        Select(deepest, Step(deepest, l.selected, -1), true);
        return true;
    case VK_HOME:
        Select(deepest, Step(deepest, -1, 1), true);
        return true;
    case VK_END:
        Select(deepest, Step(deepest, l.menu->GetMenuItemCount(), -1), true);
        return true;
    case VK_RETURN:
    case VK_SPACE:
        // Without a selection the key does nothing but still counts as used.
        if (l.selected >= 0)
            Choose(deepest, l.selected);
        return true;
    case VK_ESCAPE:
        // Reached only in the root menu and if the hook did not take the key, since an open
        // submenu has used Escape above.
        Cancel();
        return true;
    default:
        return false;
    }
}

// Looks from the entry after the given one, around the end, and tests the given one last. With 4
// entries and after 2 the order is 3, 0, 1, 2; with after -1 it starts at 0.
int CMenuTracker::FindMnemonic(const CMenu& menu, wchar_t ch, int after)
{
    const int count = menu.GetMenuItemCount();
    for (int k = 1; k <= count; ++k) {
        const int pos = ((after < 0 ? -1 : after) + k + count) % count;
        const CMenuItem* item = menu.GetItem(pos);
        if (item && !item->IsSeparator() && SameMnemonic(MnemonicOf(item->text), ch))
            return pos;
    }
    return -1;
}

bool CMenuTracker::Char(wchar_t ch)
{
    if (m_state != State::Tracking || m_levels.empty())
        return false;
    const int deepest = GetLevelCount() - 1;
    const CMenuLevel& l = GetLevel(deepest);
    // Starting past the selection is what makes a repeated key walk through the entries that share
    // a mnemonic.
    const int first = FindMnemonic(*l.menu, ch, l.selected);
    if (first < 0)
        return false;
    // With several entries of that mnemonic the key moves between them;
    // with one it carries the entry out.
    const int second = FindMnemonic(*l.menu, ch, first);
    if (second != first) {
        Select(deepest, first, true);
        return true;
    }
    Select(deepest, first, true);
    Choose(deepest, first);
    return true;
}

void CMenuTracker::MouseMove(CPoint screen)
{
    if (m_state != State::Tracking || m_levels.empty())
        return;
    if (m_hook && m_hook->OnMenuMouseMove(*this, screen))
        return;
    // The hook may have ended the tracking and still returned false.
    if (m_state != State::Tracking)
        return;
    int level = -1;
    int entry = -1;
    if (!HitTest(screen, &level, &entry)) {
        // Off every menu: the deepest level forgets a mouse selection
        // unless it holds the open submenu.
        CMenuLevel& l = m_levels.back();
        if (l.selected >= 0 && !l.keyboard)
            Select(GetLevelCount() - 1, -1, false);
        return;
    }
    if (entry < 0 || !Selectable(*GetLevel(level).menu, entry)) {
        // On a separator or the border the selection goes, unless a submenu is open from this
        // level; its entry then stays marked while the mouse crosses over.
        if (GetLevelCount() == level + 1)
            Select(level, -1, false);
        return;
    }
    const CMenuItem* item = GetLevel(level).menu->GetItem(entry);
    // Going to another entry closes the submenus that hang from this level; returning to the entry
    // whose submenu is open keeps them.
    if (GetLevelCount() > level + 1 && !(item->sub && GetLevel(level + 1).menu == item->sub.get()))
        CloseLevelsAbove(level);
    // Selected before OpenSubmenu, which reads the level's selection. Opened by mouse, the submenu
    // starts with nothing selected.
    Select(level, entry, false);
    if (item->sub)
        OpenSubmenu(level, false);
}

void CMenuTracker::LButtonDown(CPoint screen)
{
    if (m_state != State::Tracking)
        return;
    int level = -1;
    int entry = -1;
    // The hit test runs before the hook, which needs to know whether the press is on a menu. A
    // press on a menu chooses nothing; that waits for the release.
    const bool onMenu = HitTest(screen, &level, &entry);
    if (m_hook && m_hook->OnMenuLButtonDown(*this, screen, onMenu))
        return;
    if (!onMenu)
        Cancel();
}

void CMenuTracker::LButtonUp(CPoint screen)
{
    if (m_state != State::Tracking)
        return;
    int level = -1;
    int entry = -1;
    // A release off the menus is ignored, so letting go of the button after the press that opened
    // the menu does not close it.
    if (!HitTest(screen, &level, &entry) || entry < 0)
        return;
    Choose(level, entry);
}

void CMenuTracker::Cancel()
{
    // Once tracking has ended the result stands: a later cancel cannot undo a choice, and repeated
    // calls change nothing.
    if (m_state == State::Tracking)
        m_state = State::Cancelled;
}
