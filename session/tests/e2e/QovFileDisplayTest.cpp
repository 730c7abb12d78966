// Files between two copies of the program, each signed in to the stand-in
// servers of this process, driven as a user would (xdotool): alice's 文件
// button offers 发送文件(&F)..., she picks the file in the file dialog, bob
// takes the offer by its accept link. Straight between the two programs a
// 64 MiB file arrives byte for byte in bob's receive folder while the
// transfer rows of both windows move. With the direct way blocked and the
// relay slowing every datagram, bob's program is killed midway and started
// again; alice sends the file once more and it goes on from what bob's cache
// holds. Two files dragged onto alice's window send the first only. What
// the rows show is read from each copy's session log.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "QovProgram.h"
#include "uitest/DisplayTest.h"

namespace {

using namespace qovtest;
namespace fs = std::filesystem;

kvtest::GuiOptions Gui()
{
    kvtest::GuiOptions options;
    options.programName = "dlgmsg_qov_file_display_tests";
    return options;
}
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(Gui()));

// A file of pseudo-random bytes.
void WriteFile(const fs::path& path, std::size_t size)
{
    std::mt19937 random(static_cast<unsigned>(size));
    std::vector<std::uint32_t> chunk(1 << 16);
    std::ofstream out(path, std::ios::binary);
    for (std::size_t written = 0; written < size;) {
        for (auto& word : chunk)
            word = random();
        const std::size_t n = std::min(size - written, chunk.size() * sizeof(std::uint32_t));
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n));
        written += n;
    }
}

bool SameBytes(const fs::path& a, const fs::path& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    if (!x || !y)
        return false;
    std::vector<char> p(1 << 20), q(1 << 20);
    while (x && y) {
        x.read(p.data(), static_cast<std::streamsize>(p.size()));
        y.read(q.data(), static_cast<std::streamsize>(q.size()));
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin()))
            return false;
    }
    return x.eof() && y.eof();
}

// The counts a copy's rows of that side ("send" or "recv") showed for the
// file, in the order shown.
std::vector<std::uint32_t> RowCounts(const std::string& log, const std::string& side, const std::string& name)
{
    std::vector<std::uint32_t> counts;
    const std::string key = "transfer row: " + side + " " + name + " ";
    for (std::size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
        unsigned done = 0, total = 0;
        if (std::sscanf(log.c_str() + at + key.size(), "%u/%u", &done, &total) == 2)
            counts.push_back(done);
    }
    return counts;
}

std::string Counts(const std::string& log, const std::string& side, const std::string& name)
{
    std::string text;
    for (std::uint32_t n : RowCounts(log, side, name))
        text += std::to_string(n) + " ";
    return text;
}

// Whether a row went up to a count short of the whole: from its first 0 at
// least once before the transfer ended.
bool Moved(const std::vector<std::uint32_t>& counts, std::uint32_t total)
{
    for (std::size_t i = 1; i < counts.size(); ++i)
        if (counts[i] > counts[i - 1] && counts[i] < total)
            return true;
    return false;
}

// The offset the cache's progress file stores (its first u32, low byte
// first); -1 without one.
long long StoredOffset(const fs::path& progress)
{
    std::ifstream in(progress, std::ios::binary);
    unsigned char b[4];
    if (!in.read(reinterpret_cast<char*>(b), 4))
        return -1;
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<long long>(b[3]) << 24;
}

// A drag source of the test's own, as a file manager is: a press on its
// frame drags the files, with the toolkit's own protocol, wherever the
// pointer lets them go.
class CFileDragFrame : public wxFrame {
public:
    explicit CFileDragFrame(const std::vector<fs::path>& files)
        : wxFrame(nullptr, wxID_ANY, "files", wxPoint(1100, 850), wxSize(120, 100))
    {
        auto* panel = new wxPanel(this);
        panel->Bind(wxEVT_LEFT_DOWN, [this, panel, files](wxMouseEvent&) {
            wxFileDataObject data;
            for (const fs::path& f : files)
                data.AddFile(f.string());
            wxDropSource source(data, panel);
            m_result = source.DoDragDrop(wxDrag_CopyOnly);
            m_done = true;
        });
        Show();
    }
    bool Done() const { return m_done; }
    wxDragResult Result() const { return m_result; }

private:
    bool m_done = false;
    wxDragResult m_result = wxDragNone;
};

class QovFiles : public QovTwoUsers {
protected:
    // Alice picks 发送文件(&F)... from her window's 文件 menu and types the
    // path into the file dialog.
    void SendFromMenu(const fs::path& path) { ASSERT_TRUE(SendFileFromMenu(aliceWindow, path.string())); }
    // Bob's window opens with the offer; he takes it by its accept link.
    void AcceptInBobsWindow()
    {
        std::string bobWindow;
        std::optional<wxPoint> link;
        ASSERT_NO_FATAL_FAILURE(FindBobsLink(bobWindow, link));
        ClickLink(*link);
    }
    void OpenAlicesWindow()
    {
        aliceWindow = OpenWindow(alice, "1002", "与 鲍勃 交谈中");
        ASSERT_FALSE(aliceWindow.empty());
        Tool("xdotool windowmove --sync " + aliceWindow + " 0 0");
    }
    // The file saved in bob's receive folder, whole.
    bool Arrived(const std::string& name, std::size_t size, int timeoutMs)
    {
        const fs::path saved = fs::path(bob.Tmp().Path()) / "ReceiveFilePath" / name;
        return WaitUntil(
            [&] {
                std::error_code ec;
                return fs::file_size(saved, ec) == size && !fs::exists(CachedProgress(name));
            },
            timeoutMs);
    }
    fs::path CachedProgress(const std::string& name) const
    {
        return fs::path(bob.Tmp().Path()) / "VODOZAD_file_cache" / (name + ".tmp");
    }

    std::string aliceWindow;
};

TEST_F(QovFiles, A64MiBFileArrivesWholeInBobsFolderWhileBothRowsMove)
{
    constexpr std::uint32_t kSize = 64u << 20;
    const fs::path source = fs::path(alice.Tmp().Path()) / "big.bin";
    WriteFile(source, kSize);
    ASSERT_NO_FATAL_FAILURE(SignIn(alice, alicePid, "alice", kAlice));
    ASSERT_NO_FATAL_FAILURE(SignIn(bob, bobPid, "bob", kBob));
    ASSERT_NO_FATAL_FAILURE(OpenAlicesWindow());
    ASSERT_NO_FATAL_FAILURE(SendFromMenu(source));
    ASSERT_NO_FATAL_FAILURE(AcceptInBobsWindow());

    // Straight on an idle machine the file takes about as long as the
    // rows' one-second refresh: once it is under way each side is held
    // still in turn a little longer than that, so that the other's row
    // shows where the transfer stands.
    ASSERT_TRUE(WaitUntil([&] { return StoredOffset(CachedProgress("big.bin")) > 0; }, 30000)) << SessionLog(bob);
    for (pid_t pid : {alicePid, bobPid}) {
        kill(pid, SIGSTOP);
        WaitUntil([] { return false; }, 1300);
        kill(pid, SIGCONT);
    }
    EXPECT_TRUE(Arrived("big.bin", kSize, 120000)) << SessionLog(bob);
    KeepScreenshot("root", "QovFileDirect");
    EXPECT_TRUE(SameBytes(source, fs::path(bob.Tmp().Path()) / "ReceiveFilePath" / "big.bin"));
    EXPECT_TRUE(Moved(RowCounts(SessionLog(alice), "send", "big.bin"), kSize))
        << "alice's row did not move: " << Counts(SessionLog(alice), "send", "big.bin");
    EXPECT_TRUE(Moved(RowCounts(SessionLog(bob), "recv", "big.bin"), kSize))
        << "bob's row did not move: " << Counts(SessionLog(bob), "recv", "big.bin");
    EXPECT_NE(SessionLog(bob).find("file receive: big.bin from 0 of " + std::to_string(kSize) + " directly"),
              std::string::npos);
}

// A file, the servers away and back on the same ports, both signed in
// again: another file arrives as straight as the first.
TEST_F(QovFiles, AFileAfterBothSignedInAgainToAServerThatCameBack)
{
    constexpr std::uint32_t kSize = 1u << 20;
    for (const char* name : {"first.bin", "second.bin"})
        WriteFile(fs::path(alice.Tmp().Path()) / name, kSize);
    ASSERT_NO_FATAL_FAILURE(SignIn(alice, alicePid, "alice", kAlice));
    ASSERT_NO_FATAL_FAILURE(SignIn(bob, bobPid, "bob", kBob));
    for (const char* name : {"first.bin", "second.bin"}) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(OpenAlicesWindow());
        ASSERT_NO_FATAL_FAILURE(SendFromMenu(fs::path(alice.Tmp().Path()) / name));
        ASSERT_NO_FATAL_FAILURE(AcceptInBobsWindow());
        ASSERT_TRUE(Arrived(name, kSize, 30000)) << SessionLog(bob);
        EXPECT_NE(SessionLog(bob).find(std::string("file receive: ") + name + " from 0 of " + std::to_string(kSize) +
                                       " directly"),
                  std::string::npos);
        if (std::string(name) == "first.bin") {
            ASSERT_NO_FATAL_FAILURE(ServersComeBack());
        }
    }
}

// The direct way blocked (the stand-in withholds the peer-to-peer set-up)
// and the transport set to UDP, the file goes through the relay, whose endpoints hold each datagram back
// a few milliseconds: one block a round trip, it takes seconds. Bob's
// program is killed midway; started again, it takes alice's new offer of
// the same file from the offset its cache stored.
TEST_F(QovFiles, ThroughTheSlowedRelayAFileResumesAfterBobsRestartAtTheStoredOffset)
{
    constexpr std::uint32_t kSize = 4u << 20;
    const fs::path source = fs::path(alice.Tmp().Path()) / "part.bin";
    WriteFile(source, kSize);
    harness.WithholdPeerLink(kAlice, kBob);
    // Over UDP, where the relay's impairment acts.
    for (CQovFolder* qov : {&alice, &bob})
        AddLoginKeys(*qov, "DataMTType=0\n");
    ASSERT_NO_FATAL_FAILURE(SignIn(alice, alicePid, "alice", kAlice));
    const auto slow = [&] {
        CRelayImpairment delay;
        delay.delayMs = 4;
        for (std::uint32_t uid : {kAlice, kBob})
            harness.Relay().SetImpairment(harness.RelayPort(uid), true, delay);
    };
    ASSERT_NO_FATAL_FAILURE(SignIn(bob, bobPid, "bob", kBob));
    slow();
    ASSERT_NO_FATAL_FAILURE(OpenAlicesWindow());
    ASSERT_NO_FATAL_FAILURE(SendFromMenu(source));
    ASSERT_NO_FATAL_FAILURE(AcceptInBobsWindow());

    // Blocked, the direct way gives up after the peer-to-peer manager's
    // 20 s without an answer, and 4 s more over UDP.
    ASSERT_TRUE(WaitUntil([&] { return StoredOffset(CachedProgress("part.bin")) >= (1 << 20); }, 60000))
        << "no megabyte arrived: " << SessionLog(bob);
    kill(bobPid, SIGKILL);
    waitpid(bobPid, nullptr, 0);
    bobPid = -1;
    const long long stored = StoredOffset(CachedProgress("part.bin"));
    ASSERT_LT(stored, kSize) << "the file was whole before the kill";
    ASSERT_TRUE(WaitUntil([&] { return !harness.Server().IsOnline(kBob); }, 10000));

    ASSERT_NO_FATAL_FAILURE(SignIn(bob, bobPid, "bob", kBob));
    slow();
    // Alice's window learns that bob is back before she sends again.
    WaitUntil([] { return false; }, 2000);
    ASSERT_NO_FATAL_FAILURE(SendFromMenu(source));
    ASSERT_NO_FATAL_FAILURE(AcceptInBobsWindow());
    EXPECT_TRUE(Arrived("part.bin", kSize, 90000)) << SessionLog(bob);
    EXPECT_NE(SessionLog(bob).find("file receive: part.bin from " + std::to_string(stored) + " of " +
                                   std::to_string(kSize) + " through the UDP relay"),
              std::string::npos)
        << SessionLog(bob);
    EXPECT_TRUE(SameBytes(source, fs::path(bob.Tmp().Path()) / "ReceiveFilePath" / "part.bin"));
}

// Two files dragged from another program onto alice's window: the first
// is offered and arrives, the second is not sent.
TEST_F(QovFiles, TwoFilesDroppedOnTheWindowSendTheFirstOnly)
{
    const fs::path first = fs::path(alice.Tmp().Path()) / "first.bin",
                   second = fs::path(alice.Tmp().Path()) / "second.bin";
    WriteFile(first, 10000);
    WriteFile(second, 20000);
    ASSERT_NO_FATAL_FAILURE(SignIn(alice, alicePid, "alice", kAlice));
    ASSERT_NO_FATAL_FAILURE(SignIn(bob, bobPid, "bob", kBob));
    ASSERT_NO_FATAL_FAILURE(OpenAlicesWindow());

    auto* source = new CFileDragFrame({first, second});
    ASSERT_TRUE(kvtest::WaitUntil([&] { return source->IsShownOnScreen(); }, 5000));
    kvtest::WaitUntil(kvtest::Settled(), 2000);
    // The pointer presses on the source, moves over alice's tool bar in
    // steps (the toolkit follows it with its drag) and lets go there.
    const wxPoint from = source->GetScreenRect().GetPosition() + wxPoint(60, 50);
    std::thread hand([from] {
        Tool("xdotool mousemove --sync " + std::to_string(from.x) + " " + std::to_string(from.y) + " mousedown 1");
        for (int step = 1; step <= 10; ++step) {
            Tool("xdotool mousemove --sync " + std::to_string(from.x + (120 - from.x) * step / 10) + " " +
                 std::to_string(from.y + (80 - from.y) * step / 10));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Tool("xdotool mousemove --sync 125 82");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Tool("xdotool mouseup 1");
    });
    // The toolkit runs the drag in the event loop of this thread.
    const bool dropped = kvtest::WaitUntil([&] { return source->Done(); }, 15000);
    hand.join();
    source->Destroy();
    ASSERT_TRUE(dropped) << "the drag did not end";
    EXPECT_EQ(source->Result(), wxDragCopy);

    ASSERT_NO_FATAL_FAILURE(AcceptInBobsWindow());
    EXPECT_TRUE(Arrived("first.bin", 10000, 20000)) << SessionLog(bob);
    EXPECT_TRUE(SameBytes(first, fs::path(bob.Tmp().Path()) / "ReceiveFilePath" / "first.bin"));
    WaitUntil([] { return false; }, 1500);
    EXPECT_FALSE(fs::exists(fs::path(bob.Tmp().Path()) / "ReceiveFilePath" / "second.bin"));
    EXPECT_EQ(SessionLog(alice).find("second.bin"), std::string::npos);
    EXPECT_EQ(SessionLog(bob).find("second.bin"), std::string::npos);
}

}  // namespace
