/*
 * Works out where the main window's children go and switches the window between a narrow column
 * and a wide layout with the plug-in area on its right. Free functions turn a client rectangle
 * into child rectangles, anchors and tile corners, and CMainLayout hands the results to m_wnd. A
 * switch depends on its order: shrink the window, drop the anchors, place the children, set
 * m_wide, then anchor again. m_narrowPos remembers where the column stood before it was widened.
 */
#include "frame/MainLayout.h"

namespace {

using namespace mainanchor;

constexpr int kMenuBarHeight = 25;
constexpr int kTitleTop = 25;
constexpr int kTitleHeight = 57;
constexpr int kToolBarTop = 82;
constexpr int kBarHeight = 24;
constexpr int kColumnTop = 107;
// What the column leaves above (107) and below (55) the panels.
constexpr int kColumnChrome = 162;
constexpr int kTabWidth = 37;
constexpr int kBottomBarsWidth = 210;

}  // namespace

// For a client of 247 x 600 at the origin the column is 600 - 162 = 438 high and runs from y = 107
// to 545. The panel is 247 - 37 = 210 wide, the second tool bar starts at 546, the bottom bar at
// 568, and the home button spans 557 to 595.
CMainColumn ArrangePanelRects(const CRect& client)
{
    const int t = client.top;
    const int b = client.bottom;
    const int w = client.Width();
    const int columnHeight = (b - t) - kColumnChrome;
    CMainColumn c;
    c.menuBar = CRect(CPoint(0, 0), CSize(w, kMenuBarHeight));
    c.titlePanel = CRect(CPoint(0, t + kTitleTop), CSize(w, kTitleHeight));
    c.mainToolBar = CRect(CPoint(0, t + kToolBarTop), CSize(w, kBarHeight));
    c.tabBar = CRect(CPoint(0, t + kColumnTop), CSize(kTabWidth, columnHeight));
    c.panel = CRect(CPoint(kTabWidth, t + kColumnTop), CSize(w - kTabWidth, columnHeight));
    c.secondToolBar = CRect(CPoint(kTabWidth, b - 54), CSize(kBottomBarsWidth, kBarHeight));
    c.bottomBar = CRect(CPoint(kTabWidth, b - 32), CSize(kBottomBarsWidth, kBarHeight));
    c.homeButton = CRect(client.left, b - 43, client.left + kTabWidth, b - 5);
    return c;
}

CChildAnchor MainChildAnchor(MAIN_CHILD child, bool wide, bool atStartUp)
{
    const auto a = [](CSize tl, CSize br) { return CChildAnchor{true, tl, br}; };
    switch (child) {
    case MAIN_CHILD::MENU_BAR:
    case MAIN_CHILD::TITLE_PANEL:
    case MAIN_CHILD::MAIN_TOOL_BAR:
        // In the wide layout these bars hold only their top-left corner, so they keep the column's
        // width while the window grows. In the narrow one they stretch with it.
        return wide ? a(TOP_LEFT, NOANCHOR) : a(TOP_LEFT, TOP_RIGHT);
    case MAIN_CHILD::TAB_BAR:
        // An empty result means no anchor, and AnchorChildren then skips the child. The narrow tab
        // bar gets none at start-up but does after a switch back from wide.
        if (!wide && atStartUp)
            return {};
        return a(TOP_LEFT, BOTTOM_LEFT);
    case MAIN_CHILD::PANEL:
        return wide ? a(TOP_LEFT, BOTTOM_LEFT) : a(TOP_LEFT, BOTTOM_RIGHT);
    case MAIN_CHILD::SECOND_TOOL_BAR:
    case MAIN_CHILD::BOTTOM_BAR:
        return wide ? a(BOTTOM_LEFT, NOANCHOR) : a(BOTTOM_LEFT, BOTTOM_RIGHT);
    case MAIN_CHILD::WEATHER:
        return a(BOTTOM_LEFT, NOANCHOR);
    case MAIN_CHILD::PLUGIN_BAR:
        return wide ? a(TOP_LEFT, TOP_RIGHT) : CChildAnchor{};
    case MAIN_CHILD::PLUGIN_PANE:
        return wide ? a(TOP_LEFT, BOTTOM_RIGHT) : CChildAnchor{};
    }
    return {};
}

// Starts kPluginGap right of the friends panel and reaches the client's right edge; its bottom
// lies at kPluginBarBottom whatever client.top is.
CRect PluginBarRect(const CRect& client, int friendsRight)
{
    const int x = friendsRight + kPluginGap;
    return CRect(CPoint(x, client.top), CSize(client.right - x, kPluginBarBottom - client.top));
}

CRect PluginPaneRect(const CRect& client, int friendsRight)
{
    const int x = friendsRight + kPluginGap;
    const int y = client.top + kPluginPaneTop;
    return CRect(CPoint(x, y), CSize(client.right - x, client.bottom - y));
}

// Lists tile corners row by row, leaving out tiles wholly above or left of the area. With an area
// from 0 to 100, tiles 40 wide and an x offset of 50, the corners would be -50, -10, 30 and 70;
// the first ends at -10 and is skipped.
std::vector<CPoint> TileOrigins(const CRect& area, CSize tile, int xOffset, int yOffset)
{
    std::vector<CPoint> out;
    // A tile size of zero would keep the loops below from ever advancing.
    if (area.Width() <= 0 || area.Height() <= 0 || tile.cx <= 0 || tile.cy <= 0)
        return out;
    for (int y = area.top - yOffset; y < area.bottom; y += tile.cy) {
        if (y + tile.cy <= area.top)
            continue;
        for (int x = area.left - xOffset; x < area.right; x += tile.cx) {
            if (x + tile.cx <= area.left)
                continue;
            out.push_back(CPoint(x, y));
        }
    }
    return out;
}

void CMainLayout::ArrangePanels(const CRect& client)
{
    const CMainColumn c = ArrangePanelRects(client);
    m_wnd.PlaceChild(MAIN_CHILD::MENU_BAR, c.menuBar, true);
    m_wnd.PlaceChild(MAIN_CHILD::TITLE_PANEL, c.titlePanel, true);
    m_wnd.PlaceChild(MAIN_CHILD::MAIN_TOOL_BAR, c.mainToolBar, true);
    m_wnd.PlaceChild(MAIN_CHILD::TAB_BAR, c.tabBar, true);
    m_wnd.PlaceChild(MAIN_CHILD::PANEL, c.panel, false);
    m_wnd.PlaceChild(MAIN_CHILD::SECOND_TOOL_BAR, c.secondToolBar, true);
    m_wnd.PlaceChild(MAIN_CHILD::BOTTOM_BAR, c.bottomBar, true);
}

// Leaves out the plug-in bar and panes, which ToggleWideLayout anchors itself after placing them.
void CMainLayout::AnchorChildren(bool atStartUp)
{
    for (MAIN_CHILD child : {MAIN_CHILD::MENU_BAR, MAIN_CHILD::TITLE_PANEL, MAIN_CHILD::MAIN_TOOL_BAR,
                             MAIN_CHILD::TAB_BAR, MAIN_CHILD::PANEL, MAIN_CHILD::SECOND_TOOL_BAR,
                             MAIN_CHILD::BOTTOM_BAR, MAIN_CHILD::WEATHER}) {
        const CChildAnchor anchor = MainChildAnchor(child, m_wide, atStartUp);
        if (anchor.anchored)
            m_wnd.AnchorChild(child, anchor);
    }
}

void CMainLayout::ToggleWideLayout()
{
    // Restored first, so that the rectangle read next is not that of a maximized or minimized
    // window.
    m_wnd.ShowRestored();
    const CRect before = m_wnd.GetWindowRect();
    // Back from wide, the column returns where it stood before it was
    // widened, not at the work area's corner.
    const CPoint at = m_wide ? m_narrowPos : before.TopLeft();
    // The children are arranged at the minimum size, before the window is enlarged, so the column
    // stays narrow in the wide layout.
    m_wnd.SetWindowRect(CRect(at, m_wnd.GetMinTrackSize()));

    if (!m_wide) {
        m_narrowPos = before.TopLeft();
        m_wnd.RemoveAllAnchors();
        ArrangePanels(m_wnd.GetClientRect());
        // Set before AnchorChildren, which picks the anchors by m_wide.
        m_wide = true;
        AnchorChildren(false);
        // The work area of the window's display, so that a task bar at any
        // edge (or none) is left free.
        m_wnd.SetWindowRect(m_wnd.GetWorkArea());
        // Read again after the enlargement: the plug-in area fills what the work area leaves to
        // the right of the friends panel.
        const CRect client = m_wnd.GetClientRect();
        const int friendsRight = m_wnd.GetFriendsPanelRight();
        m_wnd.PlaceChild(MAIN_CHILD::PLUGIN_BAR, PluginBarRect(client, friendsRight), true);
        m_wnd.AnchorChild(MAIN_CHILD::PLUGIN_BAR, MainChildAnchor(MAIN_CHILD::PLUGIN_BAR, true, false));
        m_wnd.PlacePluginPanes(PluginPaneRect(client, friendsRight));
        m_wnd.AnchorChild(MAIN_CHILD::PLUGIN_PANE, MainChildAnchor(MAIN_CHILD::PLUGIN_PANE, true, false));
        return;
    }

    // The plug-in windows are hidden before the column is arranged again, as the narrow window has
    // no room for them.
    m_wnd.ShowPluginBar(false);
    m_wnd.HidePluginPanes();
    m_wnd.RemoveAllAnchors();
    ArrangePanels(m_wnd.GetClientRect());
    m_wide = false;
    AnchorChildren(false);
}
