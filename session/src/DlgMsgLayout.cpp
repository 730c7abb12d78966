/*
 * Plain arithmetic on the values passed in. SideWidth gives the column split that Place builds on,
 * and MinHeight is the floor under both After functions, which finish in Resized. The two column
 * layouts at the end work from their own client rectangle and share nothing with the outer one.
 */
#include "DlgMsgLayout.h"

#include <algorithm>

int CDlgMsgLayout::SideWidth(const tagDlgMsgState& state)
{
    if (state.sideColumnHidden)
        return 2;
    return state.remoteAVOpen ? 195 : 157;
}

tagDlgMsgRects CDlgMsgLayout::Place(const CRect& c, const tagDlgMsgState& state)
{
    const int s = SideWidth(state);
    tagDlgMsgRects r;
    r.toolBar = CRect(c.left, c.top, c.right, c.top + 42);
    // In a 600 x 500 client without a call s is 157, so this pane ends at x 443 and the right pane
    // runs from 448 to 598.
    r.leftPane = CRect(c.left, c.top + 43, c.right - s, c.bottom - 5);
    if (state.hasTransferRows && !state.sideColumnHidden)
        r.transferPane = CRect(c.right - s + 5, c.top + 48, c.right - 2, c.top + 170);
    if (!state.sideColumnHidden)
        r.rightPane = CRect(c.right - s + 5, c.top + 43, c.right - 2, c.bottom - 27);
    // With the side column hidden s is 2, so this is zero wide here and 6 wide once inflated.
    r.webPane = CRect(c.right - s + 2, c.top, c.right, c.top + 42);
    r.webPane.InflateRect(3, 3, 3, 3);
    return r;
}

int CDlgMsgLayout::MinHeight(bool callOpen, bool hasRows)
{
    if (callOpen)
        return hasRows ? 642 : 510;
    return hasRows ? 582 : 450;
}

namespace {

// Width raised to the minimum; the height less what went, then raised to the
// minimum of the new state.
CSize Resized(CSize window, int shrinkBy, int minHeight)
{
    window.cx = std::max(window.cx, CDlgMsgLayout::kMinWidth);
    // Subtracting comes first: 500 less 132 is 368, which the floor of 450 (no call, no rows) then
    // raises.
    window.cy = std::max(window.cy - shrinkBy, minHeight);
    return window;
}

}  // namespace

CSize CDlgMsgLayout::AfterCallArea(CSize window, bool callOpen, bool hasRows, int openedBy)
{
    // A negative openedBy counts as 0, so a call's end cannot add it to the height.
    return Resized(window, callOpen ? 0 : std::max(openedBy, 0), MinHeight(callOpen, hasRows));
}

CSize CDlgMsgLayout::AfterTransferRows(CSize window, bool callOpen, bool hasRows)
{
    return Resized(window, hasRows ? 0 : kTransferRowsHeight, MinHeight(callOpen, hasRows));
}

bool CMainLeftLayout::Place(const CRect& c, int inputHeight, tagMainLeftRects& rects)
{
    // rects is left as it was when this returns false.
    if (c.IsRectEmpty())
        return false;
    int h = inputHeight;
    if (h < kInputMinHeight)
        h = kInputMinHeight;
    else if (c.Height() - h < kViewMargin)
        h = c.Height() - kViewMargin;
    rects.input = CRect(c.left, c.bottom - h, c.right, c.bottom);
    rects.splitter = CRect(c.left, rects.input.top - 1, c.right, rects.input.top);
    rects.view = CRect(c.left, c.top, c.right, rects.splitter.top);
    return true;
}

tagMainRightRects CMainRightLayout::Place(const CRect& c, bool remoteAVOpen)
{
    tagMainRightRects r;
    r.remote = CRect(c.left, c.top, c.right, c.top + (remoteAVOpen ? 175 : 155));
    // Both heights are fixed and the gap takes the rest: a column 400 high leaves 90 between the
    // panes, or 20 during a call.
    r.local = CRect(c.left, c.bottom - (remoteAVOpen ? 205 : 155), c.right, c.bottom);
    return r;
}
