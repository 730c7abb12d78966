// The standin program itself: it starts with a settings file, prints its
// ready line, and stops cleanly on each of the stop signals, also on one
// that comes at once after the ready line.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "base/testing/WaitUntil.h"
#include "standin/RawClient.h"

extern char** environ;

namespace {

class CStandinProgram {
public:
    ~CStandinProgram()
    {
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
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::string program = KV_STANDIN_PROGRAM;
        std::string option = "--config";
        char* argv[] = {program.data(), option.data(), const_cast<char*>(config.c_str()), nullptr};
        const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        m_out = pipeFds[0];
        return rc == 0;
    }

    // The ready line, within the time.
    std::string ReadyLine(int timeoutMs = 10000)
    {
        std::string line;
        pollfd pfd{m_out, POLLIN, 0};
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
        if (!WaitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeoutMs))
            return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

class StandinProgram : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/standin-program-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        m_config = m_dir + "/standin.ini";
        std::ofstream(m_config) << "[Standin]\nDatabase = :memory:\nNodePort = 0\nCommandPort = 0\n"
                                   "HashIterations = 1000\n";
    }
    void TearDown() override
    {
        std::remove(m_config.c_str());
        rmdir(m_dir.c_str());
    }

    std::string m_dir;
    std::string m_config;
};

TEST_P(StandinProgram, StopsCleanlyOnTheSignal)
{
    const int signal = GetParam();
    for (bool servedFirst : {true, false}) {
        SCOPED_TRACE(servedFirst ? "after serving a sign-in" : "at once after the ready line");
        CStandinProgram program;
        ASSERT_TRUE(program.Start(m_config));
        const std::string ready = program.ReadyLine();
        unsigned nodePort = 0, commandPort = 0;
        ASSERT_EQ(std::sscanf(ready.c_str(), "standin ready: node 127.0.0.1:%u command 127.0.0.1:%u", &nodePort,
                              &commandPort),
                  2)
            << ready;
        if (servedFirst) {
            CRawClient client;
            std::string version;
            ASSERT_TRUE(OpenCommandConnection(client, static_cast<std::uint16_t>(commandPort), version));
            ASSERT_TRUE(client.SendPacket(MakeLogin("alice", "alice-demo", "demo", version)));
            auto login = client.WaitFor("VUD_IM", "LOGIN");
            ASSERT_TRUE(login);
            EXPECT_EQ(login->GetAttribUS("ret"), 0);
        }
        ASSERT_EQ(kill(program.Pid(), signal), 0);
        EXPECT_EQ(program.WaitForExit(5000), 0) << "signal " << signal;
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StandinProgram, ::testing::Values(SIGINT, SIGTERM, SIGHUP));

}  // namespace
