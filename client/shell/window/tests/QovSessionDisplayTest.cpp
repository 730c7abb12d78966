// The program's session windows as the display's own tools see them
// (xdotool, wmctrl, xprop), under a window manager: a chat request opens
// the contact's window, the window manager closes it and a new request
// opens a fresh one; a contact's message opens her window iconic and asking
// for attention. Screenshots are kept beside the test's output.
#include <gtest/gtest.h>

#include <string>

#include "QovProgram.h"
#include "base/CmdPacket.h"
#include "standin/RawClient.h"

namespace {

using namespace qovtest;

class QovSession : public QovSignedIn {
protected:
    void SignIn()
    {
        pid = qov.Start({});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitLog("signed in as alice")) << qov.Log();
        ASSERT_TRUE(WaitUntil([&] { return harness.Server().IsOnline(1001); }));
    }
    void TearDown() override
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        EXPECT_EQ(WaitExit(pid, 10000), 0) << qov.Log();
    }
    pid_t pid = -1;
};

TEST_F(QovSession, AChatRequestOpensTheWindowWhichTheWindowManagerCloses)
{
    ASSERT_NO_FATAL_FAILURE(SignIn());
    const std::string title = "与 鲍勃 交谈中";
    ASSERT_GT(qov.Start({"cmd=msg/uid=1002/"}, "second.log"), 0);
    std::string first;
    ASSERT_TRUE(WaitUntil([&] { return !(first = WindowTitled(title)).empty(); }, 10000)) << qov.Log();
    EXPECT_EQ(Tool("xprop -id " + first + " WM_STATE").find("Iconic"), std::string::npos) << "asked for: shown";
    KeepScreenshot(first, "QovSessionWindow");

    // Closed through the window manager: the window goes, and a new request
    // opens a fresh one.
    Tool("wmctrl -i -c " + first);
    ASSERT_TRUE(WaitUntil([&] { return WindowTitled(title, false).empty(); }, 10000)) << qov.Log();
    ASSERT_GT(qov.Start({"cmd=msg/uid=1002/"}, "third.log"), 0);
    std::string again;
    ASSERT_TRUE(WaitUntil([&] { return !(again = WindowTitled(title)).empty(); }, 10000)) << qov.Log();
    EXPECT_NE(again, first);
}

TEST_F(QovSession, AMessageFromAContactOpensHerWindowIconicAskingForAttention)
{
    ASSERT_NO_FATAL_FAILURE(SignIn());
    std::uint32_t carolId = 0;
    auto carol = harness.SignIn("carol", "carol-demo", &carolId);
    ASSERT_TRUE(carol) << harness.LastError();
    CCmdPacket message("VUD_IM", "MESSAGE", carolId, 1001);
    message.PutAttrib("msg", "hello alice");
    ASSERT_TRUE(carol->SendPacket(message));
    std::string id;
    ASSERT_TRUE(WaitUntil([&] { return !(id = WindowTitled("与 卡罗尔 交谈中", false)).empty(); }, 10000)) << qov.Log();
    EXPECT_TRUE(
        WaitUntil([&] { return Tool("xprop -id " + id + " WM_STATE").find("Iconic") != std::string::npos; }, 5000))
        << Tool("xprop -id " + id + " WM_STATE");
    EXPECT_NE(Tool("xprop -id " + id + " WM_HINTS").find("rgency"), std::string::npos)
        << Tool("xprop -id " + id + " WM_HINTS");
    KeepScreenshot("root", "QovSessionIconic");
}

}  // namespace
