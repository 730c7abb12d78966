/*
 * Shows the top entries of a CMenu as bar items and drops their submenus below them. ShowMenu does
 * not return until the popup has closed, so input handlers don't call it: they note the item in
 * m_pending or as the hot one and post OpenPending or OpenHot. While a popup is up, its tracker
 * hands keys and mouse to the OnMenu methods, which may cancel it and post the next opening.
 * s_tracking names the bar whose popup is up; an opening that arrives in that time is parked in
 * m_openAfter and posted again when ShowMenu ends.
 */
#include "skin/CoolMenuBarCtrl.h"

#include <wx/utils.h>
#include <wx/window.h>

#include "skin/SkinMenuPainter.h"
#include "skin/SkinPopupMenu.h"
#include "skin/SkinStore.h"

CCoolMenuBarCtrl* CCoolMenuBarCtrl::s_tracking = nullptr;

CCoolMenuBarCtrl::CCoolMenuBarCtrl()
{
    m_alwaysMenuLook = true;
    m_menuLook = true;
    // A bar without a window still follows the store, so that a skin menu
    // it shows is not kept past its reload.
    SkinStore().AddListener(this);
}

CCoolMenuBarCtrl::~CCoolMenuBarCtrl()
{
    if (s_tracking == this)
        s_tracking = nullptr;
    SkinStore().RemoveListener(this);
}

// Builds one item per menu position, with the position plus one as its ID; ShiftMenu and ShowMenu
// rely on that to get back to the position. An entry "&File" at position 0 becomes item 1 with the
// text " File ". A text colour of 0 leaves the item's own colour.
void CCoolMenuBarCtrl::SetMenu(CMenu* menu, COLORREF textColour)
{
    m_menu = menu;
    // The pending item belongs to the old menu, so it must not survive the clearing of the items.
    m_pending = nullptr;
    ClearItems();
    if (!menu)
        return;
    for (int pos = 0; pos < menu->GetMenuItemCount(); ++pos) {
        const CMenuItem* entry = menu->GetItem(pos);
        std::wstring text = entry->text;
        if (const size_t amp = text.find(L'&'); amp != std::wstring::npos)
            text.erase(amp, 1);
        text = L" " + text + L" ";
        CCoolBarItem* item = Add(static_cast<UINT>(pos + 1), 16, text.c_str());
        if (textColour != 0)
            item->SetTextColour(textColour);
    }
}

void CCoolMenuBarCtrl::OnSkinUnloading()
{
    CCoolBarCtrl::OnSkinUnloading();
    // Only a menu the store owns is dropped with the skin; a menu from elsewhere stays on the bar.
    // An open popup is cancelled before its entries are let go.
    if (m_menu && SkinStore().OwnsMenu(m_menu)) {
        if (m_tracker)
            m_tracker->Cancel();
        SetMenu(nullptr);
    }
}

void CCoolMenuBarCtrl::OpenMenuBar()
{
    if (s_tracking == this || GetCount() == 0)
        return;
    m_pending = GetIndex(0);
    PostToBar([this] { OpenPending(); });
}

bool CCoolMenuBarCtrl::OpenMenuChar(UINT ch)
{
    if (!m_menu)
        return false;
    // Both counts bound the loop, since the position is used in the menu and on the bar alike.
    // True means that the opening has been posted, not that the popup is up.
    for (int pos = 0; pos < m_menu->GetMenuItemCount() && pos < GetCount(); ++pos) {
        if (SameMnemonic(MnemonicOf(m_menu->GetItem(pos)->text), static_cast<wchar_t>(ch))) {
            m_pending = GetIndex(pos);
            PostToBar([this] { OpenPending(); });
            return true;
        }
    }
    return false;
}

// Moves to the neighbour of the pressed item and wraps at both ends. With three items and item 3
// pressed, a step of 1 gives 3 - 1 + 1 = 3, which wraps to position 0; from item 1 a step of -1
// gives -1 and so position 2. With nothing pressed it opens the first item.
void CCoolMenuBarCtrl::ShiftMenu(int step)
{
    const int count = GetCount();
    if (count == 0)
        return;
    int pos = 0;
    if (m_pressed) {
        pos = static_cast<int>(m_pressed->m_nID) - 1 + step;
        if (pos < 0)
            pos = count - 1;
        else if (pos >= count)
            pos = 0;
    }
    if (m_tracker)
        m_tracker->Cancel();
    m_pending = GetIndex(pos);
    m_pressed = nullptr;
    SetHot(nullptr);
    PostToBar([this] { OpenPending(); });
}

void CCoolMenuBarCtrl::OpenPending()
{
    if (s_tracking == this) {
        // The menu being closed is still on the stack: open when it returns.
        m_openAfter = [this] { OpenPending(); };
        return;
    }
    CCoolBarItem* pending = m_pending;
    // Taken out before ShowMenu runs, because ShowMenu treats a non-null m_pending afterwards as a
    // sign that another menu is already on its way.
    m_pending = nullptr;
    if (!pending)
        return;
    SetHot(pending);
    ShowMenu();
}

void CCoolMenuBarCtrl::OpenHot()
{
    if (s_tracking == this) {
        m_openAfter = [this] { OpenHot(); };
        return;
    }
    ShowMenu();
}

void CCoolMenuBarCtrl::ShowMenu()
{
    if (!m_hot || !m_menu)
        return;
    CMenu* sub = m_menu->GetSubMenu(static_cast<int>(m_hot->m_nID) - 1);
    // An entry without a submenu opens nothing and just loses its highlight; its command is not
    // sent.
    if (!sub) {
        m_pressed = nullptr;
        SetHot(nullptr);
        Repaint();
        return;
    }
    m_pressed = m_hot;
    Repaint(true);
    SetHoverTimer(false);
    CRect rect;
    GetItemRect(m_pressed, &rect);
    // The drop anchor and the popup position share this left and bottom; PlaceMenu recognises a
    // menu that hangs from its anchor by that equality.
    rect = BarToScreen(rect);
    rect.DeflateRect(1, 2, 1, 2);
    SkinMenuPainter().SetDropAnchor(rect.left, rect.bottom, rect.Width());

    s_tracking = this;
    // A position that the mouse is unlikely to report, so that the first move over the popup
    // counts as a new one.
    m_lastMouse = CPoint(-1, -1);
    const UINT chosen = TrackDropMenu(sub, CPoint(rect.left, rect.bottom), rect, GetOwner(), this);
    m_tracker = nullptr;
    s_tracking = nullptr;
    m_pressed = nullptr;
    // The mouse may have moved while the popup ran, so the hot item is worked out afresh, unless a
    // pending item is about to take the highlight. The window is asked for again because it may be
    // gone by now.
    if (wxWindow* w = GetBarWindow()) {
        const wxPoint mouse = w->ScreenToClient(wxGetMousePosition());
        const bool inside = w->GetClientRect().Contains(mouse);
        if (inside && !m_pending) {
            SetHot(HotFor(CPoint(mouse.x, mouse.y)));
            if (m_hot)
                SetHoverTimer(true);
        } else if (!m_pending) {
            SetHot(nullptr);
        }
    }
    Repaint(true);
    if (chosen != 0)
        PostBarCommand(chosen, 0);
    if (auto next = std::move(m_openAfter)) {
        // A moved-from std::function has no specified content, so it is emptied explicitly;
        // otherwise the same opening could run again after the next popup.
        m_openAfter = nullptr;
        PostToBar(std::move(next));
    }
}

void CCoolMenuBarCtrl::OnLButtonDown(CPoint point)
{
    if (CCoolBarItem* hit = HitTest(point)) {
        SetHot(hit);
        PostToBar([this] { OpenHot(); });
        return;
    }
    CCoolBarCtrl::OnLButtonDown(point);
}

bool CCoolMenuBarCtrl::OnMenuKeyDown(CMenuTracker& tracker, int key)
{
    // Remembered so that ShiftMenu and OnSkinUnloading can cancel the popup; ShowMenu clears it
    // once tracking ends.
    m_tracker = &tracker;
    switch (key) {
    case VK_ESCAPE:
        tracker.Cancel();
        m_pressed = nullptr;
        SetHot(nullptr);
        return true;
    case VK_LEFT:
        ShiftMenu(-1);
        return true;
    case VK_RIGHT:
        ShiftMenu(1);
        return true;
    default:
        return false;
    }
}

bool CCoolMenuBarCtrl::OnMenuMouseMove(CMenuTracker& tracker, CPoint screen)
{
    m_tracker = &tracker;
    const CPoint point = ScreenToBar(screen);
    if (point == m_lastMouse)
        return false;
    m_lastMouse = point;
    CCoolBarItem* hit = HitTest(point);
    // Over the item whose menu is open, or off the items, the popup goes on and the tracker
    // handles the move itself.
    if (!hit || hit == m_pressed)
        return false;
    tracker.Cancel();
    SetHot(hit);
    m_pressed = nullptr;
    PostToBar([this] { OpenHot(); });
    return true;
}

bool CCoolMenuBarCtrl::OnMenuLButtonDown(CMenuTracker& tracker, CPoint screen, bool onMenuWindow)
{
    m_tracker = &tracker;
    // Presses inside the popup belong to the tracker. True from the later branches keeps the
    // tracker from handling the press a second time.
    if (onMenuWindow)
        return false;
    CCoolBarItem* hit = HitTest(ScreenToBar(screen));
    if (hit && hit == m_pressed) {
        // The open menu closes and stays closed.
        m_pressed = nullptr;
        tracker.Cancel();
        return true;
    }
    if (hit) {
        tracker.Cancel();
        SetHot(hit);
        m_pressed = nullptr;
        PostToBar([this] { OpenHot(); });
        return true;
    }
    m_pressed = nullptr;
    SetHot(nullptr);
    tracker.Cancel();
    return true;
}
