#pragma once
// Where the parts of a session window go, without a window: the tool bar,
// the two columns, the transfer rows and the web pane from the client
// rectangle and the window's state, the sizes the window takes when a call
// or the transfer rows come and go, and the layouts of the two columns. The
// windows only apply what these give.
//
// No state; any thread.
#include "ui/WinTypes.h"

struct tagDlgMsgState {
    bool sideColumnHidden = false;  // the input pane's command 7015
    bool remoteAVOpen = false;      // the peer's pane holds a call
    bool hasTransferRows = false;   // the transfer pane holds rows
};

struct tagDlgMsgRects {
    CRect toolBar;
    CRect leftPane;
    CRect transferPane;  // empty while it is hidden
    CRect rightPane;     // empty while it is hidden
    // The web pane beside the tool bar, 3 pixels larger on every side so
    // that the browser's own edge lies outside the window.
    CRect webPane;
};

class CDlgMsgLayout {
public:
    static constexpr int kMinWidth = 500;
    // What the last transfer row's going takes off the height before the
    // minimum of the new state is applied.
    static constexpr int kTransferRowsHeight = 132;

    // 2 while the side column is hidden, 195 during a call, else 157.
    static int SideWidth(const tagDlgMsgState& state);
    static tagDlgMsgRects Place(const CRect& client, const tagDlgMsgState& state);
    // 642 (call, rows), 510 (call), 582 (rows) or 450.
    static int MinHeight(bool callOpen, bool hasRows);
    // The window size after the call area opened or closed (callOpen is the
    // new state), or after the transfer rows came or went (hasRows is the
    // new state); window is the size before. A call's end gives back the
    // height its start added (openedBy), no more: the call panes take no
    // height of the conversation column.
    static CSize AfterCallArea(CSize window, bool callOpen, bool hasRows, int openedBy = 0);
    static CSize AfterTransferRows(CSize window, bool callOpen, bool hasRows);
};

// The conversation column: the history view above the input pane, a
// one-pixel splitter row between them.
struct tagMainLeftRects {
    CRect view;
    CRect splitter;
    CRect input;
};

class CMainLeftLayout {
public:
    static constexpr int kViewMargin = 80;  // the view keeps at least this
    static constexpr int kInputMinHeight = 150;

    // inputHeight: the input pane's height now. False, and nothing to place,
    // when the client rectangle is empty.
    static bool Place(const CRect& client, int inputHeight, tagMainLeftRects& rects);
};

// The column of the two people: the peer's pane at the top, the own pane
// at the bottom, both higher during a call.
struct tagMainRightRects {
    CRect remote;
    CRect local;
};

class CMainRightLayout {
public:
    static tagMainRightRects Place(const CRect& client, bool remoteAVOpen);
};
