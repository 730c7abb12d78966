// The program itself, started as a second process: the command line is
// handled before the window layer starts, so these run without a display.
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "base/HeadlessLoop.h"
#include "base/testing/WaitUntil.h"
#include "handover/Handover.h"
#include "paths/UserFolders.h"
#include "shell/OCXMsgWnd.h"

extern char** environ;

namespace {

// Starts the program with args and blocks until it ends. Returns its exit code, or -1 if it could
// not be started or did not exit normally.
int RunQov(const std::vector<std::string>& args)
{
    std::vector<std::string> texts{KV_QOV_PROGRAM};
    texts.insert(texts.end(), args.begin(), args.end());
    // The pointers lead into texts, so they are taken after its last insert; later growth could
    // move the strings.
    std::vector<char*> argv;
    for (std::string& t : texts)
        argv.push_back(t.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Passing environ gives the child the variables changed by CScopedEnv.
    if (::posix_spawn(&pid, KV_QOV_PROGRAM, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CTarget : public IOCXMsgWndTarget {
public:
    void OpenSessionById(std::uint32_t userId) override { sessions.push_back(userId); }
    void StartCast(int castId, int castKind) override { casts.emplace_back(castId, castKind); }
    std::vector<std::uint32_t> sessions;
    std::vector<std::pair<int, int>> casts;
};

TEST(QovProgram, UnacceptedLineEndsWithoutAWindow)
{
    CScopedEnv noDisplay("DISPLAY", nullptr);
    EXPECT_EQ(RunQov({"a-lone-file.txt"}), 0);
    EXPECT_EQ(RunQov({"cmd=msg/uid=/"}), 0);
}

TEST(QovProgram, SecondInstanceHandsItsRequestsOver)
{
    CTempFolder tmp;
    // Set before the socket path is asked for and before the child starts, so both processes see
    // the same folder.
    CScopedEnv run("XDG_RUNTIME_DIR", tmp.Path().c_str());
    CScopedEnv noDisplay("DISPLAY", nullptr);
    CHeadlessLoop loop;
    CTarget target;
    COCXMsgWnd wnd(target, loop, kvhandover::MainProgramSocketPath());
    ASSERT_TRUE(wnd.Create());
    EXPECT_EQ(RunQov({"cmd=msg/uid=1234/"}), 0);
    EXPECT_EQ(RunQov({"tavmeet://scast&dom&bob&pw&77&live&1"}), 0);
    // Nothing ran the loop while RunQov blocked this thread. The child's exit code 0 therefore
    // does not depend on the target having been called.
    ASSERT_TRUE(WaitUntil(loop, [&] { return target.sessions.size() == 1 && target.casts.size() == 1; }));
    EXPECT_EQ(target.sessions[0], 1234u);
    EXPECT_EQ(target.casts[0], (std::pair<int, int>{77, 1}));
}

}  // namespace
