// Two boards in one process, each one's blocks handed straight to the
// other's OnWBData, as a host hands them on: after every kind of edit both
// hold byte-identical page streams. And blocks from several threads keep
// each thread's order.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "ShapeObj.h"
#include "WBTestSupport.h"
#include "base/TextConv.h"
#include "base/testing/WaitUntil.h"

namespace {
// Two engines share one loop but have their own canvas and folder. Members are built in this order
// and destroyed in reverse, so the folder, loop and canvases must stay declared before the boards
// that use them.
class Exchange : public ::testing::Test {
public:
    CTempDir tmp;
    CHeadlessLoop loop;
    CScopedThreadLoop scope{&loop};
    CFakeCanvas ca, cb;
    CWBImpl a{ca, WBEngineOptions{5000, FSPath2WCS(tmp.File("a/kVTemp/"))}};
    CWBImpl b{cb, WBEngineOptions{5000, FSPath2WCS(tmp.File("b/kVTemp/"))}};

    void SetUp() override
    {
        ASSERT_TRUE(a.Create(1920, 2784));
        ASSERT_TRUE(b.Create(1920, 2784));
        // Whatever creating the boards sent is dropped, so a test exchanges only the blocks of its
        // own edits.
        ca.sent.clear();
        cb.sent.clear();
    }
    // Hands the blocks on until neither side has anything more to say.
    void Settle()
    {
        // Both outboxes are emptied before anything is delivered, so replies made during delivery
        // wait for the next round. It ends only when both are empty and the loop has nothing
        // pending; the limit turns an endless echo into a failure.
        for (int round = 0; round < 100; ++round) {
            auto fromA = std::exchange(ca.sent, {});
            auto fromB = std::exchange(cb.sent, {});
            if (fromA.empty() && fromB.empty() && loop.PendingCount() == 0)
                return;
            for (auto& blk : fromA)
                b.OnWBData(blk.data(), blk.size());
            for (auto& blk : fromB)
                a.OnWBData(blk.data(), blk.size());
            loop.RunPending();
        }
        FAIL() << "the boards kept talking";
    }
    cairo_t* DC(CWBImpl& e) { return e.PageContext(); }
};

TEST_F(Exchange, EveryCommandLeavesBothBoardsAlike)
{
    // Shapes of every kind on page 1.
    CShapePage& p = *a.CurrentPage();
    p.AddStroke(nullptr, kShapePen, {{10, 10}, {60, 80}, {90, 20}}, 3, 0xFF);
    p.AddStroke(nullptr, kShapeMarker, {{100, 10}, {160, 80}}, 4, 0xFF00);
    CShapeObj* line = p.AddFigure(nullptr, kShapeLine, {300, 300}, {200, 200}, 2, 0xFF0000);
    CShapeObj* rect = p.AddFigure(nullptr, kShapeRect, {10, 300}, {110, 400}, 1, 0);
    p.AddFigure(nullptr, kShapeFilledRect, {120, 300}, {220, 400}, 1, 0x808080);
    CShapeObj* ellipse = p.AddFigure(nullptr, kShapeEllipse, {230, 300}, {330, 400}, 5, 0x00FFFF);
    p.AddFigure(nullptr, kShapeFilledEllipse, {340, 300}, {440, 400}, 1, 0xFF00FF);
    CTextObj* text = p.AddText(nullptr, {500, 500, 700, 520}, L"白板 text", WBLogFont{}, 0x123456);
    p.AddPicture(nullptr, {600, 10, 632, 42}, CWBBitmap(32, 32));
    Settle();
    EXPECT_EQ(b.CurrentPage()->Count(), 9u);
    EXPECT_EQ(b.SaveBoardBytes(), a.SaveBoardBytes());

    // Move, resize, colour, font, width, text, delete.
    line->selected = rect->selected = true;
    // The press lies inside the rectangle, and the drag ends 30 right and 20 down from it, with
    // one step between. The line is selected too and takes part.
    ASSERT_TRUE(p.BeginTrack({50, 350}));
    p.TrackStep({70, 360});
    ASSERT_TRUE(p.EndTrack({80, 370}));
    p.DeselectAll();
    ellipse->selected = true;
    // The press is 4 pixels outside the ellipse's lower right corner, which starts a resize
    // instead of a move.
    ASSERT_TRUE(p.BeginTrack({330 + 4, 400 + 4}));
    ASSERT_TRUE(p.EndTrack({360, 420}));
    ellipse->selected = text->selected = true;
    a.SetColor(0x0000AA);
    a.SetPenWidth(7);
    WBLogFont big;
    big.height = -30;
    big.weight = 700;
    a.SetFont(0x0000AA, big);
    text->text = L"re-edited";
    // The text was changed directly on the object, so this call is what tells the other board.
    a.SendObjectText(0, *text);
    // The ellipse and text must be deselected first, or the delete below would take them along
    // with the rectangle.
    p.DeselectAll();
    rect->selected = true;
    a.DeleteSelection();
    Settle();
    EXPECT_EQ(b.SaveBoardBytes(), a.SaveBoardBytes());

    // Pages, a document, zoom, clear, background, lock.
    a.PageCommand(1, 2);
    const std::string png = tmp.File("slide.png");
    {
        CWBBitmap pic(40, 30);
        // The bytes come from BitmapToDib, so the file's png name does not describe its content.
        const auto image = BitmapToDib(pic);
        std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    }
    a.AddDocumentPageShape(*a.CurrentPage(), 40, 30, 77, L"slide.png", FSPath2WCS(png));
    // The tree item carries the same number, 77, as the document page's shape.
    a.Tree().AddDocumentPageItem(77, L"slide.png", 1);
    a.CurrentPage()->AddFigure(nullptr, kShapeRect, {1, 1}, {20, 20}, 1, 0);
    // B must hold the document at its first size before the zoom is sent.
    Settle();
    a.ZoomDocument(1.5f);
    a.PageCommand(1, 3);
    a.CurrentPage()->AddFigure(nullptr, kShapeLine, {0, 0}, {9, 9}, 1, 0);
    // The third page is current here, so the document on the second page survives for the check on
    // its rectangle.
    a.ClearPage();
    a.PageCommand(2, 1);
    a.SendBackground(CWBBitmap(16, 16));
    a.SendLock(true);
    Settle();
    EXPECT_EQ(b.PageCount(), 3);
    EXPECT_EQ(b.SaveBoardBytes(), a.SaveBoardBytes());
    EXPECT_EQ(BitmapToDib(b.Background()), BitmapToDib(a.Background()));
    EXPECT_TRUE(b.Locked());
    // Page commands count from one, but CurrentIndex and PageAt count from zero: going to page 1
    // gives index 0.
    EXPECT_EQ(b.CurrentIndex(), 0);
    // The document was added at 40 x 30, and the zoom of 1.5 makes it 60 x 45 on B as well.
    EXPECT_EQ(b.PageAt(1)->FindDocumentPage()->rect, (WBRect{0, 0, 60, 45}));

    // A board file opened on A replaces both boards.
    const std::wstring file = FSPath2WCS(tmp.File("saved.wtb"));
    ASSERT_TRUE(a.SaveBoardFile(file));
    a.ClearBoard();
    // Both boards now hold something other than the file, so B can match A below only if the file
    // really replaces its content.
    a.CurrentPage()->AddFigure(nullptr, kShapeRect, {5, 5}, {6, 6}, 1, 0);
    Settle();
    ASSERT_TRUE(a.LoadBoardFile(file));
    a.SendBoardFile(file);
    Settle();
    EXPECT_EQ(b.SaveBoardBytes(), a.SaveBoardBytes());
    EXPECT_EQ(a.PageCount(), 3);
}

TEST_F(Exchange, FourThreadsKeepEachThreadsOrder)
{
    constexpr int kPerThread = 300;
    std::vector<std::thread> threads;
    for (std::uint32_t k = 1; k <= 4; ++k)
        threads.emplace_back([this, k] {
            for (std::uint32_t i = 0; i < kPerThread; ++i) {
                // The thread number fills the upper 16 bits and the counter the lower, so ids
                // never collide: thread 2's last shape is 0x2012B.
                const std::uint32_t id = (k << 16) | i;
                CBlock add = CBlock::Head(3, id, 0);
                // 28 is the byte length of what follows it: seven 4-byte values, from the id to
                // the last coordinate.
                add.U32(4).U32(28).U32(id).U32(0).U32(1).I32(0).I32(0).I32(5).I32(5);
                b.OnWBData(add.bytes.data(), add.bytes.size());
                // The new left edge is the counter, so the surviving shape shows whether its move
                // was applied after its add.
                const auto rect = CBlock::Head(6, id, 0).I32(static_cast<std::int32_t>(i)).I32(0).I32(9).I32(9).bytes;
                b.OnWBData(rect.data(), rect.size());
                // Every shape but the last goes again; a delete overtaking its
                // add would leave the shape.
                if (i + 1 < kPerThread) {
                    const auto del = CBlock::Head(4, 0, 0).U32(id).bytes;
                    b.OnWBData(del.data(), del.size());
                }
            }
        });
    // With all threads joined no more blocks can come in, so a pending count of zero then means
    // everything was handed over.
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE(WaitUntil(
        loop, [this] { return loop.PendingCount() == 0; }, 5000));
    loop.RunPending();
    const CShapePage& p = *b.CurrentPage();
    // Each thread leaves just its last shape, so any extra one means a delete ran before its add.
    ASSERT_EQ(p.Count(), 4u);
    for (std::uint32_t k = 1; k <= 4; ++k) {
        const CShapeObj* s = p.Find((k << 16) | (kPerThread - 1));
        ASSERT_NE(s, nullptr) << k;
        EXPECT_EQ(s->rect.left, kPerThread - 1) << k;
    }
}
}  // namespace
