// The session window's layout and its words about the two people, without a
// display: the rectangles of the five parts, the sizes that follow calls
// and transfer rows, the two columns, and the tool-bar commands that reach
// the host.
#include <gtest/gtest.h>

#include "DlgMsgLayout.h"
#include "DlgMsgPeer.h"
#include "NullDlgMsgNotify.h"
#include "base/TextConv.h"

namespace {

// Checks the session window's geometry and wording through plain values. The layout tests hand
// states and sizes to static functions and compare the returned rectangles or sizes with
// written-out numbers, so a changed margin shows up in the rows it touches. The peer tests build a
// CDlgMsgPeer around a recording host, send it commands, and read back its words and the calls
// that reached the host. Loops name the current row through SCOPED_TRACE or a streamed value,
// since one test body covers many cases.
TEST(DlgMsgLayout, FiveRectanglesForEachSideWidth)
{
    const CRect client(0, 0, 600, 500);
    struct Row {
        // The flags stand, as the rows use them, for: side column hidden, call in the peer's pane,
        // transfer rows present.
        tagDlgMsgState state;
        int side;
        CRect left, transfer, right, web;
    };
    // The columns follow from the side width. With 157 the left pane ends at 600 - 157 = 443, the
    // right pane starts 5 further on at 448, and the web pane starts 1 before at 442. With 195 the
    // same steps give 405, 410 and 404. The right pane's rectangle is the same with and without
    // transfer rows; the transfer pane lies inside it.
    const Row rows[] = {
        // No call, no rows: side 157.
        {{false, false, false}, 157, {0, 43, 443, 495}, {}, {448, 43, 598, 473}, {442, -3, 603, 45}},
        {{false, false, true}, 157, {0, 43, 443, 495}, {448, 48, 598, 170}, {448, 43, 598, 473}, {442, -3, 603, 45}},
        // A call in the peer's pane: side 195.
        {{false, true, false}, 195, {0, 43, 405, 495}, {}, {410, 43, 598, 473}, {404, -3, 603, 45}},
        {{false, true, true}, 195, {0, 43, 405, 495}, {410, 48, 598, 170}, {410, 43, 598, 473}, {404, -3, 603, 45}},
        // The side column hidden: side 2, the right column and the rows gone.
        {{true, false, true}, 2, {0, 43, 598, 495}, {}, {}, {597, -3, 603, 45}},
        {{true, true, false}, 2, {0, 43, 598, 495}, {}, {}, {597, -3, 603, 45}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.side);
        EXPECT_EQ(CDlgMsgLayout::SideWidth(r.state), r.side);
        const tagDlgMsgRects got = CDlgMsgLayout::Place(client, r.state);
        EXPECT_EQ(got.toolBar, CRect(0, 0, 600, 42));
        EXPECT_EQ(got.leftPane, r.left);
        // A part that is not shown must come back as an empty rectangle, which is what {} in the
        // rows stands for.
        EXPECT_EQ(got.transferPane, r.transfer);
        EXPECT_EQ(got.rightPane, r.right);
        EXPECT_EQ(got.webPane, r.web);
    }
}

TEST(DlgMsgLayout, MinimumHeightsOfTheFourStates)
{
    // The two additions are independent: a call adds 60 and transfer rows add 132, so both
    // together give 450 + 60 + 132 = 642.
    EXPECT_EQ(CDlgMsgLayout::MinHeight(false, false), 450);
    EXPECT_EQ(CDlgMsgLayout::MinHeight(true, false), 510);
    EXPECT_EQ(CDlgMsgLayout::MinHeight(false, true), 582);
    EXPECT_EQ(CDlgMsgLayout::MinHeight(true, true), 642);
}

TEST(DlgMsgLayout, CallAreaAndTransferRowsResizeTheWindow)
{
    struct Row {
        const char* what;
        bool transfer;  // false: the call area changed, true: the rows
        CSize before;
        bool callOpen, hasRows;
        CSize after;
        // Rows that leave this out get 0, meaning the call's start added nothing and its end takes
        // nothing off.
        int openedBy = 0;  // what the call's start added, for its end
    };
    // When a call ends, the height loses what the start added but stays at or above the minimum:
    // 510 - 29 = 481 is kept, while 510 - 200 = 310 is raised to 450. When the last transfer row
    // goes, a fixed 132 comes off, so 900 becomes 768. A width below 500 is raised to 500 in both
    // cases.
    const Row rows[] = {
        {"a call opens on a narrow window", false, {400, 300}, true, false, {500, 510}},
        {"a call opens with rows", false, {400, 300}, true, true, {500, 642}},
        {"a call opens on a big window", false, {800, 700}, true, false, {800, 700}},
        {"a call ends: its 60 off, then 450", false, {500, 510}, false, false, {500, 450}, 60},
        {"a call ends with rows: then 582", false, {500, 642}, false, true, {500, 582}, 60},
        {"a call ends on a window it did not grow", false, {600, 800}, false, false, {600, 800}},
        {"a call ends: the 29 its start added off", false, {500, 510}, false, false, {500, 481}, 29},
        {"a call ends on a window the user made shorter", false, {500, 510}, false, false, {500, 450}, 200},
        {"the first row comes", true, {500, 450}, false, true, {500, 582}},
        {"the first row comes during a call", true, {500, 510}, true, true, {500, 642}},
        {"the last row goes: 132 off, then 450", true, {500, 582}, false, false, {500, 450}},
        {"the last row goes on a tall window", true, {500, 900}, false, false, {500, 768}},
        {"the last row goes during a call", true, {450, 642}, true, false, {500, 510}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Only the call area takes openedBy; the transfer rows have no such memory and work from
        // their fixed height.
        const CSize got = r.transfer ? CDlgMsgLayout::AfterTransferRows(r.before, r.callOpen, r.hasRows)
                                     : CDlgMsgLayout::AfterCallArea(r.before, r.callOpen, r.hasRows, r.openedBy);
        EXPECT_EQ(got, r.after);
    }
    // Round trips: a call's start and end give the window its height back.
    for (const CSize start : {CSize(500, 450), CSize(500, 481), CSize(640, 700)}) {
        // The difference in height must be remembered between start and end. From 450 the call
        // adds 60, from 481 it adds 29 to reach 510, and from 700 it adds nothing; handing that
        // number back restores the start size.
        const CSize open = CDlgMsgLayout::AfterCallArea(start, true, false);
        EXPECT_EQ(CDlgMsgLayout::AfterCallArea(open, false, false, open.cy - start.cy), start) << start.cy;
    }
}

TEST(MainLeftLayout, InputPaneKeepsItsHeightWithinTheMargins)
{
    struct Row {
        const char* what;
        int clientHeight, input, expected;
    };
    // An input below 150 is set to 150 even where the view then gets less than 80. An input of 150
    // or more is cut to leave 80 above it: in a height of 200 both 150 and 190 become 120.
    const Row rows[] = {
        {"150 kept", 400, 150, 150},
        {"a taller input kept", 400, 200, 200},
        {"shorter than 150 grows", 400, 120, 150},
        {"in a 200-high side the view keeps 80", 200, 150, 120},
        {"in a 200-high side a tall input is cut", 200, 190, 120},
        {"below 150 becomes 150 even there", 200, 100, 150},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        tagMainLeftRects got;
        // An assertion, because the rectangles below mean nothing if Place refused the client
        // area.
        ASSERT_TRUE(CMainLeftLayout::Place(CRect(0, 0, 300, r.clientHeight), r.input, got));
        EXPECT_EQ(got.input, CRect(0, r.clientHeight - r.expected, 300, r.clientHeight));
        // The splitter is one pixel high and sits directly on the input, so the view loses that
        // pixel: with an input of 120 in 200 it is 79 high.
        EXPECT_EQ(got.splitter, CRect(0, got.input.top - 1, 300, got.input.top));
        EXPECT_EQ(got.view, CRect(0, 0, 300, got.input.top - 1));
    }
    tagMainLeftRects none;
    // An empty client area, as a window may have before it is sized, gives false instead of
    // rectangles.
    EXPECT_FALSE(CMainLeftLayout::Place(CRect(0, 0, 0, 0), 150, none));
}

TEST(MainRightLayout, PanesGrowDuringACall)
{
    const CRect client(0, 0, 150, 430);
    // The remote pane hangs from the top and the local one stands on the bottom, both 155 high
    // when idle. In a call they grow to 175 and 205, and the gap between them shrinks from 120 to
    // 50.
    const tagMainRightRects idle = CMainRightLayout::Place(client, false);
    EXPECT_EQ(idle.remote, CRect(0, 0, 150, 155));
    EXPECT_EQ(idle.local, CRect(0, 275, 150, 430));
    const tagMainRightRects call = CMainRightLayout::Place(client, true);
    EXPECT_EQ(call.remote, CRect(0, 0, 150, 175));
    EXPECT_EQ(call.local, CRect(0, 225, 150, 430));
}

TEST(DlgMsgPeer, NamesTitleAndStatusWords)
{
    RecordingDlgMsgNotify host;
    // The last argument is the callback for notices to the user; {} passes none, as these checks
    // send no command.
    CDlgMsgPeer named(host, TestUser(2, L"bob", L"鲍勃", 1), TestUser(1, L"alice", L"", 1), {});
    EXPECT_EQ(named.GetPeerName(), L"鲍勃");
    EXPECT_EQ(named.GetSelfName(), L"alice") << "an empty nickname shows the user name";
    EXPECT_EQ(named.GetPeerUserName(), L"bob");
    EXPECT_EQ(named.Caption(), L"与 鲍勃 交谈中");
    CDlgMsgPeer unnamed(host, TestUser(3, L"carol", L"", 0), TestUser(1, L"alice", L"", 1), {});
    EXPECT_EQ(unnamed.Caption(), L"与 carol 交谈中");

    // 0 and 4 share one word, and values past 4 give an empty string up to 255, the largest the
    // type holds.
    const std::pair<int, const wchar_t*> words[] = {{0, L"离线↓"}, {1, L"在线↓"}, {2, L"忙碌↓"}, {3, L"离开↓"},
                                                    {4, L"离线↓"}, {5, L""},      {255, L""}};
    // The status stays an int in the table so that a failure prints a number; a uint8_t would be
    // streamed as a character.
    for (const auto& [status, word] : words)
        EXPECT_EQ(CDlgMsgPeer::StatusText(static_cast<std::uint8_t>(status)), word) << status;
}

TEST(DlgMsgPeer, ToolBarCommandsReachTheHostWithThePeer)
{
    struct Row {
        std::uint8_t status;
        bool asksHost;
    };
    for (const Row& r : {Row{1, true}, Row{2, true}, Row{3, true}, Row{0, false}, Row{4, false}}) {
        SCOPED_TRACE(int(r.status));
        // A new host and text list for each status keep one row's records out of the next.
        RecordingDlgMsgNotify host;
        std::vector<std::wstring> texts;
        CDlgMsgPeer peer(host, TestUser(42, L"bob", L"鲍勃", r.status), TestUser(1, L"alice", L"", 1),
                         [&](const std::wstring& t) { texts.push_back(t); });
        // The command counts as handled even when the peer's status refuses the meeting.
        EXPECT_TRUE(peer.OnCommand(ID_DLGMSG_TEMP_VODOZAD));
        if (r.asksHost) {
            // Comparing the whole list also proves that the host was asked just once.
            EXPECT_EQ(host.calls, std::vector<std::string>{"vodozad " + PW2A(L"我的临时会议") + " 42"});
            EXPECT_TRUE(texts.empty());
        } else {
            EXPECT_TRUE(host.calls.empty());
            EXPECT_EQ(texts, std::vector<std::wstring>{L"对方不在线，无法发起会议！"});
        }
    }
    RecordingDlgMsgNotify host;
    // The peer has status 0 here, yet history and sharing still reach the host; the status check
    // belongs to the meeting command.
    CDlgMsgPeer peer(host, TestUser(42, L"bob", L"", 0), TestUser(1, L"alice", L"", 1), {});
    EXPECT_TRUE(peer.OnCommand(ID_DLGMSG_HISTORY));
    EXPECT_TRUE(peer.OnCommand(ID_DLGMSG_PEER_SHARE));
    // False tells the caller that the command was not taken, and the list below shows that it left
    // no record at the host.
    EXPECT_FALSE(peer.OnCommand(ID_DLGMSG_CALL)) << "built with the calls";
    EXPECT_EQ(host.calls, (std::vector<std::string>{"history 42", "share 42"}));
    // The status word follows the peer's new status.
    peer.SetPeerStatus(3);
    EXPECT_EQ(peer.GetPeerStatusText(), L"离开↓");
}

}  // namespace
