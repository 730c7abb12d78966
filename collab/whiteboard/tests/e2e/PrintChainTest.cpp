// The whole chain with real peers: a board shares a document; Dispcheck
// (LibreOffice for office files) submits it to the private scheduler's
// queue "qov_virtual_printer"; the queue's backend runs Paperwell; the
// board polls the block and loads the pages into its own folder.
#include <gtest/gtest.h>
#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "EmfPlayer.h"
#include "ShapeObj.h"
#include "TestDocuments.h"
#include "PrivatePrinter.h"
#include "WBTestSupport.h"
#include "base/TextConv.h"
#include "printblock/PrintQueue.h"
#include "printblock/SharedMemory.h"
#include "whiteboard/VirtualPrinter.h"

using namespace kvprint;
namespace fs = std::filesystem;

namespace {

class CNoView : public IPrintStateView {
public:
    void Show() override { ++shows; }
    void Hide() override {}
    void SetText(const std::wstring& t) override { texts.push_back(t); }
    void SetProgress(int c, int t) override { progress.emplace_back(c, t); }
    int shows = 0;
    std::vector<std::wstring> texts;
    std::vector<std::pair<int, int>> progress;
};

// The user's folders in the suite's own folder and the virtual printer's
// scheduler started there once (the printing library keeps the scheduler it
// first reached for the process); one board per test.
class PrintChain : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_printer = new CPrivatePrinter; }
    static void TearDownTestSuite()
    {
        delete s_printer;
        s_printer = nullptr;
    }
    void SetUp() override
    {
        if (::access("/usr/sbin/cupsd", X_OK) != 0)
            GTEST_SKIP() << "no CUPS scheduler (Debian cups-daemon)";
        ASSERT_TRUE(s_printer->Started()) << s_printer->Log();
        board = std::make_unique<CBoard>(L"C:\\kVTemp\\");
        ASSERT_TRUE(block.Open(CSharedMemory::Reset::OncePerProcess));
        block.Write(kState, 0);
        printer = std::make_unique<CVirtualPrinter>(
            board->loop, block, queue, starter, view,
            VirtualPrinterOptions{FSPath2WCS(KV_BIN_DIR "/"), 120000, FSPath2WCS(s_printer->PageFolder() + "/")});
        board->engine.SetVirtualPrinter(printer.get());
    }
    void TearDown() override
    {
        if (board)
            board->engine.SetVirtualPrinter(nullptr);
        printer.reset();
        board.reset();
    }
    // Shares the file and pumps the board until pages arrive or a message
    // comes.
    bool Share(const std::string& path, int pagesExpected)
    {
        const std::wstring name = FSPath2WCS(fs::path(path).filename().string());
        if (!board->engine.OpenDocument(FSPath2WCS(path), GetFileExtension(name), name))
            return false;
        return board->loop.RunUntil(
            [&] { return board->engine.PageCount() >= 1 + pagesExpected || !board->canvas.messages.empty(); }, 90000);
    }
    CDocImageObj* DocOn(int index)
    {
        CShapePage* p = board->engine.PageAt(index);
        return p && p->Count() == 1 ? dynamic_cast<CDocImageObj*>(p->Shapes().begin()->second.get()) : nullptr;
    }
    // The colour in the page picture's corner, as the board's loader draws it.
    std::uint32_t CornerColour(int index)
    {
        CDocImageObj* d = DocOn(index);
        CEmfPlayer player;
        if (!d || !player.Load(d->localPath, false))
            return 0xFFFFFFFF;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 40);
        cairo_t* cr = cairo_create(s);
        player.Draw(cr, 0, 0, d->rect.Width(), d->rect.Height());
        cairo_destroy(cr);
        cairo_surface_flush(s);
        std::uint32_t v;
        std::memcpy(&v, cairo_image_surface_get_data(s) + 20 * cairo_image_surface_get_stride(s) + 80, 4);
        cairo_surface_destroy(s);
        return v & 0xFFFFFF;
    }

    static inline CPrivatePrinter* s_printer = nullptr;
    nettest::CTempDir tmp;
    CSharedMemory block;
    CCupsPrintQueue queue;
    CProgramStarter starter;
    CNoView view;
    std::unique_ptr<CBoard> board;
    std::unique_ptr<CVirtualPrinter> printer;
};

TEST_F(PrintChain, APdfBecomesItsPagesUnderOneDocumentNode)
{
    // A quality other than 100 is set back before the job.
    ASSERT_TRUE(queue.SetQuality(150));
    const std::string pdf = tmp.File("three colours.pdf");
    ASSERT_TRUE(kvtestdoc::WriteColourPdf(pdf, 3));
    ASSERT_TRUE(Share(pdf, 3)) << s_printer->Log();
    EXPECT_TRUE(board->canvas.messages.empty()) << WCS2FSPath(board->canvas.messages.front());
    ASSERT_EQ(board->engine.PageCount(), 4);
    EXPECT_EQ(queue.GetQuality(), 100);
    EXPECT_EQ(board->engine.CurrentIndex(), 1);
    const auto& top = board->engine.Tree().Top();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[1].text, L"three colours.pdf");
    EXPECT_EQ(board->engine.Tree().GetDocumentPages(top[1].data), (std::vector<std::uint32_t>{2, 3, 4}));
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        CDocImageObj* d = DocOn(k);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->rect, (WBRect{0, 0, 850, 1100}));  // 8.5 x 11 in at 100 dpi
        EXPECT_EQ(d->localPath.rfind(board->engine.ReceivedFolder(), 0), 0u);
        EXPECT_EQ(CornerColour(k), kvtestdoc::PageColour(k));
    }
    // Pages may all come between two polls; a poll that sees one shows it.
    EXPECT_EQ(view.shows, 1);
    for (const auto& [current, total] : view.progress)
        EXPECT_EQ(total, 3) << current;
    // No page file is left in the page folder: the pages are the board's.
    for (const auto& e : fs::directory_iterator(s_printer->PageFolder()))
        EXPECT_TRUE(e.is_directory()) << e.path();
}

TEST_F(PrintChain, OfficeDocumentsThroughLibreOfficeAndADamagedOneFails)
{
    if (!nettest::HaveProgram("soffice"))
        GTEST_SKIP() << "no LibreOffice (Debian libreoffice-writer-nogui)";
    const std::string docx = CPrivatePrinter::MakeThreePageDocx(tmp.Path());
    ASSERT_FALSE(docx.empty()) << "LibreOffice made no .docx; see " << tmp.File("soffice.log");
    ASSERT_TRUE(Share(docx, 3)) << s_printer->Log();
    EXPECT_TRUE(board->canvas.messages.empty());
    ASSERT_EQ(board->engine.PageCount(), 4);
    EXPECT_EQ(board->engine.Tree().Top().back().text, L"pages.docx");
    // White pages with text: the corner is the page's white.
    EXPECT_EQ(CornerColour(2), 0xFFFFFFu);

    const std::string broken = tmp.File("docs/broken.docx");
    std::ofstream(broken, std::ios::binary) << "PK\x03\x04 not a document at all";
    board->loop.RunUntil([] { return false; }, 300);  // the first job's block is idle again
    ASSERT_TRUE(Share(broken, 99));
    EXPECT_EQ(board->canvas.messages, std::vector<std::wstring>{L"文档转换失败：broken.docx"});
    EXPECT_EQ(board->engine.PageCount(), 4);
    EXPECT_FALSE(printer->Converting());
}

TEST_F(PrintChain, TheConverterRendersAtTheResolutionTheJobCarries)
{
    // Printed straight to the queue at 150 dpi, without the board's reset
    // to 100: the job carries the queue's default.
    ASSERT_TRUE(queue.SetQuality(150));
    EXPECT_EQ(queue.GetQuality(), 150);
    const std::string pdf = tmp.File("one.pdf");
    ASSERT_TRUE(kvtestdoc::WriteColourPdf(pdf, 1));
    std::string error;
    ASSERT_GT(queue.Submit(pdf, "one.pdf", error), 0) << error;
    std::int32_t state = 0;
    ASSERT_TRUE(board->loop.RunUntil([&] { return block.Read(kState, state) && state == kDone; }, 60000))
        << s_printer->Log();
    std::int32_t first = -1;
    ASSERT_TRUE(block.Read(kFirstIndex, first));
    block.Write(kState, 0);
    EXPECT_EQ(board->engine.AddPrintedPages(first, 1, L"one.pdf"), 1);
    CDocImageObj* d = DocOn(1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->rect, (WBRect{0, 0, 1275, 1650}));  // 8.5 x 11 in at 150 dpi
    ASSERT_TRUE(queue.SetQuality(100));
}

}  // namespace
