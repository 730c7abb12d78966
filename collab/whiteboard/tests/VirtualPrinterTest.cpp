// Documents through the virtual printer without a scheduler: a block in
// memory, a fake queue, a starter that records, a dialog that records and
// the test clock; then the finished conversion's page files loaded into the
// board.
#include <gtest/gtest.h>
#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "EmfWriter.h"
#include "ShapeObj.h"
#include "WBTestSupport.h"
#include "base/TestClock.h"
#include "base/TextConv.h"
#include "whiteboard/EmfFile.h"
#include "whiteboard/VirtualPrinter.h"

using namespace kvprint;

namespace {

class CMemoryBlock : public IProgressBlock {
public:
    bool IsOpen() const override { return open; }
    bool Read(ProgressWord w, std::int32_t& v) override
    {
        if (!open || failing)
            return false;
        v = words[w];
        return true;
    }
    bool Write(ProgressWord w, std::int32_t v) override
    {
        if (!open || failing)
            return false;
        words[w] = v;
        writes.emplace_back(w, v);
        return true;
    }
    // What the converter of another process writes: not recorded.
    void Set(std::int32_t first, std::int32_t total, std::int32_t current, std::int32_t state)
    {
        words[0] = first;
        words[1] = total;
        words[2] = current;
        words[3] = state;
    }
    bool open = true;
    bool failing = false;
    std::int32_t words[4] = {0, 0, 0, 0};
    std::vector<std::pair<int, std::int32_t>> writes;
};

class CFakeQueue : public IPrintQueue {
public:
    bool Exists() override { return exists; }
    int GetQuality() override { return quality; }
    bool SetQuality(int q) override
    {
        sets.push_back(q);
        quality = q;
        return true;
    }
    bool exists = true;
    int quality = 100;
    std::vector<int> sets;
};

class CRecordingStarter : public IProgramStarter {
public:
    bool Start(const std::wstring& program, const std::vector<std::wstring>& args) override
    {
        calls.emplace_back(program, args);
        return starts;
    }
    bool starts = true;
    std::vector<std::pair<std::wstring, std::vector<std::wstring>>> calls;
};

class CFakeView : public IPrintStateView {
public:
    void Show() override
    {
        shown = true;
        ++shows;
    }
    void Hide() override { shown = false; }
    void SetText(const std::wstring& t) override { texts.push_back(t); }
    void SetProgress(int c, int t) override { progress.emplace_back(c, t); }
    bool shown = false;
    int shows = 0;
    std::vector<std::wstring> texts;
    std::vector<std::pair<int, int>> progress;
};

class VirtualPrinter : public ::testing::Test {
protected:
    VirtualPrinter()
        : pageFolder(tmp.File("kVTemp") + "/"),
          board(FSPath2WCS(pageFolder)),
          printer(board.loop, block, queue, starter, view,
                  VirtualPrinterOptions{L"/opt/kv/", 120000, FSPath2WCS(pageFolder)})
    {
        board.engine.SetVirtualPrinter(&printer);
    }
    ~VirtualPrinter() override { board.engine.SetVirtualPrinter(nullptr); }

    // Moves the test clock in steps of the poll period, pumping the loop.
    void Run(std::uint32_t ms)
    {
        for (std::uint32_t t = 0; t < ms; t += 40) {
            clock.Advance(40);
            board.Pump();
        }
        board.Pump();
    }
    bool Print(const std::wstring& path = L"/docs/report.pdf")
    {
        return board.engine.OpenDocument(path, L"pdf", path.substr(path.find_last_of(L'/') + 1));
    }
    // A page file of the converter: w x h pixels of one colour at 100 dpi.
    void WritePage(int number, int w, int h, std::uint32_t rgb = 0x336699)
    {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, rgb);
        char name[32];
        std::snprintf(name, sizeof name, "temp_%03d.emf", number);
        ASSERT_TRUE(WriteFileBytes(pageFolder + name,
                                   BuildPageEmf(reinterpret_cast<const std::uint8_t*>(px.data()), w, h, w * 4, 100)));
    }

    CTestClock clock;
    CTempDir tmp;
    std::string pageFolder;
    CMemoryBlock block;
    CFakeQueue queue;
    CRecordingStarter starter;
    CFakeView view;
    CBoard board;
    CVirtualPrinter printer;
    std::vector<std::tuple<int, int, std::wstring>> done;
};

TEST_F(VirtualPrinter, RefusedWhileAnotherJobShowsLifeOrThisProcessConverts)
{
    // Another client's job: the block changes while it is watched, so this
    // one is refused and the block stays as that job wrote it.
    block.Set(0, 3, 1, kPageWritten);
    EXPECT_TRUE(Print());
    Run(1000);
    block.Set(0, 3, 2, kPageWritten);
    Run(1040);
    ASSERT_EQ(board.canvas.messages.size(), 1u);
    EXPECT_EQ(board.canvas.messages[0], L"正在转换另一个文档，请稍后再试");
    EXPECT_TRUE(starter.calls.empty());
    EXPECT_TRUE(block.writes.empty());
    EXPECT_FALSE(view.shown);
    EXPECT_FALSE(printer.Converting());

    block.Set(0, 0, 0, kIdle);
    EXPECT_TRUE(Print());
    EXPECT_FALSE(Print(L"/docs/second.docx"));
    EXPECT_EQ(board.canvas.messages.back(), L"正在转换另一个文档，请稍后再试");

    // A second board of this process is refused too, though the block is
    // still idle during the first one's wait.
    CFakeView otherView;
    CVirtualPrinter other(board.loop, block, queue, starter, otherView, {});
    EXPECT_FALSE(other.PrintDocument(L"/docs/third.pdf"));
    printer.Stop();
    EXPECT_TRUE(other.PrintDocument(L"/docs/third.pdf"));
    other.Stop();

    // No block: nothing is read or written, the failure is shown.
    block.open = false;
    board.canvas.messages.clear();
    EXPECT_FALSE(Print(L"/docs/plan.xlsx"));
    EXPECT_EQ(board.canvas.messages, std::vector<std::wstring>{L"文档转换失败：plan.xlsx"});
}

TEST_F(VirtualPrinter, ABlockLeftByAGoneJobIsTakenOver)
{
    // Done and failed blocks are dead at once; a converting one once it has
    // stood still for ten seconds.
    struct Case {
        ProgressState left;
        std::uint32_t takenAfterMs;
    };
    for (const Case& c : {Case{kDone, 2000}, Case{kFailed, 2000}, Case{kStarted, 10000}, Case{kPageWritten, 10000},
                          Case{kConverting, 10000}}) {
        SCOPED_TRACE(c.left);
        starter.calls.clear();
        board.canvas.messages.clear();
        block.Set(4, 6, 2, c.left);
        WritePage(5, 10, 10);  // that job's page, which no board took
        ASSERT_TRUE(Print());
        Run(c.takenAfterMs - 80);
        EXPECT_TRUE(starter.calls.empty());
        Run(600);
        ASSERT_EQ(starter.calls.size(), 1u);
        EXPECT_TRUE(board.canvas.messages.empty());
        EXPECT_EQ(block.words[kState], kIdle);
        EXPECT_EQ(block.words[kTotalPages], 0);
        EXPECT_NE(::access((pageFolder + "temp_005.emf").c_str(), F_OK), 0);
        // The new job runs as any other.
        block.Set(4, 1, 1, kPageWritten);
        Run(80);
        EXPECT_TRUE(printer.Converting());
        printer.Stop();
        EXPECT_EQ(block.words[kState], kIdle);
    }

    // The job that left it gives up while this one waits: the block is free.
    starter.calls.clear();
    block.Set(4, 6, 2, kConverting);
    ASSERT_TRUE(Print());
    Run(1000);
    block.Set(4, 6, 2, kIdle);
    Run(1040);
    EXPECT_EQ(starter.calls.size(), 1u);
    EXPECT_TRUE(board.canvas.messages.empty());
    printer.Stop();
}

TEST_F(VirtualPrinter, ASlowConversionThatShowsLifeCompletesAndADeadOneFreesTheBlock)
{
    // The office suite takes five minutes; the printing program's heartbeat
    // counts every half second meanwhile.
    ASSERT_TRUE(Print(L"/docs/big.docx"));
    Run(2000);
    for (std::int32_t beat = 1; beat <= 600; ++beat) {
        block.Set(0, 0, beat, kConverting);
        Run(500);
    }
    EXPECT_TRUE(board.canvas.messages.empty());
    EXPECT_TRUE(printer.Converting());
    WritePage(1, 20, 10);
    block.Set(0, 1, 1, kDone);
    Run(80);
    EXPECT_TRUE(board.canvas.messages.empty());
    EXPECT_EQ(board.engine.PageCount(), 2);
    EXPECT_EQ(block.words[kState], kIdle);

    // The next one dies after its first beat: the stall limit counts from
    // that beat, the block goes idle, and the document after it converts.
    ASSERT_TRUE(Print(L"/docs/dies.docx"));
    Run(2000);
    block.Set(0, 0, 1, kConverting);
    Run(119000);
    EXPECT_TRUE(board.canvas.messages.empty());
    Run(1040);
    EXPECT_EQ(board.canvas.messages, std::vector<std::wstring>{L"文档转换失败：dies.docx"});
    EXPECT_EQ(block.words[kState], kIdle);
    EXPECT_FALSE(printer.Converting());
    starter.calls.clear();
    ASSERT_TRUE(Print(L"/docs/next.pdf"));
    Run(2040);
    EXPECT_EQ(starter.calls.size(), 1u);
    printer.Stop();
}

TEST_F(VirtualPrinter, LeftoverPagesGoAtAnIdleStartAndAfterAJobThatEndsWithoutPages)
{
    const std::string outside = tmp.File("outside.emf");
    std::ofstream(outside) << "x";
    const auto place = [&] {
        WritePage(1, 10, 10);
        WritePage(1234, 10, 10);
        std::ofstream(pageFolder + "notes.txt") << "mine";
        std::ofstream(pageFolder + "temp_01.emf") << "too short a number";
        std::ofstream(pageFolder + "temp_002.emf.bak") << "kept";
        ::symlink(outside.c_str(), (pageFolder + "temp_003.emf").c_str());
    };
    const auto leftovers = [&] {
        std::vector<std::string> left;
        for (const char* n : {"temp_001.emf", "temp_1234.emf"})
            if (::access((pageFolder + n).c_str(), F_OK) == 0)
                left.push_back(n);
        return left;
    };
    const auto othersKept = [&] {
        struct stat st {};
        for (const char* n : {"notes.txt", "temp_01.emf", "temp_002.emf.bak"})
            EXPECT_EQ(::access((pageFolder + n).c_str(), F_OK), 0) << n;
        EXPECT_EQ(::lstat((pageFolder + "temp_003.emf").c_str(), &st), 0);
        EXPECT_EQ(::access(outside.c_str(), F_OK), 0);
    };
    // An open board's pages live in its own folder and stay.
    const std::wstring boardFolder = board.engine.ReceivedFolder();
    ASSERT_FALSE(boardFolder.empty());
    ASSERT_EQ(boardFolder.rfind(FSPath2WCS(pageFolder), 0), 0u);
    std::ofstream(WCS2FSPath(boardFolder) + "temp_009.emf") << "the board's";

    place();
    CFakeView otherView;
    {
        // Another job runs: nothing goes at the start.
        block.Set(0, 2, 1, kPageWritten);
        CVirtualPrinter busy(board.loop, block, queue, starter, otherView,
                             VirtualPrinterOptions{L"/opt/kv/", 120000, FSPath2WCS(pageFolder)});
        EXPECT_EQ(leftovers().size(), 2u);
        block.Set(0, 0, 0, kIdle);
        CVirtualPrinter idle(board.loop, block, queue, starter, otherView,
                             VirtualPrinterOptions{L"/opt/kv/", 120000, FSPath2WCS(pageFolder)});
        EXPECT_TRUE(leftovers().empty());
        othersKept();
    }

    // Cancelled, refused (state 4, no queue) and timed out.
    enum End { Cancelled, StateFour, NoQueue, TimedOut };
    for (End end : {Cancelled, StateFour, NoQueue, TimedOut}) {
        SCOPED_TRACE(end);
        block.Set(0, 0, 0, kIdle);
        queue.exists = end != NoQueue;
        place();
        ASSERT_TRUE(Print());
        Run(2000);
        if (end != NoQueue)
            block.Set(0, 2, 1, kPageWritten);
        if (end == Cancelled)
            printer.Stop();
        if (end == StateFour)
            block.Set(0, 2, 1, kFailed);
        Run(end == TimedOut ? 120040 : 40);
        EXPECT_FALSE(printer.Converting());
        EXPECT_TRUE(leftovers().empty());
        othersKept();
    }
    EXPECT_EQ(::access((WCS2FSPath(boardFolder) + "temp_009.emf").c_str(), F_OK), 0);

    // A finished job's pages are the board's, not leftovers.
    queue.exists = true;
    ASSERT_TRUE(Print());
    Run(2000);
    WritePage(1, 10, 10);
    block.Set(0, 1, 1, kDone);
    Run(80);
    EXPECT_EQ(board.engine.PageCount(), 2);
}

TEST_F(VirtualPrinter, TwoSecondsLaterTheQualityAndDispcheckWithThePathAsOneArgument)
{
    struct Case {
        int quality;
        std::vector<int> sets;
    };
    for (const Case& c : {Case{100, {}}, Case{150, {100}}, Case{0, {100}}}) {
        SCOPED_TRACE(c.quality);
        queue.quality = c.quality;
        queue.sets.clear();
        starter.calls.clear();
        view.texts.clear();
        const std::wstring path = L"/home/u/my docs/年度 report; rm -rf.pdf";
        ASSERT_TRUE(Print(path));
        EXPECT_TRUE(view.shown);
        EXPECT_EQ(view.texts.front(), L"请您稍等，正在打印文档：\n" + path);
        Run(1960);
        EXPECT_TRUE(starter.calls.empty());
        Run(40);
        ASSERT_EQ(starter.calls.size(), 1u);
        EXPECT_EQ(starter.calls[0].first, L"/opt/kv/Dispcheck");
        EXPECT_EQ(starter.calls[0].second, std::vector<std::wstring>{path});
        EXPECT_EQ(queue.sets, c.sets);
        printer.Stop();
    }
}

TEST_F(VirtualPrinter, PagesShowOnceEachThenTheFinishedJobPostsWhatItReadAndThenGoesIdle)
{
    ASSERT_TRUE(Print());
    Run(2000);
    block.Set(7, 5, 0, kStarted);
    Run(80);
    EXPECT_TRUE(view.progress.empty());  // page 0: nothing new yet
    block.Set(7, 5, 1, kPageWritten);
    Run(200);
    block.Set(7, 5, 2, kPageWritten);
    Run(200);
    EXPECT_EQ(view.progress, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}}));
    EXPECT_EQ(view.texts.back(), L"共有 5 页, 正在转换第 2 页 完成百分比： 40.00%");

    // The finished conversion reads first index and total; the pages come
    // with the posted call, not inside the poll, and only once the board has
    // them does the block go idle. No page files exist: nothing loads.
    block.writes.clear();
    block.Set(7, 5, 5, kDone);
    board.engine.SetVirtualPrinter(nullptr);
    printer.SetHandlers(
        [&](int first, int total, const std::wstring& name) {
            EXPECT_EQ(block.words[kState], kDone);
            done.emplace_back(first, total, name);
        },
        {});
    clock.Advance(40);
    board.loop.RunDueTimers();
    EXPECT_TRUE(done.empty());
    EXPECT_TRUE(block.writes.empty());
    EXPECT_FALSE(view.shown);
    board.Pump();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], std::make_tuple(7, 5, std::wstring(L"report.pdf")));
    EXPECT_EQ(block.writes, (std::vector<std::pair<int, std::int32_t>>{{kState, 0}}));
    EXPECT_FALSE(printer.Converting());
    board.engine.SetVirtualPrinter(&printer);
}

TEST_F(VirtualPrinter, FailuresEndTheJobWithTheMessage)
{
    enum Cause { StateFour, NoQueue, NoDispcheck, StandsStill };
    for (Cause cause : {StateFour, NoQueue, NoDispcheck, StandsStill}) {
        SCOPED_TRACE(cause);
        board.canvas.messages.clear();
        block.Set(0, 0, 0, kIdle);
        queue.exists = cause != NoQueue;
        starter.starts = cause != NoDispcheck;
        ASSERT_TRUE(Print(L"/docs/broken.docx"));
        Run(2000);
        if (cause == StateFour) {
            block.Set(0, 0, 0, kFailed);
            Run(40);
        }
        if (cause == StandsStill) {
            block.Set(0, 4, 1, kPageWritten);
            Run(119000);
            EXPECT_TRUE(board.canvas.messages.empty()) << "the block changed 119 s ago";
            Run(1040);
        }
        EXPECT_EQ(board.canvas.messages, std::vector<std::wstring>{L"文档转换失败：broken.docx"});
        EXPECT_FALSE(printer.Converting());
        EXPECT_FALSE(view.shown);
        EXPECT_EQ(block.words[kState], kIdle);
        EXPECT_EQ(board.engine.PageCount(), 1);
    }
}

TEST_F(VirtualPrinter, StopAndCloseLeaveAnotherBoardsJobAlone)
{
    block.Set(2, 6, 3, kPageWritten);
    printer.Stop();
    board.engine.Close();
    EXPECT_EQ(block.words[kState], kPageWritten);
    EXPECT_TRUE(block.writes.empty());
}

TEST(VirtualPrinterText, PercentOfTheTotal)
{
    EXPECT_EQ(CVirtualPrinter::ProgressText(2, 5), L"共有 5 页, 正在转换第 2 页 完成百分比： 40.00%");
    EXPECT_EQ(CVirtualPrinter::ProgressText(5, 5), L"共有 5 页, 正在转换第 5 页 完成百分比： 100.00%");
    EXPECT_EQ(CVirtualPrinter::ProgressText(1, 3), L"共有 3 页, 正在转换第 1 页 完成百分比： 33.33%");
}

TEST_F(VirtualPrinter, PrintedPagesMoveIntoTheBoardsFolderUnderOneDocument)
{
    board.engine.PageCommand(1, 2);  // two pages before: c0 = 2
    for (int n = 8; n <= 12; ++n)
        WritePage(n, 100 + n, 50 + n);
    WritePage(7, 10, 10);   // an earlier job's, not this one's
    WritePage(13, 10, 10);  // beyond the job
    board.canvas.sent.clear();

    board.engine.OnPrintFinished(7, 5, L"report.pdf");
    ASSERT_EQ(board.engine.PageCount(), 7);
    EXPECT_EQ(board.engine.CurrentIndex(), 2);
    EXPECT_EQ(board.canvas.currentNumber, 3);
    EXPECT_EQ(board.canvas.pageCount, 7);
    const auto& top = board.engine.Tree().Top();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[1].text, L"report.pdf");
    EXPECT_EQ(board.engine.Tree().GetDocumentPages(top[1].data), (std::vector<std::uint32_t>{3, 4, 5, 6, 7}));
    for (int i = 0; i < 5; ++i) {
        CShapePage* p = board.engine.PageAt(2 + i);
        ASSERT_EQ(p->Count(), 1u);
        auto* d = dynamic_cast<CDocImageObj*>(p->Shapes().begin()->second.get());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->docId, top[1].data);
        EXPECT_EQ(d->docName, L"report.pdf");
        // The frame's size: the raster of the page, one to one.
        EXPECT_EQ(d->rect, (WBRect{0, 0, 108 + i, 58 + i}));
        EXPECT_EQ(d->localPath.rfind(board.engine.ReceivedFolder(), 0), 0u) << WCS2FSPath(d->localPath);
        char name[32];
        std::snprintf(name, sizeof name, "temp_%03d.emf", 8 + i);
        EXPECT_NE(::access((pageFolder + name).c_str(), F_OK), 0) << name << " was moved";
    }
    EXPECT_EQ(::access((pageFolder + "temp_007.emf").c_str(), F_OK), 0);
    EXPECT_EQ(::access((pageFolder + "temp_013.emf").c_str(), F_OK), 0);
    // One object command per page and no page command: the shapes make
    // the pages at the others.
    ASSERT_EQ(board.canvas.sent.size(), 5u);
    for (const auto& b : board.canvas.sent)
        EXPECT_EQ(b.at(0), 1) << "command " << int(b[0]);
}

TEST_F(VirtualPrinter, PptSizesComeFromTheHeaderBoundsAndBadFilesAreSkipped)
{
    WritePage(1, 200, 100);
    board.engine.OnPrintFinished(0, 1, L"slides.PPT");
    ASSERT_EQ(board.engine.PageCount(), 2);
    auto* d = dynamic_cast<CDocImageObj*>(board.engine.PageAt(1)->Shapes().begin()->second.get());
    ASSERT_NE(d, nullptr);
    // Bounds (0, 0, 199, 99): right - left by bottom - top.
    EXPECT_EQ(d->rect, (WBRect{0, 0, 199, 99}));

    // Job of four: a page missing, one not a metafile, one a link to a
    // metafile elsewhere (neither moved nor read), one good.
    WritePage(2, 30, 20);
    std::ofstream(pageFolder + "temp_003.emf") << "not a metafile";
    const std::string outside = tmp.File("secret.emf");
    WritePage(9, 40, 40);
    ASSERT_EQ(std::rename((pageFolder + "temp_009.emf").c_str(), outside.c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (pageFolder + "temp_004.emf").c_str()), 0);
    board.engine.OnPrintFinished(1, 4, L"mixed.pdf");
    ASSERT_EQ(board.engine.PageCount(), 3);
    EXPECT_EQ(board.engine.CurrentIndex(), 2);
    EXPECT_EQ(board.engine.Tree().GetDocumentPages(board.engine.Tree().Top().back().data),
              std::vector<std::uint32_t>{3});
    struct stat st {};
    EXPECT_EQ(::lstat((pageFolder + "temp_004.emf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(::access(outside.c_str(), F_OK), 0);

    // Words outside a job's limits name no file.
    WritePage(1, 30, 20);
    for (auto [first, total] : {std::pair{-1, 2}, {0, 0}, {0, 5000}, {2147483000, 3}})
        board.engine.OnPrintFinished(first, total, L"x.pdf");
    EXPECT_EQ(board.engine.PageCount(), 3);
}

TEST_F(VirtualPrinter, PictureDocumentsAndOtherTypes)
{
    board.engine.PageCommand(1, 2);
    const std::string png = tmp.File("photo.png");
    {
        CWBBitmap bmp(64, 48);
        ASSERT_EQ(cairo_surface_write_to_png(bmp.Surface(), png.c_str()), CAIRO_STATUS_SUCCESS);
    }
    EXPECT_TRUE(board.engine.OpenDocument(FSPath2WCS(png), L"png", L"photo.png"));
    ASSERT_EQ(board.engine.PageCount(), 3);
    EXPECT_EQ(board.engine.CurrentIndex(), 2);
    auto* d = dynamic_cast<CDocImageObj*>(board.engine.PageAt(2)->Shapes().begin()->second.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->rect, (WBRect{0, 0, 64, 48}));
    EXPECT_EQ(board.engine.Tree().Top().back().text, L"photo.png");

    std::ofstream(tmp.File("empty.png")) << "";
    EXPECT_FALSE(board.engine.OpenDocument(FSPath2WCS(tmp.File("empty.png")), L"PNG", L"empty.png"));
    EXPECT_EQ(board.engine.PageCount(), 3);
    EXPECT_TRUE(board.canvas.messages.empty());

    EXPECT_FALSE(board.engine.OpenDocument(L"/docs/notes.txt", L"txt", L"notes.txt"));
    EXPECT_EQ(board.canvas.messages, std::vector<std::wstring>{L"不支持此格式的文件"});
    EXPECT_TRUE(starter.calls.empty());
}

}  // namespace
