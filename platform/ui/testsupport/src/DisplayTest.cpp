#include "uitest/DisplayTest.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/log.h>
#include <wx/window.h>

// Last: its macros (None, Status...) clash with the names above.
#include <X11/Xlib.h>

extern char** environ;

namespace kvtest {

bool WindowManagerRunning()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    const Atom sel = XInternAtom(d, "WM_S0", False);
    const bool owned = XGetSelectionOwner(d, sel) != None;
    XCloseDisplay(d);
    return owned;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (wxTheApp)
            wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void Settle(int ms)
{
    WaitUntil([] { return false; }, ms);
}

GuiEnvironment::GuiEnvironment(GuiOptions options) : m_options(std::move(options)) {}

void GuiEnvironment::SetUp()
{
    m_lock = open("/tmp/kv-skin-display-tests.lock", O_RDWR | O_CREAT, 0666);
    if (m_lock >= 0)
        flock(m_lock, LOCK_EX);
    if (m_options.startWindowManager && !WindowManagerRunning() && std::filesystem::exists("/usr/bin/openbox")) {
        char arg0[] = "openbox";
        char arg1[] = "--sm-disable";
        char* argv[] = {arg0, arg1, nullptr};
        if (posix_spawn(&m_wm, "/usr/bin/openbox", nullptr, nullptr, argv, environ) == 0)
            WaitUntil(WindowManagerRunning, 5000);
        else
            m_wm = 0;
    }
    // wxWidgets keeps argv for the program's life.
    static int argc = 1;
    static std::string name;
    name = m_options.programName;
    static char* argv[] = {name.data(), nullptr};
    wxApp::SetInstance(new wxApp());
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(wxEntryStart(argc, argv)) << "cannot open the display " << (display ? display : "(none)");
    // A logged error must not open a modal box that waits for a click no
    // test gives: the log goes to the test's output.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    wxTheApp->CallOnInit();
    if (m_options.afterStart)
        m_options.afterStart();
}

void GuiEnvironment::TearDown()
{
    if (m_options.beforeStop)
        m_options.beforeStop();
    wxEntryCleanup();
    if (m_wm > 0) {
        kill(m_wm, SIGTERM);
        waitpid(m_wm, nullptr, 0);
    }
    if (m_lock >= 0)
        close(m_lock);
}

CRect ScreenRect(const wxWindow* w)
{
    const wxPoint p = w->GetScreenPosition();
    const wxSize s = w->GetSize();
    return CRect(p.x, p.y, p.x + s.x, p.y + s.y);
}

void ExpectImageMatchesReference(const wxImage& shot, const std::string& dataDir, const std::string& name,
                                 double maxMean, double maxBad)
{
    ASSERT_TRUE(shot.IsOk());
    const std::string ref = dataDir + "/" + name + ".png";
    const std::string out = std::filesystem::current_path().string() + "/" + name + ".actual.png";
    shot.SaveFile(out, wxBITMAP_TYPE_PNG);
    if (std::getenv("KV_UPDATE_REFERENCE")) {
        ASSERT_TRUE(shot.SaveFile(ref, wxBITMAP_TYPE_PNG));
        return;
    }
    wxImage expected;
    ASSERT_TRUE(expected.LoadFile(ref, wxBITMAP_TYPE_PNG)) << "no reference picture " << ref
                                                           << "; run once with KV_UPDATE_REFERENCE=1";
    const CImageDiff diff = CompareImages(shot, expected);
    EXPECT_LT(diff.meanDelta, maxMean) << "see " << out;
    EXPECT_LT(diff.badFraction, maxBad) << "see " << out;
}

void ExpectMatchesReference(const CRect& rect, const std::string& dataDir, const std::string& name, double maxMean,
                            double maxBad)
{
    ExpectImageMatchesReference(GrabScreen(rect), dataDir, name, maxMean, maxBad);
}

}  // namespace kvtest
