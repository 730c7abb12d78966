#pragma once
// What the display test programs share: the GUI started once per test
// program on the X server (Xvfb under ./test.sh), a window manager when the
// display has none, one test program on the screen at a time, waiting for a
// condition while the event loop runs, a frame to put controls in, and
// reference pictures.
//
// ctest runs each case as its own program, in parallel: a lock on one file
// makes them take the screen one at a time, so no other case's window covers
// the one being clicked or photographed.
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <sys/types.h>

#include <wx/image.h>

#include "ui/Screenshot.h"

class wxFrame;
class wxPanel;
class wxWindow;

namespace kvtest {

bool WindowManagerRunning();
// Runs the event loop until done() holds or the time is up; returns done().
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Lets the event loop run for a while (paints, window-manager replies).
void Settle(int ms = 300);

struct GuiOptions {
    std::string programName = "display_tests";
    // Off for the programs whose reference pictures were taken without one.
    bool startWindowManager = true;
    std::function<void()> afterStart;
    std::function<void()> beforeStop;
};

class GuiEnvironment : public ::testing::Environment {
public:
    explicit GuiEnvironment(GuiOptions options);
    void SetUp() override;
    void TearDown() override;

private:
    GuiOptions m_options;
    int m_lock = -1;
    pid_t m_wm = 0;
};

// A frame shown at a fixed place, away from where other programs' windows
// appear, holding a panel in the dialog colour for the controls under test;
// destroyed after each case.
class FrameHost : public ::testing::Test {
protected:
    explicit FrameHost(std::string title) : m_title(std::move(title)) {}
    void SetUp() override;
    void TearDown() override;

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;

private:
    std::string m_title;
};

CRect ScreenRect(const wxWindow* w);

// Compares shot with the reference "<dataDir>/<name>.png" (written instead
// when KV_UPDATE_REFERENCE is set). The shot is kept as "<name>.actual.png"
// in the working folder to look at after a failure.
void ExpectImageMatchesReference(const wxImage& shot, const std::string& dataDir, const std::string& name,
                                 double maxMean = 6.0, double maxBad = 0.03);
// Photographs rect and compares it as above.
void ExpectMatchesReference(const CRect& rect, const std::string& dataDir, const std::string& name,
                            double maxMean = 6.0, double maxBad = 0.03);

}  // namespace kvtest
