// The bars without windows: the page bar's list and page commands, the
// zoom menu's factors and the lock button's rule.
#include <gtest/gtest.h>

#include "ShapeObj.h"
#include "WBTestSupport.h"
#include "base/TextConv.h"
#include "whiteboard/PageBarModel.h"
#include "whiteboard/WBBarTables.h"

namespace {

// Checks the page bar model, the zoom menu and the lock button, using a test board where the
// engine's part matters. The model tests set a count and a current page, press a button or pick a
// row, and compare the returned command with the state the model moved to. Page numbers and
// commands count from 1, list rows from 0. Labels builds the list expected for n pages from the
// model's own PageLabel, so list checks cover length and order rather than wording.
std::vector<std::wstring> Labels(int n)
{
    std::vector<std::wstring> out;
    for (int k = 1; k <= n; ++k)
        out.push_back(CPageBarModel::PageLabel(k));
    return out;
}

TEST(PageBarModel, AddOnThreePagesMakesTheFourth)
{
    CPageBarModel bar;
    bar.SetPageCount(3);
    bar.SetCurrentPage(2);
    // The new page goes to the end whatever page is current: from page 2 of 3 the command is op 1
    // with number 4, and the model moves there itself without waiting for an engine.
    EXPECT_EQ(bar.Add(), (WBPageCommand{1, 4}));
    EXPECT_EQ(bar.Count(), 4);
    EXPECT_EQ(bar.Current(), 4);
    EXPECT_EQ(bar.Entries(), Labels(4));
    EXPECT_EQ(bar.Selected(), 3);
    EXPECT_EQ(bar.CountLabel(), L"第4页");
}

// One press on a bar of count pages standing at current. An empty command means the press must
// send nothing, and currentAfter must then equal current.
struct BarCase {
    const char* note;
    int count;
    int current;
    int press;  // 0 first, 1 previous, 2 next, 3 last
    std::optional<WBPageCommand> command;
    int currentAfter;
};

TEST(PageBarModel, ButtonsTable)
{
    const std::vector<BarCase> cases = {
        {"previous on the first does nothing", 4, 1, 1, std::nullopt, 1},
        {"next on the last does nothing", 4, 4, 2, std::nullopt, 4},
        {"previous", 4, 3, 1, WBPageCommand{2, 2}, 2},
        {"next", 4, 3, 2, WBPageCommand{2, 4}, 4},
        {"first", 4, 3, 0, WBPageCommand{2, 1}, 1},
        {"last", 4, 1, 3, WBPageCommand{2, 4}, 4},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.note);
        CPageBarModel bar;
        bar.SetPageCount(c.count);
        bar.SetCurrentPage(c.current);
        std::optional<WBPageCommand> got;
        switch (c.press) {
        case 0:
            got = bar.First();
            break;
        case 1:
            got = bar.Previous();
            break;
        case 2:
            got = bar.Next();
            break;
        default:
            got = bar.Last();
        }
        EXPECT_EQ(got, c.command);
        EXPECT_EQ(bar.Current(), c.currentAfter);
        // The selected row trails the page number by one, so page 4 is row 3.
        EXPECT_EQ(bar.Selected(), c.currentAfter - 1);
    }
}

TEST(PageBarModel, CurrentStaysWithinTheCountAndTheListHoldsExactlyTheCount)
{
    CPageBarModel bar;
    bar.SetPageCount(4);
    bar.SetCurrentPage(9);
    EXPECT_EQ(bar.Current(), 4);
    // Growing to 5 first gives the list entries that the drop to 2 must remove again. The same
    // drop pulls the current page from 4 back to 2.
    bar.SetPageCount(5);
    bar.SetPageCount(2);
    EXPECT_EQ(bar.Entries(), Labels(2));
    EXPECT_EQ(bar.Selected(), 1);
    EXPECT_EQ(bar.Current(), 2);
    bar.SetPageCount(0);  // ignored
    EXPECT_EQ(bar.Count(), 2);
}

TEST(PageBarModel, ListSelection)
{
    CPageBarModel bar;
    bar.SetPageCount(3);
    bar.SetCurrentPage(1);
    EXPECT_EQ(bar.Select(-1), std::nullopt);
    EXPECT_EQ(bar.Select(0), std::nullopt);  // the current page
    EXPECT_EQ(bar.Select(5), std::nullopt);
    // Row 2 is page 3, hence op 2 with number 3; the rows refused above left the current page at
    // 1.
    EXPECT_EQ(bar.Select(2), (WBPageCommand{2, 3}));
    EXPECT_EQ(bar.Current(), 3);
}

TEST(PageBarModel, FollowsTheEngine)
{
    CTempDir dir;
    CBoard b(FSPath2WCS(dir.Path()) + L"/pages");
    CPageBarModel bar;
    // Add already moves the model; the values fed back from the canvas after the engine ran the
    // command must lead to the same page.
    const WBPageCommand add = bar.Add();
    b.engine.PageCommand(add.op, add.n);
    bar.SetPageCount(b.canvas.pageCount);
    bar.SetCurrentPage(b.canvas.currentNumber);
    EXPECT_EQ(b.engine.PageCount(), 2);
    EXPECT_EQ(bar.Current(), 2);
    // The block carries a zero-based index, so adding page 2 sends 1, the form ReceivePage reads.
    EXPECT_EQ(b.canvas.sent.front(), CBlock::Head(kWBPage, 0, 0).U8(1).I32(1).bytes);
}

TEST(ZoomMenu, ItemsAndFactors)
{
    std::vector<std::wstring> texts;
    for (const WBZoomItem& it : WBZoomMenu())
        texts.push_back(it.action == kZoomSeparator ? L"-" : it.text);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"适合查看器", L"适合宽度", L"-", L"%400", L"%200", L"%150", L"%125",
                                                L"%100", L"-", L"%75", L"%50", L"%25", L"%10"}));
    const WBZoomItem& tenth = WBZoomMenu().back();
    EXPECT_EQ(tenth.command, 1010);
    EXPECT_EQ(tenth.factor, 0.1f);
    // Widened to double, 0.1f is not 0.1, so code comparing factors must stay in float.
    EXPECT_NE(static_cast<double>(tenth.factor), 0.1);
}

TEST(ZoomMenu, TenPercentReachesTheDocumentPages)
{
    CTempDir dir;
    CBoard b(FSPath2WCS(dir.Path()) + L"/pages");
    const std::uint32_t docId = 77;
    b.engine.AddDocumentPageShape(*b.engine.CurrentPage(), 800, 600, docId, L"d.png", L"");
    b.engine.Tree().AddDocumentPageItem(docId, L"d.png", 0);
    EXPECT_TRUE(ApplyZoomCommand(b.engine, 1010));
    // An unknown command is refused, and the rectangle checked below shows that it left the zoom
    // alone.
    EXPECT_FALSE(ApplyZoomCommand(b.engine, 4242));
    const auto& s = *b.engine.CurrentPage()->Shapes().begin()->second;
    // The expected size uses the same float product and truncation as the zoom, giving 80 by 60
    // from 800 by 600.
    EXPECT_EQ(s.rect, (WBRect{0, 0, static_cast<int>(800 * 0.1f), static_cast<int>(600 * 0.1f)}));
}

TEST(LockButton, OnlyALeaderLocks)
{
    CTempDir dir;
    CBoard b(FSPath2WCS(dir.Path()) + L"/pages");
    bool locked = false;
    // Without the right to draw, a press must fail completely: the caller's flag stays false and
    // no block goes out.
    b.canvas.canDraw = false;
    EXPECT_FALSE(PressLockButton(b.engine, locked));
    EXPECT_FALSE(locked);
    EXPECT_TRUE(b.canvas.sent.empty());
    b.canvas.canDraw = true;
    EXPECT_TRUE(PressLockButton(b.engine, locked));
    EXPECT_TRUE(locked);
    EXPECT_EQ(LockIcon(locked), 15);
    // Exactly one block in total, which also confirms that the refused press added none.
    ASSERT_EQ(b.canvas.sent.size(), 1u);
    EXPECT_FALSE(b.canvas.locked);  // the own board stays usable
}

}  // namespace
