// Page and board operations a user triggers, against the shapes they leave
// and the blocks they send.
#include <gtest/gtest.h>

#include <cairo.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "ShapeObj.h"
#include "WBBytes.h"
#include "WBTestSupport.h"
#include "base/TextConv.h"

namespace {
// The members are built from top to bottom: the directory first, then the board that keeps its
// pages there, then the references into that board. page stays bound to the page that was current
// at the start, so after a page command or a load tests must go through the engine's CurrentPage
// instead.
class PageOps : public ::testing::Test {
public:
    CTempDir tmp;
    CBoard board{FSPath2WCS(tmp.File("kVTemp/"))};
    CWBImpl& e = board.engine;
    CFakeCanvas& c = board.canvas;
    CShapePage& page = *board.engine.CurrentPage();

    // Adds to the page shown now, which need not be page. The two corners are passed as they are,
    // so a line may run in any direction. The page owns the result, and the pointer is dead once
    // the shape is erased.
    CShapeObj* Figure(int kind, WBRect r)
    {
        return e.CurrentPage()->AddFigure(nullptr, kind, {r.left, r.top}, {r.right, r.bottom}, 1, 0);
    }
    std::set<std::uint32_t> Selected() const
    {
        std::set<std::uint32_t> ids;
        for (const auto& [id, s] : page.Shapes())
            if (s->selected)
                ids.insert(id);
        return ids;
    }
    // Reads the leading command word of block i; at() throws when fewer blocks were sent.
    std::uint32_t Cmd(std::size_t i) const
    {
        CWBReader r(c.sent.at(i).data(), c.sent.at(i).size());
        return r.U32();
    }
};

TEST_F(PageOps, ClickSelectsTheLowestIdAndCtrlTogglesOnlyThatShape)
{
    CShapeObj* a = Figure(kShapeRect, {0, 0, 100, 100});
    CShapeObj* b = Figure(kShapeRect, {50, 50, 150, 150});
    c.scroll[0] = 10;  // client (45, 60) is page (55, 60)
    // Page point (55,60) lies in both squares, so the lower id decides. Client (110,110) is page
    // (120,110), past the first square's edge at 100, and reaches the second alone.
    ASSERT_TRUE(page.ClickAt(45, 60, true, false));
    EXPECT_EQ(Selected(), std::set<std::uint32_t>{a->id});
    EXPECT_EQ(page.Current(), a);
    ASSERT_TRUE(page.ClickAt(110, 110, true, true));
    EXPECT_EQ(Selected(), (std::set<std::uint32_t>{a->id, b->id}));
    page.ClickAt(45, 60, true, true);
    EXPECT_EQ(Selected(), std::set<std::uint32_t>{b->id}) << "ctrl-click deselects only that one";
    EXPECT_FALSE(page.ClickAt(500, 500, true, false));
    EXPECT_TRUE(a->HitTest(0, 0));
    EXPECT_FALSE(a->HitTest(100, 50)) << "right edge excluded";
}

TEST_F(PageOps, ErasingSparesDocumentPages)
{
    page.AddDocumentPage({0, 0, 800, 600}, 5, L"a.png", L"");
    CShapeObj* r = Figure(kShapeRect, {10, 10, 50, 50});
    // Read now because the click erases the shape, after which the pointer may not be used.
    const std::uint32_t rid = r->id;
    c.sent.clear();
    // With the third argument false the click erases. The rectangle lies on the document page, and
    // only the rectangle may go.
    ASSERT_TRUE(page.ClickAt(20, 20, false, false));
    EXPECT_EQ(page.Count(), 1u);
    EXPECT_EQ(page.FindDocumentPage()->kind, kShapeDocPage);
    ASSERT_EQ(c.sent.size(), 1u);
    EXPECT_EQ(c.sent[0], CBlock::Head(4, 0, 0).U32(rid).bytes);
    EXPECT_FALSE(page.ClickAt(20, 20, false, false)) << "only the document page is under the point";
}

TEST_F(PageOps, BandsSelectAndEraseByCorners)
{
    struct Case {
        const char* what;
        WBRect shape;
        int kind;
        WBRect band;
        bool ctrl;
        bool hit;
    };
    // Without Ctrl, touching is enough in the rectangle rows; with Ctrl the band must cover the
    // whole shape. A band's right and bottom edges are outside it: the shape corner at (100,100)
    // is missed by a band that ends at 100. A line crossed in the middle, away from its ends, is
    // not hit.
    const Case cases[] = {
        {"band inside a large rectangle", {0, 0, 500, 500}, kShapeRect, {100, 100, 200, 200}, false, true},
        {"band over the top-left corner", {100, 100, 200, 200}, kShapeRect, {90, 90, 110, 110}, false, true},
        {"band over the bottom-right corner", {100, 100, 200, 200}, kShapeRect, {190, 190, 210, 210}, false, true},
        {"band across a long line's middle", {0, 0, 1000, 100}, kShapeLine, {400, -10, 600, 300}, false, false},
        {"ctrl band covering the whole shape", {100, 100, 200, 200}, kShapeRect, {50, 50, 250, 250}, true, true},
        {"ctrl band covering part of it", {100, 100, 200, 200}, kShapeRect, {50, 50, 150, 250}, true, false},
        {"corner on the band's right edge", {100, 100, 200, 200}, kShapeRect, {50, 50, 100, 100}, false, false},
        {"band drawn backwards", {100, 100, 200, 200}, kShapeRect, {110, 110, 90, 90}, false, true},
    };
    for (const Case& k : cases) {
        page.DeleteAllShapes();
        CShapeObj* s = Figure(k.kind, k.shape);
        // Selected beforehand, so that a miss has to clear the flag and a hit has to keep or set
        // it.
        s->selected = true;
        EXPECT_EQ(page.SelectOrEraseInRect(k.band, true, k.ctrl), k.hit) << k.what;
        EXPECT_EQ(s->selected, k.hit) << k.what << ": a shape not hit is deselected";
    }
}

TEST_F(PageOps, AnErasingBandSelectsDocumentPagesAndDeletesTheRestInOneCommand)
{
    CDocImageObj* d = page.AddDocumentPage({0, 0, 800, 600}, 5, L"a.png", L"");
    CShapeObj* a = Figure(kShapeRect, {10, 10, 50, 50});
    CShapeObj* b = Figure(kShapeEllipse, {20, 20, 60, 60});
    // Kept before the band deletes both shapes, since the expected block is built from them
    // afterwards.
    const std::uint32_t ids[] = {a->id, b->id};
    c.sent.clear();
    EXPECT_TRUE(page.SelectOrEraseInRect({0, 0, 100, 100}, false, false));
    EXPECT_EQ(page.Count(), 1u);
    EXPECT_TRUE(d->selected);
    ASSERT_EQ(c.sent.size(), 1u);
    EXPECT_EQ(c.sent[0], CBlock::Head(4, 0, 0).U32(ids[0]).U32(ids[1]).bytes);
}

TEST_F(PageOps, SelectNextWraps)
{
    // Both have the same rectangle, so position cannot decide which comes next.
    CShapeObj* a = Figure(kShapeRect, {0, 0, 10, 10});
    CShapeObj* b = Figure(kShapeRect, {0, 0, 10, 10});
    page.SelectNext();
    EXPECT_EQ(Selected(), std::set<std::uint32_t>{a->id}) << "none selected: the first";
    page.SelectNext();
    EXPECT_EQ(Selected(), std::set<std::uint32_t>{b->id});
    page.SelectNext();
    EXPECT_EQ(Selected(), std::set<std::uint32_t>{a->id}) << "after the last: the first";
    EXPECT_EQ(page.Current(), a);
}

TEST_F(PageOps, MovingFarAwayKeepsAnEdgeOnTheScreen)
{
    CShapeObj* r = Figure(kShapeRect, {100, 100, 200, 200});
    r->Move(5000, 0);
    // The left edge stops at 1920 - 10 = 1910, while the right edge moves the full 5000 to 5200,
    // so the rectangle changes its width. The move back stops the right and bottom edges at 10 in
    // the same way.
    EXPECT_EQ(r->rect, (WBRect{1910, 100, 5200, 200}));
    r->Move(-20000, -20000);
    EXPECT_EQ(r->rect.right, 10);
    EXPECT_EQ(r->rect.bottom, 10);
    auto* pen = static_cast<CPenObj*>(page.AddStroke(nullptr, kShapePen, {{1, 1}, {5, 9}}, 2, 0));
    pen->Move(5000, 0);
    EXPECT_EQ(pen->points[1], (WBPoint{5005, 9})) << "points move without limit";
    EXPECT_EQ(pen->rect.left, 1910);
}

TEST_F(PageOps, ALineKeepsItsDirection)
{
    // The top, 100, is greater than the bottom, 10, on purpose: the line rises from left to right.
    // Sorting the edges would turn it into the falling diagonal.
    CShapeObj* line = Figure(kShapeLine, {10, 100, 100, 10});
    EXPECT_EQ(line->rect, (WBRect{10, 100, 100, 10}));
    std::vector<std::uint8_t> rec;
    ASSERT_TRUE(line->Serialize(rec));
    CLineObj back;
    back.kind = kShapeLine;
    // Load takes the record without its first 8 bytes, which is why the kind is set by hand before
    // it.
    back.Load(rec.data() + 8, rec.size() - 8);
    EXPECT_EQ(back.rect, line->rect);

    // Resizing it by its handles keeps the direction too.
    line->selected = true;
    c.sent.clear();
    ASSERT_TRUE(page.BeginTrack({104, 104}));  // the bottom-right handle, outside the frame
    page.TrackStep({130, 130});
    ASSERT_TRUE(page.EndTrack({154, 154}));
    // The handle was dragged by 50 both ways. The lower edge on screen is the line's top field, so
    // top goes from 100 to 150 together with right, and the start at the lower left stays the
    // start.
    EXPECT_EQ(line->rect, (WBRect{10, 150, 150, 10}));
    ASSERT_EQ(c.sent.size(), 1u);
    EXPECT_EQ(c.sent[0], CBlock::Head(6, line->id, 0).I32(10).I32(150).I32(150).I32(10).bytes);
}

TEST_F(PageOps, DraggingTheSelectionMovesEveryShapeAndDocumentPageAlike)
{
    CDocImageObj* d = page.AddDocumentPage({0, 0, 400, 300}, 5, L"a.png", L"");
    CShapeObj* r = Figure(kShapeRect, {500, 500, 600, 600});
    CShapeObj* pen = page.AddStroke(nullptr, kShapePen, {{700, 700}, {720, 740}}, 1, 0);
    d->selected = r->selected = pen->selected = true;
    c.sent.clear();
    ASSERT_TRUE(page.BeginTrack({550, 550}));
    // Steps give the distance from the press, not from the step before: the end at (570,560) makes
    // the total (20,10), with this (10,5) not added to it.
    page.TrackStep({560, 555});
    ASSERT_TRUE(page.EndTrack({570, 560}));
    EXPECT_EQ(r->rect, (WBRect{520, 510, 620, 610}));
    EXPECT_EQ(d->rect, (WBRect{20, 10, 420, 310})) << "both boards move the document page";
    EXPECT_EQ(pen->rect, (WBRect{720, 710, 740, 750}));
    ASSERT_EQ(c.sent.size(), 1u);
    // One block for the whole drag, with the distance first and then the id of each moved shape.
    // The step in between sends nothing.
    EXPECT_EQ(c.sent[0], CBlock::Head(7, 0, 0).I32(20).I32(10).U32(d->id).U32(r->id).U32(pen->id).bytes);

    // A document page dragged by its own frame moves live and once only.
    c.sent.clear();
    int paints = c.paints;
    ASSERT_TRUE(page.BeginTrack({100, 100}));
    page.TrackStep({110, 100});
    EXPECT_EQ(d->rect.left, 30) << "live";
    EXPECT_GT(c.paints, paints);
    ASSERT_TRUE(page.EndTrack({130, 100}));
    // The step had already moved the page by 10 of the 30 pixels. The release may add only the
    // missing 20, so 20 ends at 50 and not at 60. The rectangle, still selected, goes from 520 to
    // 550.
    EXPECT_EQ(d->rect.left, 50);
    EXPECT_EQ(r->rect.left, 550);
    // A pen or text can only be moved: its handles are no handles.
    page.DeselectAll();
    pen->selected = true;
    // The same 4 pixels past the corner started a resize for the line in an earlier test.
    EXPECT_FALSE(page.BeginTrack({pen->rect.right + 4, pen->rect.bottom + 4}));
}

TEST_F(PageOps, ATextRecordCarriesTheMeasuredRectangle)
{
    cairo_t* dc = e.PageContext();
    // The box asked for is 60 wide and 20 high. The width is kept as the limit for wrapping, and
    // the height grows with the lines.
    CTextObj* t = page.AddText(dc, {100, 100, 160, 120}, L"one two three four five six", WBLogFont{}, 0);
    cairo_destroy(dc);
    EXPECT_EQ(t->rect.left, 100);
    EXPECT_EQ(t->rect.top, 100);
    EXPECT_LE(t->rect.right, 160) << "wrapped at the width";
    EXPECT_GT(t->rect.bottom, 130) << "several lines";
    std::vector<std::uint8_t> rec;
    ASSERT_TRUE(t->Serialize(rec));
    // The rectangle starts at byte 16 of the record. It must be the measured one, not the box that
    // was asked for, so that the other board gets the same size.
    CWBReader r(rec.data() + 16, 16);
    EXPECT_EQ(r.Rect(), t->rect);
    // Drawing keeps the measured rectangle, however often the page is drawn.
    const WBRect measured = t->rect;
    dc = e.PageContext();
    for (int i = 0; i < 3; ++i)
        page.DrawAll(dc);
    cairo_destroy(dc);
    EXPECT_EQ(t->rect, measured);
}

TEST_F(PageOps, ZoomingADocumentResizesEachOfItsPages)
{
    // The first page exists already, so only the second and third are inserted. The number 0xD0C
    // is what ties the three pages and their tree items to one document.
    for (int i = 0; i < 3; ++i) {
        if (i)
            e.PageCommand(1, i + 1);
        e.AddDocumentPageShape(*e.CurrentPage(), 800, 600, 0xD0C, L"deck.ppt", L"");
        e.Tree().AddDocumentPageItem(0xD0C, L"deck.ppt", i);
    }
    e.PageCommand(1, 4);  // a blank page, not of the document
    Figure(kShapeRect, {0, 0, 5, 5});
    // Zooming is asked for while a page of the document is shown, not the blank one.
    e.PageCommand(2, 2);
    c.sent.clear();
    e.ZoomDocument(1.5f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(e.PageAt(i)->FindDocumentPage()->rect, (WBRect{0, 0, 1200, 900})) << i;
    std::size_t rects = 0;
    // Adds 1 for each resize block. Other kinds of block may be in the list and are left out of
    // the count.
    for (std::size_t i = 0; i < c.sent.size(); ++i)
        rects += Cmd(i) == 6;
    EXPECT_EQ(rects, 3u);
    c.clientW = 400;
    c.clientH = 600;
    e.FitDocumentWidth();
    EXPECT_EQ(e.PageAt(0)->FindDocumentPage()->rect, (WBRect{0, 0, 400, 300}));
    e.FitDocumentPage();
    // The width is the tighter limit here: 400 allows a height of 300, well within the 600 of the
    // window, so fitting the page gives the same size as fitting the width.
    EXPECT_EQ(e.PageAt(1)->FindDocumentPage()->rect, (WBRect{0, 0, 400, 300}));
}

TEST_F(PageOps, SavingAllPagesNumbersThemBesideTheChosenName)
{
    e.PageCommand(1, 2);
    // The dot in the folder's name checks that the number goes before the extension of the file,
    // not at an earlier dot.
    const std::string dir = tmp.File("my.pictures");
    ::mkdir(dir.c_str(), 0700);
    e.SavePageImages(FSPath2WCS(dir + "/board.bmp"), true);
    struct stat st;
    EXPECT_EQ(::stat((dir + "/board1.bmp").c_str(), &st), 0);
    EXPECT_EQ(::stat((dir + "/board2.bmp").c_str(), &st), 0);
    EXPECT_NE(::stat((dir + "/board3.bmp").c_str(), &st), 0);
    e.SavePageImages(FSPath2WCS(tmp.File("folder.x/plain")), true);
}

TEST_F(PageOps, PageCommandsSendAndShowThePage)
{
    e.PageCommand(1, 2);
    e.PageCommand(1, 3);
    c.sent.clear();
    e.PageCommand(1, 4);
    // Page numbers passed in start at 1 and those in the block at 0: inserting page 4 sends 3, and
    // showing page 2 sends 1.
    EXPECT_EQ(c.sent.at(0), CBlock::Head(14, 0, 0).U8(1).I32(3).bytes);
    EXPECT_EQ(e.CurrentIndex(), 3);
    EXPECT_EQ(c.pageCount, 4);
    EXPECT_EQ(c.currentNumber, 4);
    c.sent.clear();
    e.PageCommand(2, 2);
    EXPECT_EQ(c.sent.at(0), CBlock::Head(14, 0, 0).U8(2).I32(1).bytes);
    EXPECT_EQ(c.currentNumber, 2);
    c.sent.clear();
    // Only 1 to 4 exist, so both numbers are out of range and must be ignored without a block.
    e.PageCommand(2, 9);
    e.PageCommand(2, 0);
    EXPECT_TRUE(c.sent.empty());
    EXPECT_EQ(e.Tree().ClickTarget(e.Tree().FindBoardRoot(), 2), 3u);
}

TEST_F(PageOps, AttributeAndClearOperationsSend)
{
    CShapeObj* a = Figure(kShapeRect, {0, 0, 10, 10});
    // The selection is what makes the colour and width changes below go out with an id. The id is
    // copied because the shape is deleted before the blocks are compared.
    a->selected = true;
    const std::uint32_t id = a->id;
    c.sent.clear();
    e.SetColor(0xFF);
    e.SetPenWidth(4);
    e.DeleteSelection();
    e.ClearPage();
    ASSERT_EQ(c.sent.size(), 4u);
    EXPECT_EQ(c.sent[0], CBlock::Head(8, 0, 0).U32(0xFF).U32(id).bytes);
    EXPECT_EQ(c.sent[2], CBlock::Head(4, 0, 0).U32(id).bytes);
    EXPECT_EQ(Cmd(1), 10u);
    EXPECT_EQ(Cmd(2), 4u);
    EXPECT_EQ(c.sent[3], CBlock::Head(5, 0, 0).bytes) << "an empty page still sends 5";
    c.sent.clear();
    e.SendLock(true);
    EXPECT_EQ(c.sent.at(0), CBlock::Head(19, 0, 0).U8(1).bytes);
    EXPECT_FALSE(e.Locked()) << "sending does not lock this board";
    e.Lock(true);
    EXPECT_TRUE(c.locked);
}

TEST_F(PageOps, ClipboardTakesTheLastFormatAndPastedRecordsGetNewIds)
{
    CShapeObj* a = Figure(kShapeRect, {5, 5, 50, 50});
    e.CopyShape();
    ASSERT_EQ(c.clipboard.size(), 1u);
    EXPECT_EQ(c.clipboard[0].first, kClipShape);
    // Both entries go in at the front, which leaves the shape last. The last format the engine
    // knows wins, so after the swap below the text is chosen.
    c.clipboard.emplace(c.clipboard.begin(), std::string(kClipText), WBClipData{"typed", {}, {}});
    c.clipboard.emplace(c.clipboard.begin(), std::string("HTML Format"), WBClipData{});
    EXPECT_EQ(e.GetPasteFormat(), kClipShape);
    c.sent.clear();
    e.PasteShape();
    ASSERT_EQ(page.Count(), 2u);
    CShapeObj* pasted = page.Current();
    EXPECT_NE(pasted->id, a->id);
    EXPECT_EQ(pasted->rect, a->rect);
    ASSERT_EQ(c.sent.size(), 1u);
    // The block is a header alone, carrying the new id.
    EXPECT_EQ(c.sent[0], CBlock::Head(1, pasted->id, 0).bytes);

    std::swap(c.clipboard[1], c.clipboard[2]);
    EXPECT_EQ(e.GetPasteFormat(), kClipText);
    e.PasteShape();
    EXPECT_EQ(c.pasted, std::vector<std::wstring>{L"typed"});

    c.clipboard.emplace_back(std::string(kClipBitmap), WBClipData{});
    c.clipboard.back().second.bitmap = CWBBitmap(8, 6);
    c.scroll[1] = 40;
    e.PasteShape();
    EXPECT_EQ(page.Current()->kind, kShapePicture);
    // The view is scrolled down by 40, so the client's corner is page point (0,40), and the 8 x 6
    // picture ends at (8,46).
    EXPECT_EQ(page.Current()->rect, (WBRect{0, 40, 8, 46})) << "at the client origin";

    c.clipboardOpens = false;
    EXPECT_EQ(e.GetPasteFormat(), "");
    c.clipboardOpens = true;
    c.clipboard.clear();
    c.clipboard.emplace_back(std::string(kClipShape), WBClipData{"", {}, Hex("0B000000 04000000 01000000")});
    const std::size_t before = page.Count();
    e.PasteShape();
    EXPECT_EQ(page.Count(), before) << "a record of no known kind adds nothing";
}

TEST_F(PageOps, BoardFiles)
{
    const std::vector<std::uint8_t> empty = e.SaveBoardBytes();
    EXPECT_EQ(empty, Hex("5754423132303001000000 00000000")) << "\"WTB1200\", one page, no records";
    const std::wstring path = FSPath2WCS(tmp.File("b.wtb"));
    ASSERT_TRUE(e.SaveBoardFile(path));
    struct stat st;
    ASSERT_EQ(::stat(WCS2FSPath(path).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 15);

    Figure(kShapeRect, {1, 1, 5, 5});
    e.PageCommand(1, 2);
    Figure(kShapeEllipse, {2, 2, 9, 9});
    const std::vector<std::uint8_t> two = e.SaveBoardBytes();

    std::vector<std::uint8_t> bad = two;
    bad[6] = '1';
    EXPECT_FALSE(e.LoadBoardBlob(bad.data(), bad.size()));
    // Ten bytes end inside the header, one short of the 7 for the magic and 4 for the page count.
    EXPECT_FALSE(e.LoadBoardBlob(two.data(), 10));
    EXPECT_EQ(e.SaveBoardBytes(), two) << "a bad magic or header leaves the board";

    const std::vector<std::uint8_t> none = Hex("5754423132303000000000");
    ASSERT_TRUE(e.LoadBoardBlob(none.data(), none.size()));
    EXPECT_EQ(e.PageCount(), 1) << "a board keeps a page";
    EXPECT_EQ(e.SaveBoardBytes(), empty);

    // Cut inside the second page's record: the load ends there.
    ASSERT_TRUE(e.LoadBoardBlob(two.data(), two.size() - 3));
    EXPECT_EQ(e.PageCount(), 2);
    EXPECT_EQ(e.PageAt(0)->Count(), 1u);
    EXPECT_EQ(e.PageAt(1)->Count(), 0u);
    EXPECT_EQ(e.CurrentIndex(), 0);
    EXPECT_EQ(c.currentNumber, 1);

    // The temporary stream closes at the end of the statement, so the file is complete when it is
    // loaded.
    std::ofstream(WCS2FSPath(path), std::ios::binary).write(reinterpret_cast<const char*>(two.data()), two.size());
    ASSERT_TRUE(e.LoadBoardFile(path));
    EXPECT_EQ(e.SaveBoardBytes(), two);
    EXPECT_FALSE(e.LoadBoardFile(FSPath2WCS(tmp.File("missing.wtb"))));
}

TEST_F(PageOps, ADocumentPageSavedAndLoadedGetsANewNumberedPicture)
{
    const std::string png = tmp.File("pic.png");
    {
        CWBBitmap bmp(4, 3);
        std::vector<std::uint8_t> image = BitmapToDib(bmp);
        std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    }
    e.AddDocumentPageShape(page, 4, 3, 9, L"pic.bmp", FSPath2WCS(png));
    const std::vector<std::uint8_t> file = e.SaveBoardBytes();
    ASSERT_TRUE(e.LoadBoardBlob(file.data(), file.size()));
    // Fetched again through the engine, because the load built the board anew.
    CDocImageObj* d = e.CurrentPage()->FindDocumentPage();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->localPath, e.ReceivedFolder() + L"pic.bmp_001.png");
    EXPECT_TRUE(d->player.IsLoaded()) << "shown once its page is current";
    // The picture now lies under another path and the bytes are still equal, so the local path is
    // not part of the saved board.
    EXPECT_EQ(e.SaveBoardBytes(), file);
}

TEST(RectTracker, HandlesHitsAndDrags)
{
    // With resizeOutside the 8-pixel handles lie outside the frame: the top left one covers 92 to
    // 100 both ways.
    CRectTracker t({100, 100, 200, 150}, CRectTracker::dottedLine | CRectTracker::resizeOutside);
    EXPECT_EQ(t.HandleRect(CRectTracker::hitTopLeft), (WBRect{92, 92, 100, 100}));
    EXPECT_EQ(t.HandleRect(CRectTracker::hitBottomRight), (WBRect{200, 150, 208, 158}));
    EXPECT_EQ(t.HitTest({95, 95}), CRectTracker::hitTopLeft);
    EXPECT_EQ(t.HitTest({150, 96}), CRectTracker::hitTop);
    EXPECT_EQ(t.HitTest({150, 120}), CRectTracker::hitMiddle);
    EXPECT_EQ(t.HitTest({300, 300}), CRectTracker::hitNothing);
    ASSERT_TRUE(t.Press({95, 95}));
    // The press at (95,95) was 5 short of the corner both ways, and that distance is kept: the
    // mouse at (250,200) puts the corner at (255,205). Release then sorts the crossed edges.
    EXPECT_EQ(t.Drag({250, 200}), (WBRect{255, 205, 200, 150})) << "edges cross while dragging";
    WBRect out;
    EXPECT_TRUE(t.Release({250, 200}, out));
    EXPECT_EQ(out, (WBRect{200, 150, 255, 205}));
    // Without a resize style there are no handles: a point just outside the frame hits nothing,
    // and only a press inside starts a drag.
    CRectTracker moveOnly({0, 0, 10, 10}, CRectTracker::dottedLine);
    EXPECT_EQ(moveOnly.HitTest({-4, -4}), CRectTracker::hitNothing);
    EXPECT_FALSE(moveOnly.Press({20, 20}));
    ASSERT_TRUE(moveOnly.Press({5, 5}));
    EXPECT_FALSE(moveOnly.Release({5, 5}, out)) << "no change";
}
}  // namespace
