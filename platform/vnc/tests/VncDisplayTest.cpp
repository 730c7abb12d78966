// Real VNC programs from Debian against our server and viewer on an X
// display, through loopback TCP in place of the host's channel: vncsnapshot
// photographs the shared screen, xtightvncviewer (on a second display,
// driven with xdotool) moves the sharer's pointer, our viewer shows and
// drives x11vnc's screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <rfb/rfb.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "VncBridge.h"
#include "VncViewerCore.h"
#include "X11Screen.h"
#include "uitest/SecondDisplay.h"
#include "vnc/VncDll.h"

namespace kvvnc {
namespace {

using test::CServerBridge;
using test::CViewerBridge;
using test::WaitFor;

// The child gets its own DISPLAY, so the test's environment is untouched. A program that cannot be
// started ends with 127, as in a shell, and shows up as that code in WaitExit. Its output goes to
// /dev/null, except stderr when KV_VNC_VERBOSE is set.
pid_t Spawn(const std::vector<std::string>& args, const char* display = nullptr)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (display)
            ::setenv("DISPLAY", display, 1);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        if (!std::getenv("KV_VNC_VERBOSE"))
            ::dup2(null, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Blocks with no time limit and reaps the child. A program ended by a signal has no exit code and
// gives -1.
int WaitExit(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// SIGTERM, then SIGKILL for a program that takes too long to go.
void Stop(pid_t pid)
{
    // kill takes 0 and negative numbers as process groups, and -1 as every process it may signal,
    // so a failed fork must not get that far.
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    if (!WaitFor([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 2000)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// The screen as X has it, 0x00RRGGBB.
std::vector<std::uint32_t> XShot(Display* dpy, int x, int y, int w, int h)
{
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            px[static_cast<std::size_t>(r) * w + c] = XGetPixel(img, c, r) & 0xffffff;
    XDestroyImage(img);
    return px;
}

// Mean difference per colour channel.
double MeanDiff(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    // Different sizes or no pixels give a value far above the callers' limits, so a missing
    // picture cannot pass as a match.
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int s : {0, 8, 16})
            sum += std::abs(static_cast<int>((a[i] >> s) & 0xff) - static_cast<int>((b[i] >> s) & 0xff));
    // Three channels a pixel: one pixel of 0x102030 against 0x132030 sums to 3 and gives 1.0, on a
    // scale up to 255.
    return sum / (3.0 * static_cast<double>(a.size()));
}

// ImageMagick's convert turns the file into a binary PPM: a text header, then three bytes a pixel.
// False if the conversion fails, the header is of another kind or the pixels end early.
bool ReadPicture(const std::string& path, std::vector<std::uint32_t>& px, int& w, int& h)
{
    const std::string ppm = path + ".ppm";
    if (WaitExit(Spawn({"convert", path, ppm})) != 0)
        return false;
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> w >> h >> max;
    // A single whitespace byte ends the header; skipping more could eat pixels that look like
    // spaces.
    in.get();
    if (magic != "P6" || max != 255)
        return false;
    px.assign(static_cast<std::size_t>(w) * h, 0);
    for (auto& p : px) {
        unsigned char rgb[3];
        in.read(reinterpret_cast<char*>(rgb), 3);
        p = (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
    }
    return static_cast<bool>(in);
}

// Plays the host to our server: what the server sends arrives in OnServerData and goes to the
// bridge, and what a VNC program sends comes back from the bridge through server->OnData. Tests
// that share the screen call ShareOnTcp first, which sets the server, bridge, password file and
// display number.
class VncDisplay : public ::testing::Test, public IWinVNCDllNotify {
protected:
    void SetUp() override
    {
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        sw = DisplayWidth(dpy, DefaultScreen(dpy));
        sh = DisplayHeight(dpy, DefaultScreen(dpy));
        dir = std::filesystem::temp_directory_path() / ("vnc_display_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ShowPattern();
    }

    void TearDown() override
    {
        // The bridge's thread is joined first, as its callback uses server. TearDown also runs
        // after a failed SetUp, so the members are checked before use.
        bridge.reset();
        if (server)
            server->Release();
        if (pattern)
            XDestroyWindow(dpy, pattern);
        if (dpy)
            XCloseDisplay(dpy);
        std::filesystem::remove_all(dir);
    }

    // Blocks of colour over the whole screen, as the window's background, so
    // X paints it without us.
    void ShowPattern()
    {
        const int scr = DefaultScreen(dpy);
        Pixmap pm = XCreatePixmap(dpy, DefaultRootWindow(dpy), static_cast<unsigned>(sw), static_cast<unsigned>(sh),
                                  static_cast<unsigned>(DefaultDepth(dpy, scr)));
        GC gc = XCreateGC(dpy, pm, 0, nullptr);
        const unsigned long colours[] = {0xc03020, 0x20a040, 0x2040c0, 0xf0f0f0, 0x202020, 0xa0a000, 0x00a0a0};
        for (int y = 0; y < sh; y += 40)
            for (int x = 0; x < sw; x += 64) {
                // Blocks side by side are 1 apart in the list and blocks above each other 3 apart,
                // modulo 7, so these neighbours never share a colour. At x 128, y 40 the index is
                // 2 + 3 = 5.
                XSetForeground(dpy, gc, colours[(x / 64 + y / 40 * 3) % 7]);
                XFillRectangle(dpy, pm, gc, x, y, 64, 40);
            }
        XFreeGC(dpy, gc);
        XSetWindowAttributes a{};
        // Keeps a window manager from moving, framing or resizing it, so the pattern covers the
        // screen from 0,0.
        a.override_redirect = True;
        a.background_pixmap = pm;
        pattern = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, static_cast<unsigned>(sw), static_cast<unsigned>(sh),
                                0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixmap, &a);
        XMapRaised(dpy, pattern);
        // The X server keeps the pixmap while the window has it as background.
        XFreePixmap(dpy, pm);
        XSync(dpy, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    void OnServerData(const void* d, int n) override
    {
        // Data sent before ShareOnTcp has made the bridge is dropped.
        if (bridge)
            bridge->OnServerData(d, n);
    }

    // Our server on this display, reached at 127.0.0.1:5900+number.
    void ShareOnTcp()
    {
        server = CreateWinVNCImpl(this);
        ASSERT_NE(server, nullptr);
        server->Accept();
        std::vector<std::uint8_t> buf(8192);
        int len = static_cast<int>(buf.size());
        server->GetInitData(buf.data(), &len);
        InitData init;
        ASSERT_TRUE(ParseInitData(buf.data(), static_cast<std::size_t>(len), init));
        password = init.password;
        passwdFile = (dir / "passwd").string();
        rfbEncryptAndStorePasswd(const_cast<char*>(password.c_str()), const_cast<char*>(passwdFile.c_str()));
        // vncsnapshot and xtightvncviewer take a display number, not a port.
        std::mt19937 rng(static_cast<unsigned>(::getpid()));
        int fd = -1;
        for (int i = 0; i < 50 && fd < 0; ++i) {
            // Display numbers 100 to 4099 are ports 6000 to 9999. Taken ones are skipped by trying
            // again, and the seed from the process id sends parallel runs down different
            // sequences.
            vncDisplay = 100 + static_cast<int>(rng() % 4000);
            fd = test::Listen(5900 + vncDisplay);
        }
        ASSERT_GE(fd, 0);
        bridge = std::make_unique<CViewerBridge>([this](const void* d, int n) { server->OnData(d, n); }, fd);
    }

    std::string Target() const { return "127.0.0.1:" + std::to_string(vncDisplay); }

    Display* dpy = nullptr;
    int sw = 0, sh = 0;
    Window pattern = 0;
    std::filesystem::path dir;
    IWinVNCDll* server = nullptr;
    std::unique_ptr<CViewerBridge> bridge;
    std::string password;
    std::string passwdFile;
    int vncDisplay = 0;
};

// A shared window that goes away leaves the screen with no area of it, and
// the process keeps the error handler it had: an error of another
// connection still reaches that one.
TEST(X11ScreenErrors, AVanishedWindowHasNoAreaAndOtherConnectionsKeepTheirHandler)
{
    // Static, since an XErrorHandler is a plain function pointer and its lambda cannot capture.
    static int others = 0;
    const XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) {
        ++others;
        return 0;
    });
    std::unique_ptr<kvvnc::IScreenSource> screen = kvvnc::OpenX11Screen(nullptr);
    ASSERT_NE(screen, nullptr);
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 10, 20, 50, 40, 0, 0, 0);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    XChangeWindowAttributes(dpy, window, CWOverrideRedirect, &a);
    XMapWindow(dpy, window);
    // Two connections have no order between them: the sync makes sure the window is mapped before
    // the screen's connection asks about it.
    XSync(dpy, False);
    kvvnc::Area area;
    ASSERT_TRUE(screen->WindowArea(window, area));
    EXPECT_EQ(area.w, 50);
    EXPECT_EQ(area.h, 40);
    XDestroyWindow(dpy, window);
    XSync(dpy, False);
    EXPECT_FALSE(screen->WindowArea(window, area));
    // The failed lookup was an error on the screen's own connection, which must not reach the
    // test's handler.
    EXPECT_EQ(others, 0);
    // The window is gone for the test's connection too.
    XMapWindow(dpy, window);
    // Errors arrive asynchronously; the sync brings this one in before the count is read.
    XSync(dpy, False);
    EXPECT_EQ(others, 1);
    screen.reset();
    XCloseDisplay(dpy);
    XSetErrorHandler(before);
}

TEST_F(VncDisplay, VncSnapshotWithTheSharesPasswordCapturesTheScreenAndARegion)
{
    ShareOnTcp();
    struct Case {
        const char* note;
        bool region;
        int x, y, w, h;
    } cases[] = {{"whole screen", false, 0, 0, sw, sh}, {"region", true, 100, 80, 320, 240}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        server->SetFullScreen(!c.region);
        server->SetRegionShare(c.region);
        // Takes edges, not a size: the region case passes 100, 80, 420, 320.
        server->SetRegion(c.x, c.y, c.x + c.w, c.y + c.h);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const std::string out = (dir / (std::string(c.note) + ".jpg")).string();
        ASSERT_EQ(WaitExit(Spawn({"vncsnapshot", "-quiet", "-nocursor", "-passwd", passwdFile, Target(), out})), 0);
        std::vector<std::uint32_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(ReadPicture(out, px, w, h));
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_LT(MeanDiff(px, XShot(dpy, c.x, c.y, c.w, c.h)), 6.0);
    }
    // Another password gets nothing.
    const std::string wrong = (dir / "wrong").string();
    rfbEncryptAndStorePasswd(const_cast<char*>("nottheone"), const_cast<char*>(wrong.c_str()));
    const std::string out = (dir / "refused.jpg").string();
    EXPECT_NE(WaitExit(Spawn({"vncsnapshot", "-quiet", "-passwd", wrong, Target(), out})), 0);
    EXPECT_FALSE(std::filesystem::exists(out));
}

using kvtest::SecondDisplay;

bool PointerAt(Display* dpy, int& x, int& y)
{
    Window root, child;
    int wx, wy;
    unsigned mask;
    return XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &x, &y, &wx, &wy, &mask);
}

TEST_F(VncDisplay, ARealViewerMovesTheSharersPointerOnlyWithRemoteControl)
{
    SecondDisplay b;
    ASSERT_FALSE(b.name.empty());
    if (std::getenv("KV_VNC_VERBOSE"))
        std::fprintf(stderr, "second display [%s]\n", b.name.c_str());
    ShareOnTcp();
    // The region is 640x480 with its corner at 200,100, so the viewer's 0,0 is not the screen's
    // and a missing offset would show.
    server->SetFullScreen(false);
    server->SetRegionShare(true);
    server->SetRegion(200, 100, 840, 580);
    for (bool control : {false, true}) {
        SCOPED_TRACE(control ? "remote control" : "view only");
        server->SetRemoteControl(control);
        // A known spot outside the region, so a move in either round can be told from a pointer
        // left where the last round put it.
        XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, 7, 9);
        XSync(dpy, False);
        const pid_t viewer = Spawn({"xtightvncviewer", "-passwd", passwdFile, "-encodings", "tight",
                                    "127.0.0.1::" + std::to_string(5900 + vncDisplay)},
                                   b.name.c_str());
        // The viewer's window is titled with the desktop's name; no window
        // manager there, so the window's inside is the shared area.
        bool found = false;
        // xdotool's --sync waits for the viewer's window to exist, so the first step also waits
        // for the connection. The steps go to 100,200, then 110,205, then 120,210.
        for (int step = 0; step < 3; ++step) {
            const pid_t move = Spawn({"xdotool", "search", "--sync", "--name", "kvvnc", "mousemove", "--window", "%1",
                                      std::to_string(100 + step * 10), std::to_string(200 + step * 5)},
                                     b.name.c_str());
            found = WaitFor([&] { return ::waitpid(move, nullptr, WNOHANG) == move; }, 8000);
            if (!found)
                Stop(move);
            ASSERT_TRUE(found);
        }
        int x = 0, y = 0;
        if (control) {
            // The last step's 120,210 in the window plus the region's corner 200,100.
            EXPECT_TRUE(WaitFor([&] { return PointerAt(dpy, x, y) && x == 320 && y == 310; }, 4000))
                << "pointer at " << x << "," << y;
        } else {
            // Nothing happening cannot be waited for, so a stray move gets time to show first.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            ASSERT_TRUE(PointerAt(dpy, x, y));
            EXPECT_EQ(x, 7);
            EXPECT_EQ(y, 9);
        }
        Stop(viewer);
    }
}

TEST_F(VncDisplay, OurViewerShowsAndControlsX11vncsScreen)
{
    std::mt19937 rng(static_cast<unsigned>(::getpid()) * 7u);
    int port = 0;
    for (int i = 0; i < 50 && !port; ++i) {
        // Ports 20000 to 39999. Listen shows that the port is free, then it is closed so that
        // x11vnc can bind it.
        const int p = 20000 + static_cast<int>(rng() % 20000);
        const int fd = test::Listen(p);
        if (fd >= 0) {
            ::close(fd);
            port = p;
        }
    }
    ASSERT_NE(port, 0);
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    const pid_t x11vnc = Spawn({"x11vnc", "-display", display, "-rfbport", std::to_string(port), "-localhost",
                                "-passwd", "Pa55word", "-shared", "-forever", "-nocursor", "-noxdamage", "-quiet"});
    ASSERT_TRUE(WaitFor(
        [&] {
            const int fd = test::ConnectTcp(port);
            if (fd >= 0)
                ::close(fd);
            return fd >= 0;
        },
        10000));

    // far and viewer call each other, so far is declared empty, viewer is built with a callback
    // that checks it, and far is made last. farMutex guards the pointer, since sends may come
    // while it is set or reset.
    std::unique_ptr<CServerBridge> far;
    std::mutex farMutex;
    CVncViewerCore::Events ev;
    ev.send = [&](const void* d, int n) {
        std::lock_guard lock(farMutex);
        if (far)
            far->OnViewerData(d, n);
    };
    CVncViewerCore viewer(std::move(ev));
    {
        std::lock_guard lock(farMutex);
        far = std::make_unique<CServerBridge>([&](const void* d, int n) { viewer.OnData(d, n); }, port);
    }
    const auto init = MakeInitData(InitData{"Pa55word", sw, sh});
    viewer.OnData(init.data(), static_cast<int>(init.size()));
    const auto screen = XShot(dpy, 0, 0, sw, sh);
    double diff = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
            std::vector<std::uint32_t> px;
            int w = 0, h = 0;
            // Snapshot may have nothing yet or a half-drawn picture, so it is tried until the
            // difference is small; diff keeps the last value for the message.
            return viewer.Snapshot(px, w, h) && (diff = MeanDiff(px, screen)) < 4.0;
        },
        8000))
        << "mean difference " << diff;
    // x11vnc shares the whole display, so viewer and screen coordinates are the same. Mask 0 is a
    // move with no button held.
    viewer.Pointer(321, 234, 0);
    int x = 0, y = 0;
    EXPECT_TRUE(WaitFor([&] { return PointerAt(dpy, x, y) && x == 321 && y == 234; }, 4000))
        << "pointer at " << x << "," << y;
    // x11vnc first: a write to it that waits (x11vnc busy with the display)
    // fails then instead of holding the bridge.
    Stop(x11vnc);
    {
        std::lock_guard lock(farMutex);
        // far's callback uses viewer, which would be destroyed before far at the end of the scope,
        // so far has to go first.
        far.reset();
    }
}

}  // namespace
}  // namespace kvvnc
