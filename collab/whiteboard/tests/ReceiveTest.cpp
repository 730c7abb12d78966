// Received command blocks against the board they leave and the blocks the
// board sends back, one row per case.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <functional>

#include "ShapeObj.h"
#include "WBBytes.h"
#include "WBPacking.h"
#include "WBTestSupport.h"
#include "base/TextConv.h"

namespace {
using Blocks = std::vector<std::vector<std::uint8_t>>;

// Builds the 8-byte record head (kind, then body size) and the body it announces: id, colour and
// width at 4 bytes each plus a rectangle of 16 make 28. Callers of CreateFromRecord pass data() +
// 8 with 28 to skip the head, so a change of layout has to reach them too.
std::vector<std::uint8_t> LineRecord(std::uint32_t id, WBRect r = {1, 2, 30, 40}, std::uint32_t kind = 3)
{
    CBlock b;
    b.U32(kind).U32(28).U32(id).U32(0xFF).U32(2).I32(r.left).I32(r.top).I32(r.right).I32(r.bottom);
    return b.bytes;
}

// Lets the shape serialize itself, so the size depends on the text; callers step over the same
// 8-byte head and pass size() - 8. The rectangle and font are left at their defaults, which the
// rows for 9 and 11 rely on to see whether the text was measured again.
std::vector<std::uint8_t> TextRecord(std::uint32_t id)
{
    CTextObj t;
    t.kind = kShapeText;
    t.id = id;
    t.text = L"hello";
    std::vector<std::uint8_t> rec;
    t.Serialize(rec);
    return rec;
}

// The body is built first because its size goes into the head. Both strings carry a length that
// counts the closing zero, so "talk.ppt" is written as 9, eight characters and a 0. The content is
// preceded by two sizes, plain and then packed.
std::vector<std::uint8_t> DocRecord(std::uint32_t id, std::uint32_t docId, const std::string& name,
                                    const std::string& ext, const std::string& content, WBRect r = {0, 0, 800, 600})
{
    std::vector<std::uint8_t> packed;
    PackBytes(reinterpret_cast<const std::uint8_t*>(content.data()), content.size(), packed);
    CBlock body;
    body.U32(id).I32(r.left).I32(r.top).I32(r.right).I32(r.bottom).U32(docId);
    body.U32(static_cast<std::uint32_t>(name.size() + 1)).Bytes({name.begin(), name.end()}).U8(0);
    body.U32(static_cast<std::uint32_t>(ext.size() + 1)).Bytes({ext.begin(), ext.end()}).U8(0);
    body.U32(static_cast<std::uint32_t>(content.size())).U32(static_cast<std::uint32_t>(packed.size())).Bytes(packed);
    CBlock rec;
    rec.U32(10).U32(static_cast<std::uint32_t>(body.bytes.size())).Bytes(body.bytes);
    return rec.bytes;
}

// Wraps a record in command 3. The id in the block head is read from the record itself, past kind
// and size, so the two can't disagree; the record needs at least 12 bytes for that. The page is a
// zero-based index.
std::vector<std::uint8_t> Object(std::uint32_t page, const std::vector<std::uint8_t>& record)
{
    CWBReader r(record.data(), record.size());
    r.U32();
    r.U32();
    return CBlock::Head(3, r.U32(), page).Bytes(record).bytes;
}

// Sorted because readdir promises no order. Names starting with a dot are left out, which covers
// "." and ".."; subfolders are listed like files. A folder that can't be opened gives an empty
// list, so an empty result doesn't prove that the folder exists.
std::vector<std::string> FilesIn(const std::wstring& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(WCS2FSPath(folder).c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The order of the members matters: folder is made from tmp and board from folder, and destruction
// runs the other way, so the board goes before the temporary directory object.
class Receive : public ::testing::Test {
public:
    CTempDir tmp;
    std::wstring folder = FSPath2WCS(tmp.File("kVTemp/"));
    std::unique_ptr<CBoard> board = std::make_unique<CBoard>(folder, 50);
    CWBImpl& E() { return board->engine; }
    CFakeCanvas& C() { return board->canvas; }

    // Feed only queues the block; Pump runs the drain that applies it. Tests that need several
    // blocks in one drain call the two separately.
    void Apply(const std::vector<std::uint8_t>& block)
    {
        board->Feed(block);
        board->Pump();
    }
    // The index is zero-based and the page has to exist, as the result of PageAt is dereferenced
    // unchecked.
    CShapePage& Page(int i) { return *E().PageAt(i); }
    // Does nothing to the pages if there are enough already. The total must be one the engine can
    // reach, since the loop ends only when PageCount gets there. Blocks sent on the way are
    // dropped so they don't count as replies.
    void AddPages(int total)
    {
        while (E().PageCount() < total)
            E().PageCommand(1, E().PageCount() + 1);
        C().sent.clear();
    }
};

// setup and check may be null and are then skipped, but blocks is called for each row and must be
// set. An empty sent list is a check as well: the board has to stay silent.
struct Row {
    const char* what;
    std::function<void(Receive&)> setup;
    std::function<std::vector<std::vector<std::uint8_t>>()> blocks;
    std::function<void(Receive&)> check;
    std::vector<std::string> sent;  // hex of every block sent back, in order
};

// Runs each row on a board of its own: setup, then the blocks one drain at a time, then check,
// then the comparison of what was sent. As that comparison comes last, replies to blocks applied
// inside a check count too.
TEST_F(Receive, Table)
{
    const Row rows[] = {
        {"1 asks back with 2",
         nullptr,
         [] { return Blocks{CBlock::Head(1, 5, 0).bytes}; },
         nullptr,
         {"02000000 05000000 00000000"}},
        {"2 answers with the record of the shape asked for",
         [](Receive& t) { t.Page(0).CreateFromRecord(3, LineRecord(0x44).data() + 8, 28, true); },
         [] {
             // Only the first request is answered: 0x45 is no shape on the page, and page 3
             // doesn't exist. The one reply is a 12-byte head followed by the 36-byte record,
             // unchanged from what LineRecord built.
             return Blocks{CBlock::Head(2, 0x44, 0).bytes, CBlock::Head(2, 0x45, 0).bytes,
                           CBlock::Head(2, 0x44, 3).bytes};
         },
         nullptr,
         {"03000000 44000000 00000000 03000000 1C000000 44000000 FF000000 02000000 01000000 02000000 1E000000 "
          "28000000"}},
        {"3 twice adds the shape once",
         nullptr,
         [] {
             return Blocks{Object(0, LineRecord(7)), Object(0, LineRecord(7))};
         },
         [](Receive& t) { EXPECT_EQ(t.Page(0).Count(), 1u); },
         {}},
        {"3 for page 4 on 2 pages appends three pages, each with a node",
         [](Receive& t) { t.AddPages(2); },
         [] { return Blocks{Object(4, LineRecord(9))}; },
         [](Receive& t) {
             // Index 4 needs five pages, so two existing ones grow by three.
             EXPECT_EQ(t.E().PageCount(), 5);
             EXPECT_EQ(t.Page(4).Count(), 1u);
             const auto& root = t.E().Tree().Top()[t.E().Tree().FindBoardRoot()];
             // An assertion, because children[4] is read next. It leaves only this lambda on
             // failure; the loop still goes on to compare the sent blocks.
             ASSERT_EQ(root.children.size(), 5u);
             // Labels count from 1, so the page at index 4 is number 5.
             EXPECT_EQ(root.children[4].text, L"第5页");
             EXPECT_EQ(t.C().pageCount, 5);
             EXPECT_EQ(t.C().currentNumber, 2) << "the bar still shows the page on screen";
         },
         {}},
        {"3 with a document page on a new page makes it current with a document node",
         nullptr,
         [] { return Blocks{Object(1, DocRecord(0x70, 0xD0C, "talk.ppt", "emf", "EMFBYTES"))}; },
         [](Receive& t) {
             // Unlike a line arriving for a new page, a document page moves the view: index 1
             // becomes current.
             EXPECT_EQ(t.E().CurrentIndex(), 1);
             const int doc = t.E().Tree().FindTopItem(0xD0C);
             ASSERT_GE(doc, 0);
             EXPECT_EQ(t.E().Tree().Top()[doc].text, L"talk.ppt");
             // The tree holds page numbers, not indexes, so the page at index 1 is listed as 2.
             EXPECT_EQ(t.E().Tree().GetDocumentPages(0xD0C), std::vector<std::uint32_t>{2});
             EXPECT_EQ(t.C().currentNumber, 2);
         },
         {}},
        {"3 whose record is longer than its block is dropped",
         nullptr,
         [] {
             // With the last byte gone the record still announces 28 bytes, but only 27 follow its
             // head.
             auto b = Object(0, LineRecord(7));
             b.pop_back();
             return Blocks{b};
         },
         [](Receive& t) { EXPECT_EQ(t.Page(0).Count(), 0u); },
         {}},
        {"3 of an unknown kind adds nothing",
         nullptr,
         [] { return Blocks{CBlock::Head(3, 1, 0).U32(11).U32(4).U32(1).bytes}; },
         [](Receive& t) { EXPECT_EQ(t.Page(0).Count(), 0u); },
         {}},
        {"4 deletes the listed shapes, ignores missing ids and a trailing part id",
         [](Receive& t) {
             for (std::uint32_t id : {1u, 2u, 3u})
                 t.Page(0).CreateFromRecord(3, LineRecord(id).data() + 8, 28, true);
         },
         [] { return Blocks{CBlock::Head(4, 0, 0).U32(1).U32(99).U32(3).U8(2).bytes}; },
         [](Receive& t) {
             EXPECT_EQ(t.Page(0).Count(), 1u);
             // The stray last byte has the value 2 on purpose of the case: taken for an id, it
             // would delete this shape. That 3 is gone shows that the missing 99 doesn't end the
             // list.
             EXPECT_NE(t.Page(0).Find(2), nullptr);
         },
         {}},
        {"5 of exactly 12 bytes clears all but document pages",
         [](Receive& t) {
             t.Page(0).CreateFromRecord(3, LineRecord(1).data() + 8, 28, true);
             t.E().AddDocumentPageShape(t.Page(0), 100, 100, 5, L"a.png", L"/nonexistent/a.png");
             t.C().sent.clear();
         },
         [] { return Blocks{CBlock::Head(5, 0, 0).bytes}; },
         [](Receive& t) {
             ASSERT_EQ(t.Page(0).Count(), 1u);
             EXPECT_EQ(t.Page(0).Shapes().begin()->second->kind, kShapeDocPage);
         },
         {}},
        {"6 sets the rectangle; a payload under 16 bytes is ignored",
         [](Receive& t) { t.Page(0).CreateFromRecord(3, LineRecord(1).data() + 8, 28, true); },
         [] {
             // The short block comes second, so a partial write of its nines would show in the
             // rectangle left by the first.
             return Blocks{CBlock::Head(6, 1, 0).I32(5).I32(6).I32(7).I32(8).bytes,
                           CBlock::Head(6, 1, 0).I32(9).I32(9).I32(9).bytes};
         },
         [](Receive& t) {
             EXPECT_EQ(t.Page(0).Find(1)->rect, (WBRect{5, 6, 7, 8}));
         },
         {}},
        {"7 moves the listed shapes, a document page too",
         [](Receive& t) {
             t.Page(0).CreateFromRecord(3, LineRecord(1).data() + 8, 28, true);
             auto* d = t.Page(0).AddDocumentPage({0, 0, 100, 100}, 5, L"a.png", L"");
             d->id = d->id;  // keep
             t.C().sent.clear();
         },
         [] { return Blocks{}; },
         [](Receive& t) {
             // The document page gets its id during setup, where the blocks lambda can't see it,
             // so the block is built and applied here instead.
             const std::uint32_t docId = t.Page(0).FindDocumentPage()->id;
             t.Apply(CBlock::Head(7, 0, 0).I32(10).I32(-5).U32(1).U32(docId).bytes);
             // The offset (10, -5) is added to both corners: {1, 2, 30, 40} becomes {11, -3, 40,
             // 35}, keeping the size.
             EXPECT_EQ(t.Page(0).Find(1)->rect, (WBRect{11, -3, 40, 35}));
             EXPECT_EQ(t.Page(0).Find(docId)->rect, (WBRect{10, -5, 110, 95}));
         },
         {}},
        {"9 with 92 to 95 bytes changes nothing; 96 sets the font",
         [](Receive& t) { t.Page(0).CreateFromRecord(8, TextRecord(1).data() + 8, TextRecord(1).size() - 8, true); },
         [] {
             std::vector<std::vector<std::uint8_t>> blocks;
             WBLogFont f;
             f.height = -40;
             f.weight = 700;
             CWBWriter w;
             w.Font(f);
             // The font is followed by zero to three bytes, which never make a whole 4-byte id.
             // The filler is 1, the id of the text shape, so a partial id that was accepted would
             // change the font.
             for (int extra = 0; extra < 4; ++extra) {
                 auto b = CBlock::Head(9, 0, 0).Bytes(w.Data());
                 for (int i = 0; i < extra; ++i)
                     b.U8(1);
                 blocks.push_back(b.bytes);
             }
             return blocks;
         },
         [](Receive& t) {
             // This reference is taken before the second block and read after it, which requires
             // command 9 to change the shape in place and not replace it.
             auto& text = static_cast<CTextObj&>(*t.Page(0).Find(1));
             EXPECT_EQ(text.font.height, -13);
             EXPECT_EQ(text.rect, WBRect{}) << "a record keeps its rectangle";
             WBLogFont f;
             f.height = -40;
             CWBWriter w;
             w.Font(f);
             t.Apply(CBlock::Head(9, 0, 0).Bytes(w.Data()).U32(1).bytes);
             EXPECT_EQ(text.font.height, -40);
             // The height -40 asks for characters 40 units tall, so one line measured from a top
             // of 0 reaches at least 40.
             EXPECT_GE(text.rect.bottom, 40) << "a new font measures the text anew";
         },
         {}},
        {"8 and 10 set colour and width of the listed shapes",
         [](Receive& t) { t.Page(0).CreateFromRecord(3, LineRecord(1).data() + 8, 28, true); },
         [] {
             // The value comes first and the ids follow. The last block carries the width 9 but no
             // ids, so the width has to stay 7.
             return Blocks{CBlock::Head(8, 0, 0).U32(0x00FF00).U32(1).bytes, CBlock::Head(10, 0, 0).I32(7).U32(1).bytes,
                           CBlock::Head(10, 0, 0).I32(9).bytes};
         },
         [](Receive& t) {
             EXPECT_EQ(t.Page(0).Find(1)->color, 0x00FF00u);
             EXPECT_EQ(t.Page(0).Find(1)->penWidth, 7);
         },
         {}},
        {"11 replaces a text",
         [](Receive& t) { t.Page(0).CreateFromRecord(8, TextRecord(1).data() + 8, TextRecord(1).size() - 8, true); },
         [] { return Blocks{CBlock::Head(11, 1, 0).U8('o').U8('k').bytes}; },
         [](Receive& t) {
             // The new text is the rest of the block, with neither a length nor a closing zero.
             const auto& text = static_cast<CTextObj&>(*t.Page(0).Find(1));
             EXPECT_EQ(text.text, L"ok");
             EXPECT_GT(text.rect.right, 0) << "a new text is measured anew";
         },
         {}},
        {"12 op 2 while hidden shows the pointer at the point",
         nullptr,
         [] { return Blocks{CBlock::Head(12, 0, 0).U8(2).I32(33).I32(44).bytes}; },
         [](Receive& t) {
             EXPECT_TRUE(t.E().PointerShown());
             EXPECT_EQ(t.E().Pointer(), (WBPoint{33, 44}));
         },
         {}},
        {"13 sets the scroll position",
         nullptr,
         [] { return Blocks{CBlock::Head(13, 0, 0).I32(1).I32(300).bytes}; },
         [](Receive& t) { EXPECT_EQ(t.C().scroll[1], 300); },
         {}},
        {"14 op 1 index 0 changes nothing but ends the text entry",
         nullptr,
         [] { return Blocks{CBlock::Head(14, 0, 0).U8(1).I32(0).bytes}; },
         [](Receive& t) {
             // Page 0 is there already, so nothing is appended, yet the command still commits and
             // hides the text entry once each.
             EXPECT_EQ(t.E().PageCount(), 1);
             EXPECT_EQ(t.C().commits, 1);
             EXPECT_EQ(t.C().hides, 1);
         },
         {}},
        {"14 op 1 index 3 appends pages and shows page 4",
         nullptr,
         [] { return Blocks{CBlock::Head(14, 0, 0).U8(1).I32(3).bytes}; },
         [](Receive& t) {
             EXPECT_EQ(t.E().PageCount(), 4);
             EXPECT_EQ(t.E().CurrentIndex(), 3);
             EXPECT_EQ(t.C().pageCount, 4);
             EXPECT_EQ(t.C().currentNumber, 4);
         },
         {}},
        {"14 op 2 goes to a page; out of range nothing",
         [](Receive& t) { t.AddPages(3); },
         [] {
             // The valid index goes first; 3 is just past the last of three pages and -1 is below
             // the first, and both must leave page 1 current.
             return Blocks{CBlock::Head(14, 0, 0).U8(2).I32(1).bytes, CBlock::Head(14, 0, 0).U8(2).I32(3).bytes,
                           CBlock::Head(14, 0, 0).U8(2).I32(-1).bytes};
         },
         [](Receive& t) {
             EXPECT_EQ(t.E().CurrentIndex(), 1);
             EXPECT_EQ(t.C().currentNumber, 2);
         },
         {}},
        {"16 that does not decode leaves the background",
         nullptr,
         [] { return Blocks{CBlock::Head(16, 0, 0).U32(70).U32(0xDEADBEEF).bytes}; },
         [](Receive& t) { EXPECT_FALSE(t.E().Background()); },
         {}},
        {"16 sets a background picture, 17 a colour without picture",
         nullptr,
         [] {
             // The payload is the plain size of the picture followed by its packed bytes, with no
             // packed size in between, unlike the content in a document record.
             std::vector<std::uint8_t> image = BitmapToDib(CWBBitmap(4, 4)), packed;
             PackBytes(image.data(), image.size(), packed);
             return Blocks{CBlock::Head(16, 0, 0).U32(static_cast<std::uint32_t>(image.size())).Bytes(packed).bytes};
         },
         [](Receive& t) {
             EXPECT_TRUE(t.E().Background());
             // Applied here and not with the row's blocks, because the picture has to be seen in
             // place before the colour removes it.
             t.Apply(CBlock::Head(17, 0, 0).U32(0x00FFFF).bytes);
             EXPECT_FALSE(t.E().Background());
             EXPECT_EQ(t.E().BackgroundColor(), 0x00FFFFu);
             EXPECT_EQ(t.E().PageBitmap().GetBitmap().PixelAt(5, 5), 0x00FFFFu);
         },
         {}},
        {"19 locks and unlocks",
         nullptr,
         [] { return Blocks{CBlock::Head(19, 0, 0).U8(1).bytes}; },
         [](Receive& t) {
             EXPECT_TRUE(t.E().Locked());
             EXPECT_TRUE(t.C().locked);
             t.Apply(CBlock::Head(19, 0, 0).U8(0).bytes);
             EXPECT_FALSE(t.C().locked);
         },
         {}},
        {"short blocks, store commands and unknown numbers change nothing",
         nullptr,
         [] {
             // These are 11 bytes, one short of the 12-byte head. Further down, 12 lacks its
             // point, 13 has one of its two numbers, and 3 has a kind but no size or body.
             return Blocks{std::vector<std::uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                           CBlock::Head(18, 0, 0).U32(1).bytes,
                           CBlock::Head(20, 1, 0).bytes,
                           CBlock::Head(21, 1, 0).bytes,
                           CBlock::Head(22, 1, 8192).U32(3).bytes,
                           CBlock::Head(77, 0, 0).bytes,
                           CBlock::Head(12, 0, 0).U8(2).bytes,
                           CBlock::Head(13, 0, 0).I32(1).bytes,
                           CBlock::Head(3, 0, 0).U32(3).bytes};
         },
         [](Receive& t) {
             EXPECT_EQ(t.E().PageCount(), 1);
             EXPECT_EQ(t.Page(0).Count(), 0u);
             EXPECT_FALSE(t.E().PointerShown());
         },
         {}},
        {"a page index beyond the limit is refused and counted",
         nullptr,
         [] {
             // The board allows 50 pages, so index 50 is the first one refused and 49 the last one
             // accepted. The accepted block comes last, which shows that a refusal doesn't stop
             // later blocks, and it grows the board to exactly 50.
             return Blocks{Object(50, LineRecord(1)), CBlock::Head(14, 0, 0).U8(1).I32(5000).bytes,
                           Object(49, LineRecord(2))};
         },
         [](Receive& t) {
             EXPECT_EQ(t.E().RefusedPages(), 2u);
             EXPECT_EQ(t.E().PageCount(), 50);
         },
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new board keeps rows independent, but the folder is shared. The new one is constructed
        // before the assignment destroys the old one, so two boards exist for a moment.
        board = std::make_unique<CBoard>(folder, 50);
        if (row.setup)
            row.setup(*this);
        // Drops what setup caused to be sent; otherwise it would be compared as replies to the
        // row's blocks.
        C().sent.clear();
        for (const auto& b : row.blocks())
            Apply(b);
        if (row.check)
            row.check(*this);
        std::vector<std::vector<std::uint8_t>> want;
        for (const std::string& h : row.sent)
            want.push_back(Hex(h));
        // Compares the whole list, so an extra, missing or reordered reply fails the row.
        EXPECT_EQ(C().sent, want);
    }
}

TEST_F(Receive, OneDrainAppliesEveryQueuedBlockAndPaintsOnce)
{
    // Starts the count after the board's creation, so only paints from the drain below are
    // counted.
    C().paints = 0;
    board->Feed(Object(0, LineRecord(1)));
    board->Feed(Object(0, LineRecord(2, {1, 2, 30, 40}, kShapeFilledRect)));
    // Names only shape 2, whose rectangle goes from {1, 2, 30, 40} to {2, 3, 31, 41}. Its left
    // edge leaves column 1, so the pixel at (1, 20) is white only if the move came before the
    // drawing.
    board->Feed(CBlock::Head(7, 0, 0).I32(1).I32(1).U32(2).bytes);
    EXPECT_EQ(board->loop.PendingCount(), 1u) << "one drain, never two pending";
    board->Pump();
    EXPECT_EQ(Page(0).Count(), 2u);
    EXPECT_EQ(C().paints, 1);
    EXPECT_EQ(E().PageBitmap().GetBitmap().PixelAt(16, 20), 0xFFu) << "rendered after the last block";
    EXPECT_EQ(E().PageBitmap().GetBitmap().PixelAt(1, 20), 0xFFFFFFu) << "moved before it was drawn";
}

TEST_F(Receive, ADrainReachingAReleasedEngineDoesNothing)
{
    // This loop is declared outside the inner block so that it outlives the engine; RunPending can
    // then be called once the engine is gone. Within the block, canvas comes before engine because
    // the engine refers to it and must be destroyed first.
    CHeadlessLoop loop;
    CScopedThreadLoop scope(&loop);
    {
        CFakeCanvas canvas;
        CWBImpl engine(canvas, WBEngineOptions{10, folder});
        engine.Create(100, 100);
        const auto b = Object(0, LineRecord(1));
        engine.OnWBData(b.data(), b.size());
        EXPECT_EQ(loop.PendingCount(), 1u);
    }
    // The queued drain is dropped with the engine (a sanitizer build sees
    // any touch of it).
    loop.RunPending();
    EXPECT_EQ(loop.PendingCount(), 0u);
}

// Saves a board of two pages with one line and feeds the bytes to a second board in another
// folder, first under command 3 and then under 15. Saving that board again must give the same
// bytes.
TEST_F(Receive, AWholeBoardIsLoadedFromMemory)
{
    AddPages(2);
    Page(1).CreateFromRecord(3, LineRecord(5).data() + 8, 28, true);
    const std::vector<std::uint8_t> file = E().SaveBoardBytes();
    CBoard other(FSPath2WCS(tmp.File("other/")));
    // A file left by an earlier run is removed first, so finding none at the end says something
    // about these loads.
    const std::string tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    ::unlink((tmpdir + "/avwbtemp.wtb").c_str());
    // With 8193 where a page index would stand, the payload is taken as a whole saved board and
    // not as a shape record.
    other.Feed(CBlock::Head(3, 0, 8193).Bytes(file).bytes);
    other.Pump();
    EXPECT_EQ(other.engine.PageCount(), 2);
    EXPECT_EQ(other.Streams(), file);
    other.Feed(CBlock::Head(15, 0, 8193).Bytes(file).bytes);
    other.Pump();
    // Equal bytes after a second load show that loading replaces the pages; adding to them would
    // make the result longer.
    EXPECT_EQ(other.Streams(), file);
    struct stat st;
    EXPECT_NE(::stat((tmpdir + "/avwbtemp.wtb").c_str(), &st), 0) << "no temporary file";
    EXPECT_TRUE(other.canvas.sent.empty());
}

// Each block has its own shape id but the same document id. The names carry parent folders with
// both kinds of slash, control characters, an extension that gets no file, and a repeat of the
// first name.
TEST_F(Receive, HostileDocumentNamesLandAsCleanFilesInTheBoardsOwnFolder)
{
    Apply(Object(0, DocRecord(1, 7, "../../etc/passwd", "png", "A")));
    Apply(Object(0, DocRecord(2, 7, "..\\..\\x.ppt", "EMF", "B")));
    // The literal is split before the b because a hex escape takes in all hex digits that follow;
    // written together, \x1fb would be a single escape.
    Apply(Object(0, DocRecord(3, 7,
                              std::string("a\x01\x1f"
                                          "b"),
                              "jpg", "C")));
    Apply(Object(0, DocRecord(4, 7, "run", "sh", "D")));
    Apply(Object(0, DocRecord(5, 7, "../../etc/passwd", "png", "E")));
    ASSERT_FALSE(E().ReceivedFolder().empty());
    // Only the part after the last slash or backslash is kept, each control character becomes an
    // underscore, and EMF is lowered to emf. The number rises only when a name repeats, so the
    // second passwd gets 002 while the others stay at 001.
    EXPECT_EQ(FilesIn(E().ReceivedFolder()),
              (std::vector<std::string>{"a__b_001.jpg", "passwd_001.png", "passwd_002.png", "x.ppt_001.emf"}));
    EXPECT_EQ(Page(0).Count(), 5u) << "a shape without a picture file stays";
    EXPECT_TRUE(static_cast<CDocImageObj*>(Page(0).Find(4))->localPath.empty());
    struct stat st;
    // The file name is appended directly, so ReceivedFolder has to end with a separator.
    ASSERT_EQ(::stat(WCS2FSPath(E().ReceivedFolder() + L"passwd_001.png").c_str(), &st), 0);
    // The mask removes the file type bits from st_mode, leaving the permissions: read and write
    // for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(WCS2FSPath(E().ReceivedFolder()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(tmp.File("kVTemp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Nothing outside the board's folder.
    EXPECT_EQ(FilesIn(folder).size(), 1u);
    // Kept until the end because clearing the board also removes the received files that the
    // checks above look at.
    E().ClearBoard();
    EXPECT_TRUE(FilesIn(E().ReceivedFolder()).empty());
}
}  // namespace
