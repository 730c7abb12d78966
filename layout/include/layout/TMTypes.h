#pragma once
// Value types of the video-window layout library that hosts and peers share.
#include <cstdint>

class wxWindow;
// The window type of the suite's layout code: a child's own window.
using CWnd = wxWindow;

// Layout templates. Vodozad participants exchange layout changes as these
// numbers, so the values and the cell numbering of each are part of the wire
// contract. Any other number that arrives is not a template and is refused.
enum TM_TYPE : std::uint32_t {
    TM_GRID_1X1 = 0,
    TM_GRID_2X2 = 1,
    TM_GRID_3X3 = 2,
    TM_GRID_4X4 = 3,
    TM_GRID_5X5 = 4,
    TM_GRID_6X6 = 5,
    TM_GRID_7X7 = 6,
    TM_GRID_8X8 = 7,
    TM_GRID_9X9 = 8,
    TM_SIX_CELLS = 9,  // five small cells across the top, one large cell below
    TM_EDGE_3 = 10,    // one large cell, small cells down the right and along the bottom
    TM_EDGE_4 = 11,
    TM_EDGE_5 = 12,
};
inline constexpr std::uint32_t TM_TYPE_LAST = 12;

// The kind of a window placed in a cell (GetTMWndType).
enum TM_WND_TYPE : int {
    TM_WND_VIDEO = 0,
    TM_WND_VIDEO_REMOTE = 1,
    TM_WND_DISCUSSION = 2,
    TM_WND_WHITEBOARD = 3,
    TM_WND_DESKTOP_OWN = 4,
    TM_WND_DESKTOP_VIEW = 5,
    TM_WND_LIVE_PLAYER = 6,
    TM_WND_COBROWSE = 8,
    TM_WND_MEDIA_SHARE = 9,
};

inline constexpr std::uint32_t TM_NO_INDEX = 0xFFFFFFFFu;

constexpr bool IsTMVideoKind(int kind) { return kind == TM_WND_VIDEO || kind == TM_WND_VIDEO_REMOTE; }
// The kinds a drag between cells moves.
constexpr bool IsTMSwappableKind(int kind) { return IsTMVideoKind(kind) || kind == TM_WND_LIVE_PLAYER; }
