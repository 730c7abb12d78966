#pragma once
// How a skinned popup menu follows the keyboard and the mouse while it is
// open. GTK has neither a menu hook nor owner-drawn native menus, so the
// skin library shows its menus in windows of its own; this class makes
// every decision of such a menu (which levels are open, where each window
// goes, which entry is selected, what ends the menu) without a display,
// and the window side (SkinPopupMenu.h) only draws the levels and feeds it
// the events.
//
// Coordinates are screen coordinates; entry rectangles are in the client
// area of their menu window, which is the window inset by one pixel.
//
// Threads: user-interface thread only.
#include <vector>

#include "skin/KVSkinExport.h"
#include "ui/Menu.h"
#include "ui/WinTypes.h"

class CMenuTracker;

// Sees the messages of a tracked menu before the menu does (the menu bar
// uses it to switch menus). Each method returns true when it used the
// message; it may end the menu with CMenuTracker::Cancel.
class KVSKIN_API IMenuTrackHook {
public:
    virtual ~IMenuTrackHook() = default;
    virtual bool OnMenuKeyDown(CMenuTracker& tracker, int key) = 0;
    virtual bool OnMenuMouseMove(CMenuTracker& tracker, CPoint screen) = 0;
    virtual bool OnMenuLButtonDown(CMenuTracker& tracker, CPoint screen, bool onMenuWindow) = 0;
};

// Told when a level opens, closes or changes its selection.
class KVSKIN_API IMenuTrackView {
public:
    virtual ~IMenuTrackView() = default;
    virtual void OnLevelOpened(int level) = 0;
    virtual void OnLevelClosing(int level) = 0;
    virtual void OnLevelChanged(int level) = 0;
};

struct CMenuLevel {
    CMenu* menu = nullptr;
    CRect window;                // screen rectangle of the menu window
    std::vector<CRect> entries;  // in the window's client area
    int selected = -1;
    bool keyboard = false;       // the selection came from the keyboard
    int joinedWidth = 0;         // top-edge run joined to the button that dropped it (0: full frame)
};

class KVSKIN_API CMenuTracker {
public:
    enum class State { Tracking, Chosen, Cancelled };

    // Room a submenu entry keeps at its right for the arrow.
    static constexpr int kArrowWidth = 12;

    CMenuTracker(CMenu* root, const CRect& workArea, IMenuTrackHook* hook = nullptr, IMenuTrackView* view = nullptr);
    CMenuTracker(const CMenuTracker&) = delete;
    CMenuTracker& operator=(const CMenuTracker&) = delete;

    // Size of the menu window and the entries' rectangles, from the menu
    // painter's measurements: a one-pixel frame, one more pixel below.
    static CSize MeasureMenu(const CMenu& menu, std::vector<CRect>* entries);
    // Where a menu of that size opens for a point: below and right of it, x
    // one pixel further right unless the point is the drop anchor's corner;
    // above the excluded area (or the point) when there is no room below,
    // moved left to stay on the work area.
    static CRect PlaceMenu(CSize size, CPoint at, const CRect& exclude, const CRect& dropAnchor, const CRect& work);
    // A submenu opens beside its entry, to the right unless there is no room.
    static CRect PlaceSubmenu(CSize size, const CRect& parentWindow, const CRect& entryScreen, const CRect& work);

    // Opens the root level. dropAnchor: left, bottom and width of the bar
    // button that dropped the menu (empty for none).
    void Open(CPoint at, const CRect& exclude = CRect(), const CRect& dropAnchor = CRect());

    // Keyboard: arrows, Home, End, Enter, Space, Escape; true when used.
    bool KeyDown(int key);
    // A typed character: the mnemonic of an entry in the deepest level.
    bool Char(wchar_t ch);
    void MouseMove(CPoint screen);
    void LButtonDown(CPoint screen);
    void LButtonUp(CPoint screen);
    // Ends the menu without a choice.
    void Cancel();

    State GetState() const { return m_state; }
    // The chosen command (0 when none).
    UINT GetCommand() const { return m_command; }
    int GetLevelCount() const { return static_cast<int>(m_levels.size()); }
    const CMenuLevel& GetLevel(int level) const { return m_levels[static_cast<size_t>(level)]; }
    // Screen rectangle of an entry.
    CRect EntryScreenRect(int level, int entry) const;
    // The level and entry under a point (entry -1 on the frame); false when
    // the point is on no menu window. Deeper levels are tried first.
    bool HitTest(CPoint screen, int* level, int* entry) const;
    // The first entry after `after` (wrapping) whose mnemonic matches ch; -1
    // when none.
    static int FindMnemonic(const CMenu& menu, wchar_t ch, int after);

private:
    bool Selectable(const CMenu& menu, int entry) const;
    void Select(int level, int entry, bool keyboard);
    void OpenSubmenu(int level, bool selectFirst);
    void CloseLevelsAbove(int level);
    void Choose(int level, int entry);
    int Step(int level, int from, int step) const;

    CMenu* m_root;
    CRect m_work;
    IMenuTrackHook* m_hook;
    IMenuTrackView* m_view;
    std::vector<CMenuLevel> m_levels;
    State m_state = State::Tracking;
    UINT m_command = 0;
};
