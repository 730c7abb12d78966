// A client started without CUPS_SERVER, as a desktop launcher or the second
// client starts it: the board finds the virtual printer through the user's
// setting, or starts the private scheduler itself, once. Then conversions
// through a fake office suite on PATH that is slow but alive, or that dies,
// with the next document converting in this process and in a second process
// of the same user (this program again, with one test chosen).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "PrivatePrinter.h"
#include "TestDocuments.h"
#include "WBTestSupport.h"
#include "base/TextConv.h"
#include "ini/PrivateProfile.h"
#include "printblock/PrivateScheduler.h"
#include "printblock/SharedMemory.h"
#include "whiteboard/VirtualPrinter.h"

using namespace kvprint;
namespace fs = std::filesystem;

namespace {

// Set in the second process: the first one's folder of user folders.
constexpr char kSecondClient[] = "KV_SECOND_CLIENT";

class CNoView : public IPrintStateView {
public:
    void Show() override {}
    void Hide() override {}
    void SetText(const std::wstring&) override {}
    void SetProgress(int, int) override {}
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The user's folders in a folder of the program's own, no CUPS_SERVER, and
// a folder before PATH for the fake office suite; the private scheduler a
// board starts is stopped with it.
class CUser {
public:
    CUser()
    {
        const char* inherited = std::getenv(kSecondClient);
        m_root = inherited ? inherited : m_dir.Path();
        if (!inherited) {
            fs::create_directories(Run());
            ::chmod(Run().c_str(), 0700);
            fs::create_directories(m_root + "/fake");
            ::setenv("XDG_RUNTIME_DIR", Run().c_str(), 1);
            ::setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        }
        ::unsetenv("CUPS_SERVER");
    }
    ~CUser()
    {
        if (!std::getenv(kSecondClient))
            nettest::RunToEnd({KV_BIN_DIR "/virtual-printer.sh", "stop", SchedulerFolder()}, m_root + "/stop.log");
    }
    std::string Run() const { return m_root + "/run"; }
    const std::string& Root() const { return m_root; }
    std::string SchedulerFolder() const { return Run() + "/kvsuite/cups"; }
    std::string PageFolder() const { return m_root + "/data/kvsuite/kVTemp/"; }
    std::string SchedulerPid() const { return ReadFile(SchedulerFolder() + "/cupsd.pid"); }
    std::string Log() const
    {
        return ReadFile(SchedulerFolder() + "/log/error_log") + ReadFile(SchedulerFolder() + "/log/cupsd.out");
    }

private:
    nettest::CTempDir m_dir;
    std::string m_root;
};

class ClientPrinter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_user = new CUser; }
    static void TearDownTestSuite()
    {
        delete s_user;
        s_user = nullptr;
    }
    void SetUp() override
    {
        if (::access("/usr/sbin/cupsd", X_OK) != 0)
            GTEST_SKIP() << "no CUPS scheduler (Debian cups-daemon)";
        ASSERT_TRUE(block.Open(CSharedMemory::Reset::OncePerProcess));
        Open(120000);
    }
    void TearDown() override { Close(); }
    void Open(std::uint32_t stallLimitMs)
    {
        board = std::make_unique<CBoard>(L"C:\\kVTemp\\");
        printer = std::make_unique<CVirtualPrinter>(
            board->loop, block, queue, starter, view,
            VirtualPrinterOptions{FSPath2WCS(KV_BIN_DIR "/"), stallLimitMs, FSPath2WCS(s_user->PageFolder())});
        board->engine.SetVirtualPrinter(printer.get());
    }
    void Close()
    {
        if (board)
            board->engine.SetVirtualPrinter(nullptr);
        printer.reset();
        board.reset();
    }
    // Shares the file; true when the pages came, false on a message (kept
    // in the board's canvas) or after the time.
    bool Share(const std::string& path, int pagesExpected)
    {
        const int before = board->engine.PageCount();
        const std::size_t messages = board->canvas.messages.size();
        const std::wstring name = FSPath2WCS(fs::path(path).filename().string());
        if (!board->engine.OpenDocument(FSPath2WCS(path), GetFileExtension(name), name))
            return false;
        board->loop.RunUntil(
            [&] {
                return board->engine.PageCount() >= before + pagesExpected || board->canvas.messages.size() > messages;
            },
            120000);
        return board->engine.PageCount() == before + pagesExpected && board->canvas.messages.size() == messages;
    }
    bool ShareColourPdf(const std::string& name, int pages)
    {
        const std::string pdf = tmp.File(name);
        return kvtestdoc::WriteColourPdf(pdf, pages) && Share(pdf, pages);
    }
    // The fake office suite: "slow" writes the PDF after seconds, "dies"
    // kills the printing program that runs it.
    void FakeOffice(const std::string& mode, int seconds = 0)
    {
        const std::string pdf = s_user->Root() + "/fake/out.pdf";
        ASSERT_TRUE(kvtestdoc::WriteColourPdf(pdf, 2));
        const std::string script = s_user->Root() + "/fake/soffice";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "out=; prev=\n"
                                 "for a; do [ \"$prev\" = --outdir ] && out=$a; prev=$a; done\n"
                              << (mode == "dies"
                                      ? "kill -9 $PPID\nexit 1\n"
                                      : "sleep " + std::to_string(seconds) + "\ncp '" + pdf + "' \"$out/doc.pdf\"\n");
        ::chmod(script.c_str(), 0755);
        m_path = std::getenv("PATH");
        ::setenv("PATH", (s_user->Root() + "/fake:" + m_path).c_str(), 1);
    }
    void RealOffice()
    {
        if (!m_path.empty())
            ::setenv("PATH", m_path.c_str(), 1);
        m_path.clear();
    }
    ~ClientPrinter() override { RealOffice(); }

    static inline CUser* s_user = nullptr;
    nettest::CTempDir tmp;
    CSharedMemory block;
    CClientPrintQueue queue{FSPath2WCS(KV_BIN_DIR "/")};
    CProgramStarter starter;
    CNoView view;
    std::unique_ptr<CBoard> board;
    std::unique_ptr<CVirtualPrinter> printer;
    std::string m_path;
};

TEST_F(ClientPrinter, ABareClientStartsTheSchedulerOnceAndSharesAPdfAndADocx)
{
    if (std::getenv(kSecondClient))
        GTEST_SKIP() << "the first process's test";
    ASSERT_TRUE(ConfiguredScheduler().empty());
    ASSERT_TRUE(ShareColourPdf("two colours.pdf", 2)) << s_user->Log();
    const std::string server = ConfiguredScheduler();
    EXPECT_EQ(server, s_user->SchedulerFolder() + "/cups.sock");
    const std::string pid = s_user->SchedulerPid();
    ASSERT_FALSE(pid.empty());
    EXPECT_EQ(board->engine.Tree().Top().back().text, L"two colours.pdf");

    // More clients of the user find it, the second client's road with a
    // runtime folder of its own too: nothing is started again.
    std::string found[2];
    std::thread a([&] { found[0] = EnsurePrivateScheduler(FSPath2WCS(KV_BIN_DIR "/")); });
    std::thread b([&] { found[1] = EnsurePrivateScheduler(FSPath2WCS(KV_BIN_DIR "/")); });
    a.join();
    b.join();
    EXPECT_EQ(found[0], server);
    EXPECT_EQ(found[1], server);
    const std::string other = tmp.File("second client");
    fs::create_directories(other);
    ::chmod(other.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", other.c_str(), 1);
    EXPECT_EQ(EnsurePrivateScheduler(FSPath2WCS(KV_BIN_DIR "/")), server);
    ::setenv("XDG_RUNTIME_DIR", s_user->Run().c_str(), 1);
    EXPECT_EQ(s_user->SchedulerPid(), pid);

    if (nettest::HaveProgram("soffice")) {
        const std::string docx = CPrivatePrinter::MakeThreePageDocx(tmp.Path());
        ASSERT_FALSE(docx.empty()) << ReadFile(tmp.File("soffice.log"));
        EXPECT_TRUE(Share(docx, 3)) << s_user->Log();
    }

    // Stopped (the setting goes with it), two clients starting together
    // start one that both reach.
    ASSERT_EQ(
        nettest::RunToEnd({KV_BIN_DIR "/virtual-printer.sh", "stop", s_user->SchedulerFolder()}, tmp.File("stop.log")),
        0);
    EXPECT_TRUE(ConfiguredScheduler().empty());
    std::thread c([&] { found[0] = EnsurePrivateScheduler(FSPath2WCS(KV_BIN_DIR "/")); });
    std::thread d([&] { found[1] = EnsurePrivateScheduler(FSPath2WCS(KV_BIN_DIR "/")); });
    c.join();
    d.join();
    EXPECT_EQ(found[0], server);
    EXPECT_EQ(found[1], server);
    EXPECT_TRUE(SchedulerHasQueue(server));
    EXPECT_TRUE(ShareColourPdf("after the restart.pdf", 1)) << s_user->Log();
}

TEST_F(ClientPrinter, ASlowConversionShowingLifeCompletesAndADeadOneFreesTheBlock)
{
    if (std::getenv(kSecondClient))
        GTEST_SKIP() << "the first process's test";
    // A stall limit of four seconds against an office suite that takes ten
    // (its heartbeat every half second: eight missed beats make a stall).
    Close();
    Open(4000);
    const std::string doc = tmp.File("slow.docx");
    std::ofstream(doc) << "the fake office suite reads nothing";
    FakeOffice("slow", 10);
    ASSERT_TRUE(Share(doc, 2)) << (board->canvas.messages.empty() ? s_user->Log()
                                                                  : WCS2FSPath(board->canvas.messages.back()));
    RealOffice();

    // The next one dies with its printing program: the block is left
    // converting, the board gives up after the stall limit and makes it
    // idle, and nothing of that job stays in the page folder.
    FakeOffice("dies");
    const std::string dies = tmp.File("dies.docx");
    std::ofstream(dies) << "x";
    EXPECT_FALSE(Share(dies, 1));
    ASSERT_EQ(board->canvas.messages.size(), 1u);
    EXPECT_EQ(board->canvas.messages[0], L"文档转换失败：dies.docx");
    std::int32_t state = -1;
    ASSERT_TRUE(block.Read(kState, state));
    EXPECT_EQ(state, kIdle);
    RealOffice();
    board->canvas.messages.clear();
    EXPECT_TRUE(ShareColourPdf("next.pdf", 3)) << s_user->Log();

    // Once more, and a second process of the user converts next.
    FakeOffice("dies");
    EXPECT_FALSE(Share(dies, 1));
    RealOffice();
    ::setenv(kSecondClient, s_user->Root().c_str(), 1);
    const int rc = nettest::RunToEnd(
        {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=ClientPrinter.ASecondProcessSharesAPdf"},
        tmp.File("second.log"));
    ::unsetenv(kSecondClient);
    const std::string log = ReadFile(tmp.File("second.log"));
    EXPECT_EQ(rc, 0) << log;
    EXPECT_NE(log.find("[       OK ] ClientPrinter.ASecondProcessSharesAPdf"), std::string::npos) << log;
}

TEST_F(ClientPrinter, ASecondProcessSharesAPdf)
{
    if (!std::getenv(kSecondClient))
        GTEST_SKIP() << "run by the slow conversion's test as its second process";
    EXPECT_TRUE(ShareColourPdf("second process.pdf", 2)) << s_user->Log();
}

}  // namespace
