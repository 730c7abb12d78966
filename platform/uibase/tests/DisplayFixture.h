#pragma once
// What the display tests of the controls share: the GUI started once per
// test program, a window manager when the display has none, one screen for
// one test program at a time, and the comparison of a window's picture with
// a reference picture.
//
// ctest runs each case as its own program, in parallel: the lock (the same
// file the skin's display tests take) keeps other windows off the screen
// while a case photographs or clicks its own.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Xlib.h>

#include <wx/app.h>
#include <wx/window.h>

#include "ui/Screenshot.h"

extern char** environ;

namespace kvtest {

inline bool WindowManagerRunning()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    const Atom sel = XInternAtom(d, "WM_S0", False);
    const bool owned = XGetSelectionOwner(d, sel) != None;
    XCloseDisplay(d);
    return owned;
}

inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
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

// Lets the event loop run for a while (paints, window-manager replies).
inline void Settle(int ms = 300)
{
    WaitUntil([] { return false; }, ms);
}

class GuiEnvironment : public ::testing::Environment {
public:
    explicit GuiEnvironment(std::function<void()> afterStart = {}) : m_afterStart(std::move(afterStart)) {}
    void SetUp() override
    {
        m_lock = open("/tmp/kv-skin-display-tests.lock", O_RDWR | O_CREAT, 0666);
        if (m_lock >= 0)
            flock(m_lock, LOCK_EX);
        if (!WindowManagerRunning() && std::filesystem::exists("/usr/bin/openbox")) {
            char arg0[] = "openbox";
            char arg1[] = "--sm-disable";
            char* argv[] = {arg0, arg1, nullptr};
            if (posix_spawn(&m_wm, "/usr/bin/openbox", nullptr, nullptr, argv, environ) == 0)
                WaitUntil(WindowManagerRunning, 5000);
            else
                m_wm = 0;
        }
        static int argc = 1;
        static char name[] = "controls_display_tests";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "cannot open the display " << (display ? display : "(none)");
        wxTheApp->CallOnInit();
        if (m_afterStart)
            m_afterStart();
    }
    void TearDown() override
    {
        if (m_beforeStop)
            m_beforeStop();
        wxEntryCleanup();
        if (m_wm > 0) {
            kill(m_wm, SIGTERM);
            waitpid(m_wm, nullptr, 0);
        }
        if (m_lock >= 0)
            close(m_lock);
    }
    void SetBeforeStop(std::function<void()> f) { m_beforeStop = std::move(f); }

private:
    std::function<void()> m_afterStart;
    std::function<void()> m_beforeStop;
    int m_lock = -1;
    pid_t m_wm = 0;
};

inline CRect ScreenRect(const wxWindow* w)
{
    const wxPoint p = w->GetScreenPosition();
    const wxSize s = w->GetSize();
    return CRect(p.x, p.y, p.x + s.x, p.y + s.y);
}

// Photographs rect and compares it with the reference "<dataDir>/<name>.png"
// (written instead when KV_UPDATE_REFERENCE is set). The photograph is kept
// as "<name>.actual.png" in the working folder to look at after a failure.
inline void ExpectMatchesReference(const CRect& rect, const std::string& dataDir, const std::string& name,
                                   double maxMean = 6.0, double maxBad = 0.03)
{
    const wxImage shot = GrabScreen(rect);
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

}  // namespace kvtest
