// The standin program itself: it starts with a settings file, prints its
// ready line, and stops cleanly on each of the stop signals, also on one
// that comes at once after the ready line; and out of descriptors it closes
// newcomers at once without spinning, and serves again once they are free.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <memory>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>
#include <unistd.h>

#include "base/testing/WaitUntil.h"
#include "standin/StandinHarness.h"

// Handed to posix_spawn, so the program runs with the environment of the test itself.
extern char** environ;

namespace {

// Owns one child process and the read end of the pipe on its standard output. Start comes first,
// then ReadyLine, then a signal to Pid(), then WaitForExit. A positive m_pid means the child has
// not been reaped yet, and the destructor relies on that.
class CStandinProgram {
public:
    ~CStandinProgram()
    {
        // A failed ASSERT leaves a test with the child still running. SIGKILL cannot be caught, so
        // the blocking waitpid ends and no zombie remains. The check on m_pid matters because kill
        // with -1 would signal every process this user may reach.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }

    bool Start(const std::string& config)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the write end of the pipe, which is how its ready
        // line gets here.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::string program = KV_STANDIN_PROGRAM;
        std::string option = "--config";
        // posix_spawn takes an array of mutable char pointers that ends in null. The strings
        // behind it are locals or the caller's, and they outlive the call.
        char* argv[] = {program.data(), option.data(), const_cast<char*>(config.c_str()), nullptr};
        const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to drop its own write end. With it open, a child that died early would
        // not give end of file, and ReadyLine would sit out its timeout.
        close(pipeFds[1]);
        m_out = pipeFds[0];
        return rc == 0;
    }

    // The ready line, within the time.
    std::string ReadyLine(int timeoutMs = 10000)
    {
        std::string line;
        pollfd pfd{m_out, POLLIN, 0};
        // The line may arrive in pieces, so reading goes on until a newline is in. On timeout, end
        // of file or an error, whatever has come so far is returned, perhaps nothing, and the
        // caller's parsing then fails.
        while (line.find('\n') == std::string::npos && poll(&pfd, 1, timeoutMs) > 0) {
            char c[256];
            ssize_t n = read(m_out, c, sizeof c);
            if (n <= 0)
                break;
            line.append(c, static_cast<std::size_t>(n));
        }
        return line;
    }

    // The exit status once the program ended within the time; -1 otherwise.
    int WaitForExit(std::uint32_t timeoutMs)
    {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child runs, so the wait can be bounded. The
        // call that returns the pid also reaps the child and fills in status.
        if (!WaitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeoutMs))
            return -1;
        // Once reaped, the pid may be given to another process, so it is forgotten before the
        // destructor could kill it.
        m_pid = -1;
        // Death by a signal maps to 128 plus its number, so an uncaught SIGTERM (15) gives 143 and
        // cannot pass for a clean 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    pid_t Pid() const { return m_pid; }

    // CPU seconds the program used so far, and its peak resident size.
    double CpuSeconds() const
    {
        std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The second field is the program name in parentheses and may itself hold spaces or
        // parentheses. Splitting starts two characters after the last ')', which is the start of
        // field 3.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        // The count starts at 3 to match the field numbers of /proc stat, where 14 is user time
        // and 15 is system time, both in clock ticks.
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                utime = std::stoull(field);
            if (i == 15)
                stime = std::stoull(field);
        }
        // With 100 ticks a second, 150 user and 50 system ticks make 2.0 seconds.
        return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    std::size_t PeakResidentKiB() const
    {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string key;
        // Reads the first word of a line and drops the rest, until the peak size turns up. A
        // missing entry, or a process that is gone, gives 0.
        while (status >> key) {
            if (key == "VmHWM:") {
                std::size_t kb = 0;
                status >> kb;
                return kb;
            }
            status.ignore(4096, '\n');
        }
        return 0;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

// Gives each test its own directory and settings file. The database lives in memory, so nothing
// carries over between two starts, and both ports are 0, so a test has to take the real ones from
// the ready line.
class StandinProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/standin-program-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        m_config = m_dir + "/standin.ini";
        // The unnamed stream is flushed and closed at the end of this statement, so the file is
        // complete before a program reads it.
        std::ofstream(m_config) << "[Standin]\nDatabase = :memory:\nNodePort = 0\nCommandPort = 0\n"
                                   "HashIterations = 1000\n";
    }
    void TearDown() override
    {
        // The file goes first because rmdir removes only an empty directory.
        std::remove(m_config.c_str());
        rmdir(m_dir.c_str());
    }

    // The command port of the ready line, 0 when there was none.
    static std::uint16_t CommandPort(CStandinProgram& program)
    {
        const std::string ready = program.ReadyLine();
        unsigned nodePort = 0, commandPort = 0;
        if (std::sscanf(ready.c_str(), "standin ready: node 127.0.0.1:%u command 127.0.0.1:%u", &nodePort,
                        &commandPort) != 2)
            return 0;
        return static_cast<std::uint16_t>(commandPort);
    }

    // The connection is opened first because it fills in the version that the login packet must
    // carry. Success needs a LOGIN answer whose ret is 0; no answer counts as failure.
    static bool SignsIn(std::uint16_t commandPort)
    {
        CRawClient client;
        std::string version;
        if (!OpenCommandConnection(client, commandPort, version) ||
            !client.SendPacket(MakeLogin("alice", "alice-demo", "demo", version)))
            return false;
        auto login = client.WaitFor("VUD_IM", "LOGIN");
        return login && login->GetAttribUS("ret") == 0;
    }

    std::string m_dir;
    std::string m_config;
};

class StandinProgram : public StandinProgramTest, public ::testing::WithParamInterface<int> {};

TEST_P(StandinProgram, StopsCleanlyOnTheSignal)
{
    const int signal = GetParam();
    // Each round starts a fresh program, since the signal ends the one before. The second round
    // sends the signal with no traffic in between, when start-up has only just finished.
    for (bool servedFirst : {true, false}) {
        SCOPED_TRACE(servedFirst ? "after serving a sign-in" : "at once after the ready line");
        CStandinProgram program;
        ASSERT_TRUE(program.Start(m_config));
        const std::uint16_t commandPort = CommandPort(program);
        ASSERT_NE(commandPort, 0);
        if (servedFirst) {
            EXPECT_TRUE(SignsIn(commandPort));
        }
        ASSERT_EQ(kill(program.Pid(), signal), 0);
        EXPECT_EQ(program.WaitForExit(5000), 0) << "signal " << signal;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StandinProgram, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

// A NAT query to an endpoint: true when [7][address][port] comes back.
bool AnswersNat(const std::string& address, std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    const char query = 7;
    sendto(fd, &query, 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    pollfd pfd{fd, POLLIN, 0};
    char answer[16];
    // Without an answer in two seconds n stays -1 and the result is false. The buffer is larger
    // than the 7 bytes expected, so a longer answer is not cut down to a matching length.
    const ssize_t n = poll(&pfd, 1, 2000) > 0 ? recv(fd, answer, sizeof answer, 0) : -1;
    // The socket was never bound, so it has a port only since sendto. sin_port is in network
    // order, as in the answer, so the two bytes at offset 5 (1 type byte plus 4 address bytes)
    // compare directly.
    sockaddr_in own{};
    socklen_t len = sizeof own;
    getsockname(fd, reinterpret_cast<sockaddr*>(&own), &len);
    close(fd);
    // Where the query came from: a loopback address and this socket's port.
    return n == 7 && answer[0] == 7 && answer[1] == 127 && std::memcmp(answer + 5, &own.sin_port, 2) == 0;
}

TEST_F(StandinProgramTest, RunsItsRelaysAndEachSignInGetsAnEndpointThatAnswersNatQueries)
{
    // Appended text still belongs to the [Standin] section, the last one in the file.
    std::ofstream(m_config, std::ios::app) << "SecondRelayAddress = 127.0.0.2\n";
    CStandinProgram program;
    ASSERT_TRUE(program.Start(m_config));
    const std::string ready = program.ReadyLine();
    EXPECT_NE(ready.find(" relay 127.0.0.1,127.0.0.2"), std::string::npos) << ready;
    unsigned nodePort = 0, commandPort = 0;
    ASSERT_EQ(
        std::sscanf(ready.c_str(), "standin ready: node 127.0.0.1:%u command 127.0.0.1:%u", &nodePort, &commandPort),
        2);
    CRawClient client;
    std::string version;
    ASSERT_TRUE(OpenCommandConnection(client, static_cast<std::uint16_t>(commandPort), version));
    ASSERT_TRUE(client.SendPacket(MakeLogin("alice", "alice-demo", "demo", version)));
    std::vector<std::pair<std::string, std::uint16_t>> relays;
    // The first item may take five seconds; after it, half a second of silence ends the list. This
    // way an unexpected third endpoint would be seen too.
    while (auto item = client.WaitFor("VUD_IM", "MCU_ITEM", relays.empty() ? 5000 : 500))
        relays.emplace_back(item->GetAttrib("ip0"), item->GetAttribUS("port"));
    ASSERT_EQ(relays.size(), 2u);
    EXPECT_EQ(relays[0].first, "127.0.0.1");
    EXPECT_EQ(relays[1].first, "127.0.0.2");
    for (const auto& [address, port] : relays)
        EXPECT_TRUE(AnswersNat(address, port)) << address << ":" << port;
    client.Close();
    // Signed out: the endpoints are gone.
    EXPECT_TRUE(WaitUntil([&] { return !AnswersNat(relays[0].first, relays[0].second); }, 5000));
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    EXPECT_EQ(program.WaitForExit(5000), 0);
}

TEST_F(StandinProgramTest, OutOfDescriptorsNewcomersAreClosedAndItRecovers)
{
    if (CStandinHarness::kSanitized)
        GTEST_SKIP() << "the sanitizers of the program need descriptors to check it";
    CStandinProgram program;
    ASSERT_TRUE(program.Start(m_config));
    const std::uint16_t commandPort = CommandPort(program);
    ASSERT_NE(commandPort, 0);
    // Sets the soft and hard limit of the running child from outside. Descriptors it already holds
    // stay open; the limit stops it from getting new ones.
    const rlimit few{64, 64};
    ASSERT_EQ(prlimit(program.Pid(), RLIMIT_NOFILE, &few, nullptr), 0);
    // More connections than the program has descriptors: those it cannot
    // take are closed at once, not left waiting.
    std::vector<std::unique_ptr<CRawClient>> crowd;
    // Connecting can succeed even when the program cannot accept, because the kernel completes the
    // handshake for a listening socket. Refusal therefore shows as a close afterwards.
    for (int i = 0; i < 80; ++i) {
        crowd.push_back(std::make_unique<CRawClient>());
        ASSERT_TRUE(crowd.back()->Connect(commandPort));
    }
    // 64 descriptors: the last twenty cannot have one.
    for (std::size_t i = 60; i < crowd.size(); ++i)
        EXPECT_TRUE(crowd[i]->WaitForClose(1000)) << "connection " << i;
    // A newcomer now: closed at once, while the program stays idle.
    const double cpuBefore = program.CpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        CRawClient newcomer;
        ASSERT_TRUE(newcomer.Connect(commandPort));
        EXPECT_TRUE(newcomer.WaitForClose(1000)) << "newcomer " << i;
    }
    // The condition is never true, so this is a plain one-second pause that gives the CPU
    // measurement a long enough window.
    WaitUntil([] { return false; }, 1000);
    // CPU time over wall time: 0.1 CPU seconds in 1.25 seconds is a share of 0.08. A loop spinning
    // on a failing accept would come close to 1.
    const double share = (program.CpuSeconds() - cpuBefore) /
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(share, 0.2) << "CPU seconds per second out of descriptors";
    RecordProperty("cpu_share_out_of_descriptors", std::to_string(share));

    // Dropping the crowd ends its connections and so frees descriptors in the program. The sign-in
    // that follows must then work within a second.
    crowd.clear();
    const auto freed = std::chrono::steady_clock::now();
    EXPECT_TRUE(SignsIn(commandPort));
    EXPECT_LT(std::chrono::steady_clock::now() - freed, std::chrono::seconds(1));
    std::printf("peak resident size of the program: %.1f MiB\n", double(program.PeakResidentKiB()) / 1024.0);
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    EXPECT_EQ(program.WaitForExit(5000), 0);
}

}  // namespace
