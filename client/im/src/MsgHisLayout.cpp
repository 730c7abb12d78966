/*
 * Computes the rectangles of the history window and of its inner panes from a size alone; no
 * window is created or moved here. In the first two functions a rectangle starts from the edge of
 * one computed before it, so the order of the statements matters.
 */
#include "im/MsgHisLayout.h"

namespace {

constexpr int kMargin = 2;
constexpr int kButtonWidth = 74;
constexpr int kTopHeight = 35;
constexpr int kSearchLeft = 234;
constexpr int kPanesTop = 37;
constexpr int kTreeWidth = 181;
constexpr int kGap = 3;
constexpr int kViewHeight = 205;
constexpr int kStrip = 27;

}  // namespace

CMsgHistroyLayout LayoutMsgHistroy(CSize client)
{
    const CRect in(kMargin, kMargin, client.cx - kMargin, client.cy - kMargin);
    CMsgHistroyLayout l;
    l.exportButton = CRect(in.left, in.top, in.left + kButtonWidth, in.top + kTopHeight);
    l.deleteButton = CRect(l.exportButton.right, in.top, l.exportButton.right + kButtonWidth, in.top + kTopHeight);
    l.refreshButton = CRect(l.deleteButton.right, in.top, l.deleteButton.right + kButtonWidth, in.top + kTopHeight);
    l.search = CRect(in.left + kSearchLeft, in.top, in.right, in.top + kTopHeight);
    l.tree = CRect(in.left, in.top + kPanesTop, in.left + kTreeWidth, in.bottom);
    // For an 800 by 600 client, in.bottom is 598: the list ends at 393 and the view runs from 396
    // to 598. The gap comes out of the view, which is 202 high rather than 205.
    l.list = CRect(l.tree.right + kGap, in.top + kPanesTop, in.right, in.bottom - kViewHeight);
    l.view = CRect(l.list.left, l.list.bottom + kGap, in.right, in.bottom);
    return l;
}

CMsgHisListLayout LayoutMsgHisList(CSize pane)
{
    const int w = pane.cx, h = pane.cy;
    CMsgHisListLayout l;
    l.list = CRect(0, 0, w, h - kStrip);
    const int top = h - 4 - 21, bottom = h - 4;
    // The buttons are placed from the right edge leftwards. In a pane 600 wide, last spans 543 to
    // 598, next 493 to 543, prev 443 to 493 and first 388 to 443, which leaves 5 to 388 for the
    // label.
    l.last = CRect(w - 2 - 55, top, w - 2, bottom);
    l.next = CRect(l.last.left - 50, top, l.last.left, bottom);
    l.prev = CRect(l.next.left - 50, top, l.next.left, bottom);
    l.first = CRect(l.prev.left - 55, top, l.prev.left, bottom);
    l.label = CRect(5, l.list.bottom + 5, l.first.left, h - 5);
    l.separator = CRect(0, h - 3, w, h - 1);
    return l;
}

CMsgHisViewLayout LayoutMsgHisView(CSize pane)
{
    CMsgHisViewLayout l;
    l.sender = CRect(10, 5, 160, 20);
    l.receiver = CRect(160, 5, 310, 20);
    l.time = CRect(310, 5, pane.cx, 20);
    l.text = CRect(0, 28, pane.cx, pane.cy);
    return l;
}
