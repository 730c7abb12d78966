#pragma once
// Where the history window puts its panes and buttons, and where the list
// and view panes put their controls, for a client size: the window keeps a
// 2-pixel margin, three 74 x 35 buttons at the top left, the search bar
// from x = 234 of the margin's inside, the 181-pixel contact tree on the
// left, the list to 205 pixels above the bottom and the view below it with
// a 3-pixel gap. The list pane keeps a 27-pixel paging strip at its bottom.
//
// Threads: any; no state.
#include "ui/WinTypes.h"

struct CMsgHistroyLayout {
    CRect exportButton, deleteButton, refreshButton;
    CRect search, tree, list, view;
};
CMsgHistroyLayout LayoutMsgHistroy(CSize client);

struct CMsgHisListLayout {
    CRect list, first, prev, next, last, label, separator;
};
CMsgHisListLayout LayoutMsgHisList(CSize pane);

struct CMsgHisViewLayout {
    CRect sender, receiver, time, text;
};
CMsgHisViewLayout LayoutMsgHisView(CSize pane);

// The smallest window, in client pixels.
inline constexpr CSize kMsgHistroyMinSize{500, 450};
