// The program itself, signed in to the stand-in servers of this process: a
// second instance hands its chat request over and ends, the first ends
// cleanly when it is asked to, the session windows open, close and open
// again as the display's own tools see them, and the signed-in program holds
// neither the web engine nor a GL driver nor FFmpeg until a web pane opens.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/display.h>
#include <wx/image.h>

#include "MappedFiles.h"
#include "QovProgram.h"
#include "TempFolder.h"
#include "base/CmdPacket.h"
#include "standin/RawClient.h"
#include "standin/StandinHarness.h"
#include "ui/Screenshot.h"
#include "uitest/DisplayTest.h"

// Last: its macros (None, Status...) clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace fs = std::filesystem;

namespace {

using namespace qovtest;

// A left click at a screen point, as the user's pointer makes it.
bool ClickAt(CPoint at)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    const bool ok = XTestQueryExtension(d, &event, &error, &major, &minor);
    if (ok) {
        XTestFakeMotionEvent(d, -1, at.x, at.y, CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
    }
    XCloseDisplay(d);
    return ok;
}

// Whether a child of parent runs under a command name starting with name.
bool HasChild(pid_t parent, const std::string& name)
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat))
            continue;
        // pid (comm) state ppid ...: comm may hold spaces and parentheses.
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const std::string comm = stat.substr(open + 1, close - open - 1);
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && comm.rfind(name, 0) == 0)
            return true;
    }
    return false;
}

class QovRun : public QovSignedIn {};

TEST_F(QovRun, SignsInAndEndsWithStatusZeroWhenAskedTo)
{
    const pid_t pid = qov.Start({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitLog("signed in as alice")) << qov.Log();
    EXPECT_TRUE(WaitUntil([&] { return harness.Server().IsOnline(1001); }));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 10000), 0) << qov.Log();
    // It logged out on its way.
    EXPECT_TRUE(WaitUntil([&] { return !harness.Server().IsOnline(1001); }));
}

TEST_F(QovRun, AfterSignInItLogsItsLocalAndPublicAddressesFromTheNatDiscovery)
{
    const pid_t pid = qov.Start({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitLog("signed in as alice")) << qov.Log();
    // The first relay answers the NAT query from the local relay's socket:
    // on loopback the public port it saw is the local relay's UDP port.
    ASSERT_TRUE(WaitLog("外网地址：")) << qov.Log();
    std::smatch m;
    const std::string log = qov.Log();
    ASSERT_TRUE(std::regex_search(
        log, m, std::regex("内网地址：([0-9.]+)\\((\\d+)\\):(\\d+) 外网地址：([0-9.]+)\\((\\d+)\\):(\\d+)")))
        << log;
    EXPECT_NE(m[3].str(), "0");
    EXPECT_EQ(m[5].str(), "2130706433") << "the address the relay saw, 127.0.0.1";
    EXPECT_EQ(m[6].str(), m[3].str());
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 10000), 0) << qov.Log();
}

TEST_F(QovRun, ASecondInstanceHandsItsChatRequestOverAndEnds)
{
    const pid_t first = qov.Start({});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitLog("signed in as alice")) << qov.Log();
    const pid_t second = qov.Start({"cmd=msg/uid=1002/"}, "second.log");
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitExit(second, 10000), 0);
    EXPECT_TRUE(WaitLog("session requested with user 1002")) << qov.Log();
    kill(first, SIGTERM);
    EXPECT_EQ(WaitExit(first, 10000), 0) << qov.Log();
}

TEST_F(QovRun, SignedInItHoldsNoWebEngineGLDriverOrCodecsUntilTheTabBrowserOpens)
{
    // A web tab on the tab bar; no service site, so no mini home page
    // loads after the sign-in.
    std::ofstream(qov.Tmp() / "VUVIVI.INI", std::ios::app) << "[TabConfig]\nitem3=在线客服,service\n";
    const pid_t pid = qov.Start({});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitLog("signed in as alice")) << qov.Log();
    const std::initializer_list<std::string_view> engine = {"libwebkit2gtk", "libjavascriptcoregtk", "libflite",
                                                            "libwx_gtk3u_webview", "libKVWebView"};
    // Mesa's GL dispatch, its software rasteriser and the shader compiler
    // under it.
    const std::initializer_list<std::string_view> gl = {"libGLX_mesa", "swrast_dri", "kms_swrast_dri", "libLLVM"};
    // FFmpeg and what it is built against (x264 among them, which the
    // capture-card channels encode with) come with the first coder, camera
    // or card channel.
    const std::initializer_list<std::string_view> codecs = {"libavcodec", "libavdevice", "libavfilter",
                                                            "libswscale", "libSDL2",     "libx264"};
    EXPECT_EQ(kvtest::MappedLibraries(kvtest::MappedFiles(pid), engine), "");
    EXPECT_EQ(kvtest::MappedLibraries(kvtest::MappedFiles(pid), gl), "");
    // The VNC layer and the VNC libraries under it come with the first
    // desktop share, invitation or view.
    const std::initializer_list<std::string_view> vnc = {"libKVVnc", "libvncserver", "libvncclient"};
    EXPECT_EQ(kvtest::MappedLibraries(kvtest::MappedFiles(pid), codecs), "");
    EXPECT_EQ(kvtest::MappedLibraries(kvtest::MappedFiles(pid), vnc), "");

    // The tab's first picture (of five) is what an unchosen tab shows.
    wxImage strip(wxString::FromUTF8(KV_BIN_DIR "/VUVIVITAB/leftTab_default.bmp"), wxBITMAP_TYPE_BMP);
    ASSERT_TRUE(strip.IsOk());
    const wxImage tab = strip.GetSubImage(wxRect(0, 0, strip.GetWidth() / 5, strip.GetHeight()));
    std::optional<CPoint> at;
    ASSERT_TRUE(WaitUntil([&] { return (at = kvtest::FindOnScreen(tab)).has_value(); }, 10000))
        << "no service tab on screen";
    ASSERT_TRUE(ClickAt(CPoint(at->x + tab.GetWidth() / 2, at->y + tab.GetHeight() / 2)));
    // The engine comes in with the pane's browser and starts its page
    // process.
    EXPECT_TRUE(WaitUntil([&] { return !kvtest::MappedLibraries(kvtest::MappedFiles(pid), {"libwebkit2gtk"}).empty(); },
                          15000));
    EXPECT_TRUE(WaitUntil([&] { return HasChild(pid, "WebKitWebProces"); }, 15000));
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 10000), 0) << qov.Log();
}

TEST_F(QovRun, WithoutAWindowLayerItEndsWithAnErrorStatus)
{
    // No display: nothing can be shown, and the program ends with a failure
    // status instead of staying on as an invisible process.
    const pid_t pid = qov.Start({}, "qov.log", false);
    ASSERT_GT(pid, 0);
    EXPECT_NE(WaitExit(pid, 10000), 0);
}

}  // namespace
