#include "DisplayTestEnv.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

#include "skin/SkinApi.h"
#include "skin/SkinStore.h"
#include "ui/Screenshot.h"

extern char** environ;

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

namespace {

// The GUI, started once per test program, and a window manager when the
// display has none. ctest runs each case as its own program, in parallel:
// a lock on a file makes them take the screen one at a time, so no other
// case's window covers the one being clicked or photographed.
class GuiEnvironment : public ::testing::Environment {
public:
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
        static char name[] = "skin_display_tests";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxTheApp->CallOnInit();
        InitSkin();
        SkinStore().SetBaseFolder(wxString::FromUTF8(KV_SKIN_DIR "/").ToStdWstring());
        ASSERT_TRUE(LoadSkin(L"BlueStreak.xml", L""));
    }
    void TearDown() override
    {
        UnInitSkin();
        wxEntryCleanup();
        if (m_wm > 0) {
            kill(m_wm, SIGTERM);
            waitpid(m_wm, nullptr, 0);
        }
        if (m_lock >= 0)
            close(m_lock);
    }

private:
    int m_lock = -1;
    pid_t m_wm = 0;
};

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

void Settle(int ms)
{
    WaitUntil([] { return false; }, ms);
}

void ExpectMatchesReference(const wxImage& shot, const std::string& name)
{
    ASSERT_TRUE(shot.IsOk());
    const std::string ref = std::string(KV_SKIN_TEST_DATA) + "/" + name + ".png";
    const std::string out = std::filesystem::current_path().string() + "/" + name + ".actual.png";
    shot.SaveFile(out, wxBITMAP_TYPE_PNG);
    if (std::getenv("KV_UPDATE_REFERENCE")) {
        ASSERT_TRUE(shot.SaveFile(ref, wxBITMAP_TYPE_PNG));
        return;
    }
    wxImage expected;
    ASSERT_TRUE(expected.LoadFile(ref, wxBITMAP_TYPE_PNG)) << "no reference picture; run once with KV_UPDATE_REFERENCE=1";
    const CImageDiff diff = CompareImages(shot, expected);
    EXPECT_LT(diff.meanDelta, 6.0) << "see " << out;
    EXPECT_LT(diff.badFraction, 0.03) << "see " << out;
}

