// Two processes against the stand-in servers of this process: fsharepeer
// shares alice's folders through its own server client, bob's real client
// searches and browses them; alice's next run registers her files from the
// saved list eleven a step, her unshared folder leaves bob's browse, and
// once she has signed out bob finds nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "FileShareTestSupport.h"
#include "StandinFixture.h"

namespace {

// Plays alice as a child process and bob as a client inside the test, and checks what bob can see
// of her shares through two runs of the child. Commands go down one pipe and answers come back up
// another, one line for one line, so the test knows when a command has been handled. Bob's
// requests are answered through callbacks that fill sets under a mutex; a look empties the sets,
// asks again and waits for the end of a folder listing. Registrations may arrive late, so
// expectations about them are polled, each poll being a complete new look.
class CBobNotify : public RecordingNotify {
public:
    void OnSearchP2PFile(CCmdPacket& packet) override
    {
        {
            // The lock ends with this block, so the base class handler runs without it.
            std::lock_guard<std::mutex> lock(mutex);
            // The same "name hash" form that Expected() builds, so the two sets compare directly;
            // a hit delivered twice counts once.
            hits.insert(packet.GetAttrib("filename") + " " + packet.GetAttrib("filehash"));
        }
        RecordingNotify::OnSearchP2PFile(packet);
    }
    void OnP2PDir(CCmdPacket& packet) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            folders.insert(packet.GetAttrib("filename"));
        }
        RecordingNotify::OnP2PDir(packet);
    }
    std::mutex mutex;
    std::set<std::string> hits;
    std::set<std::string> folders;
};

// The peer program with its standard input and output.
class CPeer {
public:
    CPeer(const std::vector<std::string>& args)
    {
        int in[2];
        int out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        m_pid = ::fork();
        // In the child: the pipes become its standard input and output, and the parent's ends are
        // closed so that it does not hold its own input open.
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            std::vector<char*> argv;
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // With the child's ends closed here, the child's exit shows as end of file in Line()
        // instead of a read that never returns.
        m_in = in[1];
        m_out = ::fdopen(out[0], "r");
    }
    ~CPeer()
    {
        if (m_in >= 0)
            ::close(m_in);
        if (m_out)
            std::fclose(m_out);
        // Zero means never started or already reaped by Wait(), and -1 a failed fork. Passing
        // either to kill would signal a whole group of processes, this one included.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    CPeer(const CPeer&) = delete;
    CPeer& operator=(const CPeer&) = delete;

    // The next line it prints (empty once it has ended).
    std::string Line()
    {
        char buffer[512];
        if (!m_out || std::fgets(buffer, sizeof buffer, m_out) == nullptr)
            return std::string();
        std::string line = buffer;
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }
    std::string Ask(const std::string& command)
    {
        const std::string line = command + "\n";
        if (::write(m_in, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            return std::string();
        return Line();
    }
    // Waits for the program's end; its exit code.
    int Wait()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // Keeps the destructor from signalling a process id that may since belong to another
        // process.
        m_pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = 0;
    int m_in = -1;
    std::FILE* m_out = nullptr;
};

class FSharePeer : public StandinTest {
protected:
    void SetUp() override
    {
        StandinTest::SetUp();
        std::filesystem::create_directories(root.N("dl"));
        std::filesystem::create_directories(root.N("docs"));
        std::filesystem::create_directories(root.N("app"));
        // Twelve files of 1000 to 1011 bytes: one more than a step registers from the saved list,
        // so the second run needs a second step.
        for (int i = 0; i < 12; ++i)
            WriteFile(root.N("dl/file" + std::to_string(i) + ".txt"), Pattern(1000 + i, 10 + i));
        // This file and the empty one must stay unshared; Expected() leaves both out.
        WriteFile(root.N("dl/thumbs.db"), Pattern(10, 3));
        WriteFile(root.N("dl/empty.txt"), std::string());
        WriteFile(root.N("docs/report.doc"), Pattern(5000, 4));
        bob = CreateKVClient(bobNotify);
        ASSERT_TRUE(SignIn(*bob, bobNotify, "bob"));
    }
    void TearDown() override
    {
        if (bob)
            bob->Release();
        StandinTest::TearDown();
    }
    std::unique_ptr<CPeer> StartAlice()
    {
        const CDemoAccount account = CStandinHarness::Demo("alice");
        // The peer program is looked up beside the test binary, whatever the working directory.
        const std::string program =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "fsharepeer").string();
        auto peer = std::make_unique<CPeer>(std::vector<std::string>{
            program, std::to_string(harness.NodePort()), account.username, account.password,
            CStandinHarness::DemoDomain(), harness.VersionText(), root.N("dl"), root.N("app/")});
        return peer;
    }
    // Bob's search for everything and browse of alice's folders, answered
    // before the end of the folder listing that follows them.
    void Look()
    {
        {
            std::lock_guard<std::mutex> lock(bobNotify.mutex);
            bobNotify.hits.clear();
            bobNotify.folders.clear();
        }
        CCmdPacket search;
        search.PutAttribUL("searchid", 5);
        search.PutAttrib("express", "");
        search.PutAttrib("filetype", "");
        bob->SearchP2PFile(search);
        // Counted before the listing is asked for, so an answer that arrives at once is still seen
        // as new.
        const std::size_t ends = bobNotify.Count("OnP2PDirEnd");
        bob->GetP2PDir(CStandinHarness::Demo("alice").uid);
        // A timeout leaves only Look(); the caller still returns what was gathered, but the test
        // is marked failed.
        ASSERT_TRUE(Await([&] { return bobNotify.Count("OnP2PDirEnd") > ends; }));
    }
    std::set<std::string> Hits()
    {
        Look();
        std::lock_guard<std::mutex> lock(bobNotify.mutex);
        return bobNotify.hits;
    }
    std::set<std::string> Folders()
    {
        Look();
        std::lock_guard<std::mutex> lock(bobNotify.mutex);
        return bobNotify.folders;
    }
    std::set<std::string> Expected(bool withReport)
    {
        std::set<std::string> files;
        for (int i = 0; i < 12; ++i) {
            const std::string name = "file" + std::to_string(i) + ".txt";
            files.insert(name + " " + OpensslContentHash(root.N("dl/" + name), root.N("scratch")));
        }
        if (withReport)
            files.insert("report.doc " + OpensslContentHash(root.N("docs/report.doc"), root.N("scratch")));
        return files;
    }
    CTempFolder root;
    CBobNotify bobNotify;
    IKVMTC2S* bob = nullptr;
};

TEST_F(FSharePeer, AliceSharesRestartsUnsharesAndSignsOut)
{
    {
        // This scope ends the first process before the second starts, also when an assertion
        // returns early.
        auto alice = StartAlice();
        ASSERT_EQ(alice->Line(), "ready");
        ASSERT_EQ(alice->Ask("share " + root.N("docs")), "ok");
        // The walk, twelve hashes, the second walk, one hash.
        for (int i = 0; i < 15; ++i)
            ASSERT_NE(alice->Ask("step"), "");
        EXPECT_TRUE(Await([&] { return Hits() == Expected(true); }, 10000));
        EXPECT_EQ(Folders(), (std::set<std::string>{root.N("dl/"), root.N("docs/")}));
        // The second run depends on the lists saved here.
        ASSERT_EQ(alice->Ask("stop"), "ok");
        ASSERT_EQ(alice->Ask("quit"), "ok");
        EXPECT_EQ(alice->Wait(), 0);
    }
    EXPECT_TRUE(Await([&] { return Hits().empty(); }, 10000));

    // The next run: the remembered files come from the list, eleven a step.
    auto alice = StartAlice();
    ASSERT_EQ(alice->Line(), "ready");
    // Registered, shared, waiting: of 13 remembered files 11 go now and 2 in the next step, and
    // none is hashed again.
    EXPECT_EQ(alice->Ask("step"), "step 11 11 0");
    EXPECT_EQ(alice->Ask("step"), "step 13 13 0");
    EXPECT_TRUE(Await([&] { return Hits() == Expected(true); }, 10000));
    ASSERT_EQ(alice->Ask("unshare " + root.N("docs")), "ok");
    EXPECT_TRUE(Await([&] { return Hits() == Expected(false); }, 10000));
    EXPECT_EQ(Folders(), (std::set<std::string>{root.N("dl/")}));
    // No "stop" this time: on "quit" the peer stops the database itself, and answers only after
    // releasing its client.
    ASSERT_EQ(alice->Ask("quit"), "ok");
    EXPECT_EQ(alice->Wait(), 0);
    EXPECT_TRUE(Await([&] { return Hits().empty() && Folders().empty(); }, 10000));
}

}  // namespace
