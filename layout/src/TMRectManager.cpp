/*
 * Turns a template number and a client size into a map of cell rectangles keyed by index. SetSize
 * and SetTMType both end in one of three builders, which clears the map and fills it again, so the
 * queries only read stored results. Numbers up to TM_GRID_9X9 are square grids; after them come
 * the six-cell and the edge layouts, whose main cell has the highest index. CellCountOf and
 * MainIndexOf answer from the number alone and must agree with what the builders make.
 */
#include "TMRectManager.h"

CTMRectManager::CTMRectManager(TM_TYPE type) : m_type(type) {}

CTMRectManager::~CTMRectManager() = default;

bool CTMRectManager::SetSize(int cx, int cy)
{
    m_cx = cx < 0 ? 0 : cx;
    m_cy = cy < 0 ? 0 : cy;
    // Rebuilt by this class's own builder: a derived guarded switch refuses
    // the current template.
    return CTMRectManager::SetTMType(m_type);
}

void CTMRectManager::GetSize(int& cx, int& cy)
{
    cx = m_cx;
    cy = m_cy;
}

bool CTMRectManager::SetTMType(TM_TYPE type)
{
    if (!IsValidType(type))
        return false;
    m_type = type;
    // The side of a grid is its number plus one, the n of an edge layout its number minus seven:
    // TM_EDGE_3 gives n = 3 and six cells.
    if (type <= TM_GRID_9X9)
        MakeGrid(static_cast<int>(type) + 1);
    else if (type == TM_SIX_CELLS)
        MakeSixCells();
    else
        MakeEdgeLayout(static_cast<int>(type) - 7);
    return true;
}

TM_TYPE CTMRectManager::GetTMType() { return m_type; }

std::uint32_t CTMRectManager::GetWndCount() { return static_cast<std::uint32_t>(m_count); }

bool CTMRectManager::GetWndRect(std::uint32_t index, int& x, int& y, int& cx, int& cy)
{
    const auto it = m_rects.find(index);
    if (it == m_rects.end())
        return false;
    x = it->second.x;
    y = it->second.y;
    cx = it->second.cx;
    cy = it->second.cy;
    return true;
}

bool CTMRectManager::GetSpareRect(int& x, int& y, int& cx, int& cy)
{
    if (m_spareCx < 1 || m_spareCy < 1)
        return false;
    x = m_spareX;
    y = m_spareY;
    cx = m_spareCx;
    cy = m_spareCy;
    return true;
}

bool CTMRectManager::HasMainWnd() { return m_type >= TM_SIX_CELLS && m_type <= TM_EDGE_5; }

bool CTMRectManager::QueryMainWnd(std::uint32_t& index)
{
    // Grids answer too, with index 0; HasMainWnd tells whether the template has a distinct main
    // cell.
    index = MainIndexOf(m_type);
    return true;
}

std::uint32_t CTMRectManager::CellCountOf(std::uint32_t type)
{
    if (type <= TM_GRID_9X9)
        return (type + 1) * (type + 1);
    if (type == TM_SIX_CELLS)
        return 6;
    if (type <= TM_EDGE_5)
        return 2 * (type - 7);
    return 0;
}

std::uint32_t CTMRectManager::MainIndexOf(std::uint32_t type)
{
    switch (type) {
    case TM_SIX_CELLS:
    case TM_EDGE_3:
        return 5;
    case TM_EDGE_4:
        return 7;
    case TM_EDGE_5:
        return 9;
    default:
        return 0;
    }
}

void CTMRectManager::AddRect(std::uint32_t index, int x, int y, int cx, int cy)
{
    m_rects[index] = TMCellRect{index, x, y, cx, cy};
}

// The left-most columns and the top rows take the leftover pixels, one each.
void CTMRectManager::MakeGrid(int n)
{
    m_rects.clear();
    if (n < 1) {
        m_count = 0;
        return;
    }
    m_count = n * n;
    // The cells tile the client without gaps: a width of 1000 in three columns gives 334, 333 and
    // 333.
    const int colW = m_cx / n;
    const int extraCols = m_cx % n;
    const int rowH = m_cy / n;
    const int extraRows = m_cy % n;
    int y = 0;
    for (int r = 0; r < n; ++r) {
        const int h = rowH + (r < extraRows ? 1 : 0);
        int x = 0;
        for (int c = 0; c < n; ++c) {
            const int w = colW + (c < extraCols ? 1 : 0);
            AddRect(static_cast<std::uint32_t>(r * n + c), x, y, w, h);
            x += w;
        }
        y += h;
    }
}

void CTMRectManager::MakeSixCells()
{
    m_rects.clear();
    m_count = 6;
    // At width 1002 the columns are 201, 201, 200, 200 and 200 and the row is 150 high. The main
    // cell starts at x 200 below them, which leaves a spare area 200 wide at its left.
    const int w = m_cx / 5;
    const int extra = m_cx % 5;
    const int h = (3 * w) / 4;
    int x = 0;
    for (int k = 0; k < 5; ++k) {
        const int cw = w + (k < extra ? 1 : 0);
        AddRect(static_cast<std::uint32_t>(k), x, 0, cw, h);
        x += cw;
    }
    // On a client wider than 20:3 the small cells are taller than the client;
    // what is below them is then empty, never of negative height.
    const int below = m_cy > h ? m_cy - h : 0;
    AddRect(5, w, h, m_cx - w, below);
    m_spareX = 0;
    m_spareY = h;
    m_spareCx = w;
    m_spareCy = below;
}

void CTMRectManager::MakeEdgeLayout(int n)
{
    m_rects.clear();
    if (n < 2) {
        m_count = 0;
        return;
    }
    m_count = 2 * n;
    const int colW = m_cx / n;
    const int extraCols = m_cx % n;
    const int rowH = m_cy / n;
    const int extraRows = m_cy % n;

    // The right column has n - 1 cells and there are at most n - 1 leftover pixels, so it takes
    // them all and ends where the bottom row begins: height 602 with n = 3 gives 201 and 201, and
    // the row starts at 402.
    int y = 0;
    for (int k = 0; k <= n - 2; ++k) {
        const int h = rowH + (k < extraRows ? 1 : 0);
        AddRect(static_cast<std::uint32_t>(k), m_cx - colW, y, colW, h);
        y += h;
    }
    // Bottom row from right to left; it ends exactly at x = 0.
    int right = m_cx;
    for (int j = 0; j < n; ++j) {
        const int w = colW + (j < extraCols ? 1 : 0);
        AddRect(static_cast<std::uint32_t>(n - 1 + j), right - w, m_cy - rowH, w, rowH);
        right -= w;
    }
    AddRect(static_cast<std::uint32_t>(2 * n - 1), 0, 0, m_cx - colW, m_cy - rowH);
}
