#pragma once
// The skinned menu bar: the top-level entries of a menu as buttons of a
// tool bar, their submenus dropped as skinned popup menus, with the
// keyboard and mouse of a menu bar: moving along the bar while a menu is
// open switches menus, Left and Right move to the neighbouring menu (when
// the open menu has no submenu to go into or out of), Escape closes, and a
// mnemonic character opens the matching menu.
//
// Menus are opened on a later turn of the event loop (PostToBar), so that a
// menu being tracked can close first.
//
// Threads: user-interface thread only; one bar tracks a menu at a time.
#include "skin/CoolBarCtrl.h"
#include "skin/KVSkinExport.h"
#include "skin/MenuTracker.h"

class KVSKIN_API CCoolMenuBarCtrl : public CCoolBarCtrl, public IMenuTrackHook {
public:
    CCoolMenuBarCtrl();
    ~CCoolMenuBarCtrl() override;

    void SetMenu(CMenu* menu) { SetMenu(menu, 0); }
    // One item per top-level entry: command id position + 1, the entry's
    // text without its first '&' and with a space at each end, text colour
    // textColour when it is not 0. The menu is not owned; a menu of the skin
    // store is forgotten when the store unloads it.
    void SetMenu(CMenu* menu, COLORREF textColour);
    CMenu* GetMenu() const { return m_menu; }

    // Opens the first entry's menu unless a menu is open.
    void OpenMenuBar();
    // Opens the menu of the first entry whose mnemonic is ch (compared
    // upper-cased); false when there is none.
    bool OpenMenuChar(UINT ch);

    // Entries are not command-updated.
    void OnUpdateCmdUI(const std::function<void(CCoolBarItem&)>&) override {}
    void OnLButtonDown(CPoint point) override;

    // The bar that is tracking a menu now, or null.
    static CCoolMenuBarCtrl* GetTrackingBar() { return s_tracking; }
    // The item whose menu the next posted open shows.
    CCoolBarItem* GetPendingItem() const { return m_pending; }

protected:
    void ShiftMenu(int step);
    void ShowMenu();

    bool OnMenuKeyDown(CMenuTracker& tracker, int key) override;
    bool OnMenuMouseMove(CMenuTracker& tracker, CPoint screen) override;
    bool OnMenuLButtonDown(CMenuTracker& tracker, CPoint screen, bool onMenuWindow) override;

    void OnSkinUnloading() override;

private:
    // What timers 4 and 5 of the bar did: open the hot item's menu, or
    // make the pending item hot first. While this bar's menu is still
    // closing, the open waits until its tracking returns.
    void OpenHot();
    void OpenPending();

    CMenu* m_menu = nullptr;
    CCoolBarItem* m_pending = nullptr;
    CPoint m_lastMouse{-1, -1};
    CMenuTracker* m_tracker = nullptr;
    std::function<void()> m_openAfter;  // an open asked for while a menu was closing
    static CCoolMenuBarCtrl* s_tracking;
};
