#pragma once
// The program in a test: a copy of qov in a fresh application folder with
// the build's libraries, started and waited for, and a fixture that has it
// sign in as alice to the stand-in servers of the test's process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "standin/StandinHarness.h"

extern char** environ;

namespace qovtest {

namespace fs = std::filesystem;

// A copy of the program in a fresh application folder (its settings file
// and data are found beside it), with the libraries of the build.
class CQovFolder {
public:
    CQovFolder()
    {
        const fs::path bin = fs::path(KV_QOV_PROGRAM).parent_path();
        fs::copy_file(KV_QOV_PROGRAM, m_tmp / "qov");
        fs::copy_file(bin / "version.xml", m_tmp / "version.xml");
        fs::copy_file(bin / "tqa.db", m_tmp / "tqa.db");
        fs::create_directory_symlink(bin / "Skins", m_tmp / "Skins");
        fs::create_directory_symlink(bin / "Languages", m_tmp / "Languages");
        fs::create_directory_symlink(bin / "VUVIVITAB", m_tmp / "VUVIVITAB");
        fs::create_directory_symlink(bin / "Webs", m_tmp / "Webs");
        m_libs = bin.string();
    }
    const CTempFolder& Tmp() const { return m_tmp; }
    std::string Log() const
    {
        std::ifstream in(m_tmp / "qov.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Starts the copy with its standard error in qov.log (or log).
    pid_t Start(const std::vector<std::string>& args, const std::string& log = "qov.log", bool withDisplay = true)
    {
        std::vector<std::string> texts{m_tmp / "qov"};
        texts.insert(texts.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& t : texts)
            argv.push_back(t.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string var(*e);
            if (var.rfind("LD_LIBRARY_PATH=", 0) != 0 && var.rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
                (withDisplay || var.rfind("DISPLAY=", 0) != 0))
                env.push_back(var);
        }
        env.push_back("LD_LIBRARY_PATH=" + m_libs);
        env.push_back("XDG_RUNTIME_DIR=" + m_tmp.Path());
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string logPath = m_tmp / log;
        posix_spawn_file_actions_addopen(&actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, texts[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }

private:
    CTempFolder m_tmp;
    std::string m_libs;
};

// The exit status, or -1 when the process did not end in time (it is then
// killed).
inline int WaitExit(pid_t pid, int timeoutMs)
{
    int status = 0;
    if (WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs))
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// What a command of the display's tools printed; empty when it failed.
inline std::string Tool(const std::string& command)
{
    std::string out;
    if (FILE* f = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, f))
            out += buf;
        pclose(f);
    }
    return out;
}

// The first of the program's windows (xdotool, by its class) whose title
// is exactly title, as the window manager reads it (_NET_WM_NAME: the
// toolkit gives a Chinese title no WM_NAME outside a UTF-8 locale). Shown
// ones only when asked.
inline std::string WindowTitled(const std::string& title, bool shownOnly = true)
{
    const std::string ids = Tool(std::string("xdotool search ") + (shownOnly ? "--onlyvisible " : "") + "--class qov");
    std::size_t at = 0;
    while (at < ids.size()) {
        const std::size_t end = ids.find('\n', at);
        const std::string id = ids.substr(at, end - at);
        at = end == std::string::npos ? ids.size() : end + 1;
        if (!id.empty() && Tool("xprop -id " + id + " _NET_WM_NAME").find("\"" + title + "\"") != std::string::npos)
            return id;
    }
    return {};
}

inline void KeepScreenshot(const std::string& windowId, const std::string& name)
{
    Tool("import -window " + windowId + " " + name + ".png");
}

// The settings of a copy that signs in as user to the stand-in's node
// server at port as it starts.
inline void WriteSignIn(const CQovFolder& qov, int port, const std::string& user, const std::string& password)
{
    std::ofstream(qov.Tmp() / "VUVIVI.INI")
        << "[Login]\nServerIP=127.0.0.1\nServerPort=" << port
        << "\nReconnectInterval=5\n[messenger_login]\nuserid_count=1\nuserid_0=" << user << "\nuserid_sel=" << user
        << "\nuserid_password=" << password << "\nuserid_domain=demo\nuserid_save=1\nauto_login=1\n";
}

class QovSignedIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.Start()) << harness.LastError();
        WriteSignIn(qov, harness.NodePort(), "alice", "alice-demo");
    }
    bool WaitLog(const std::string& text, int timeoutMs = 10000)
    {
        return WaitUntil([&] { return qov.Log().find(text) != std::string::npos; }, timeoutMs);
    }
    CStandinHarness harness;
    CQovFolder qov;
};

// Two copies, alice's and bob's, set to sign in to the stand-in servers of
// the test's process; whichever a test starts is stopped at its end.
class QovTwoUsers : public ::testing::Test {
protected:
    static constexpr std::uint32_t kAlice = 1001, kBob = 1002;

    void SetUp() override
    {
        ASSERT_TRUE(harness.Start()) << harness.LastError();
        WriteSignIn(alice, harness.NodePort(), "alice", "alice-demo");
        WriteSignIn(bob, harness.NodePort(), "bob", "bob-demo");
    }
    void TearDown() override
    {
        for (pid_t* pid : {&alicePid, &bobPid})
            if (*pid > 0) {
                kill(*pid, SIGTERM);
                EXPECT_EQ(WaitExit(*pid, 10000), 0);
                *pid = -1;
            }
    }
    static bool WaitLog(const CQovFolder& qov, const std::string& text, int timeoutMs = 10000)
    {
        return WaitUntil([&] { return qov.Log().find(text) != std::string::npos; }, timeoutMs);
    }
    void SignIn(CQovFolder& qov, pid_t& pid, const std::string& name, std::uint32_t id)
    {
        pid = qov.Start({});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitLog(qov, "signed in as " + name)) << qov.Log();
        ASSERT_TRUE(WaitUntil([&] { return harness.Server().IsOnline(id); }));
    }

    CStandinHarness harness;
    CQovFolder alice, bob;
    pid_t alicePid = -1, bobPid = -1;
};

}  // namespace qovtest
