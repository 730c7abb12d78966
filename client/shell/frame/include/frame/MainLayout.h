#pragma once
// The fixed geometry of the main window's column, the anchors of its
// resizing layout in the narrow and the wide mode, the switch between the
// modes and the tiling of the bottom strip. No window here: CMainLayout
// drives the window through IMainLayoutWindow, which the main window
// implements with wx and a test with a fake.
//
// Threads: user-interface thread only.
#include <vector>

#include "ui/WinTypes.h"

// Children of the main window the layout places or anchors.
enum class MAIN_CHILD {
    MENU_BAR,
    TITLE_PANEL,
    MAIN_TOOL_BAR,
    TAB_BAR,
    PANEL,  // the seven panels of the column, all at the same place
    SECOND_TOOL_BAR,
    BOTTOM_BAR,
    WEATHER,  // the weather label and its icon
    PLUGIN_BAR,
    PLUGIN_PANE,  // the panes of the plug-in area, each that exists
};

struct CMainColumn {
    CRect menuBar;
    CRect titlePanel;
    CRect mainToolBar;
    CRect tabBar;
    CRect panel;
    CRect secondToolBar;
    CRect bottomBar;
    CRect homeButton;
};

// The column for a client rectangle. The menu bar stays at y 0 whatever the
// rectangle's top: it is the window's own first row.
CMainColumn ArrangePanelRects(const CRect& client);

// The anchor points of the resizing layout (the window layer's values, kept
// here so that the rules need no window header).
namespace mainanchor {
inline constexpr CSize TOP_LEFT(0, 0);
inline constexpr CSize TOP_RIGHT(100, 0);
inline constexpr CSize BOTTOM_LEFT(0, 100);
inline constexpr CSize BOTTOM_RIGHT(100, 100);
inline constexpr CSize NOANCHOR(-1, -1);
}  // namespace mainanchor

struct CChildAnchor {
    bool anchored = false;
    CSize topLeft;
    CSize bottomRight;
    bool operator==(const CChildAnchor&) const = default;
};
// The anchor of a child in a mode. The tab bar has none at start-up: the
// window places it itself on every size change until the first switch. The
// plug-in panes follow the wide window's size, so that a wide window the
// user resizes or maximises keeps its plug-in area filled.
CChildAnchor MainChildAnchor(MAIN_CHILD child, bool wide, bool atStartUp);

// Height of the plug-in bar's row below the client top, and the top of the
// plug-in panes under it.
inline constexpr int kPluginBarBottom = 58;
inline constexpr int kPluginPaneTop = 62;
// Gap between the friends panel's right edge and the plug-in area.
inline constexpr int kPluginGap = 5;
CRect PluginBarRect(const CRect& client, int friendsRight);
CRect PluginPaneRect(const CRect& client, int friendsRight);

// Top-left corners of the tiles that cover area with a bitmap of size tile,
// the first tile at area's corner less the offsets; tiles wholly above or
// left of the area are skipped. Empty when the area or the tile is empty.
std::vector<CPoint> TileOrigins(const CRect& area, CSize tile, int xOffset = 0, int yOffset = 0);

// Height of the tiled strip at the bottom of the client area.
inline constexpr int kBottomStripHeight = 55;

class IMainLayoutWindow {
public:
    virtual ~IMainLayoutWindow() = default;
    // Shown when hidden, restored when minimised or maximised.
    virtual void ShowRestored() = 0;
    virtual CSize GetMinTrackSize() const = 0;
    virtual CRect GetWindowRect() const = 0;
    virtual void SetWindowRect(const CRect& rect) = 0;
    virtual CRect GetClientRect() const = 0;
    // The screen area not covered by task bars and panels, of the display
    // the window is on.
    virtual CRect GetWorkArea() const = 0;
    virtual void PlaceChild(MAIN_CHILD child, const CRect& rect, bool show) = 0;
    virtual void AnchorChild(MAIN_CHILD child, const CChildAnchor& anchor) = 0;
    virtual void RemoveAllAnchors() = 0;
    virtual void ShowPluginBar(bool show) = 0;
    // The plug-in panes (reminders, co-browsing, work log, system messages,
    // office), each when present: moved, visibility kept.
    virtual void PlacePluginPanes(const CRect& rect) = 0;
    virtual void HidePluginPanes() = 0;
    virtual int GetFriendsPanelRight() const = 0;
};

class CMainLayout {
public:
    explicit CMainLayout(IMainLayoutWindow& wnd) : m_wnd(wnd) {}

    // Places every child of the column for the client rectangle; the
    // panels keep their visibility.
    void ArrangePanels(const CRect& client);
    // The anchors of the present mode.
    void AnchorChildren(bool atStartUp);
    void ToggleWideLayout();
    bool IsWide() const { return m_wide; }

private:
    IMainLayoutWindow& m_wnd;
    bool m_wide = false;
    CPoint m_narrowPos;
};
