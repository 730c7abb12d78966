#pragma once
// What the display test programs share: the GUI started once per test
// program on the X server (a display of its own under ctest, see
// scripts/on-display.sh), a window manager when the display has none, one
// test program on a display at a time, waiting for a condition while the
// event loop runs, a frame to put controls in, and reference pictures.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <sys/types.h>

#include <wx/image.h>

#include "ui/Screenshot.h"

class wxFrame;
class wxPanel;
class wxPoint;
class wxWindow;

namespace kvtest {

bool WindowManagerRunning();
// The wait of display tests: runs the event loop until done() holds or
// timeoutMs of real time pass; returns done().
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// A condition for WaitUntil that holds once the display has caught up with
// the test: the X server has answered everything sent to it (pointer moves
// and clicks of wxUIActionSimulator too), every event that came back has
// been handled, and every shown window has drawn a frame since, with nothing
// left to draw. After it, pictures, sizes and clicks are what the steps
// before made them. What the window manager does on its own time (placing a
// window, a state change) is waited for by its own condition.
std::function<bool()> Settled();

// A condition for WaitUntil that holds once the window manager has placed
// w's top-level window: its place on the X server and the one the toolkit
// knows have both stayed the same for 300 ms. A window just shown may be
// moved a moment later, after the first clicks were aimed at it.
std::function<bool()> Placed(wxWindow* w);

// Clicks the point of w's client area with the mouse until done() holds:
// its place on the screen is taken anew before each try (the window manager
// may still be placing a window just shown), and a try whose click did not
// lead to done() within timeoutMs is clicked again. A click that arrived is
// never repeated. Returns done().
bool ClickUntil(wxWindow* w, const wxPoint& client, const std::function<bool()>& done, int attempts = 3,
                int timeoutMs = 5000);

// Asks the window manager to close top's window, as its close box does
// (_NET_CLOSE_WINDOW): the window gets the close request from the window
// manager.
void CloseByWindowManager(wxWindow* top);

// Runs open, which brings up a modal file chooser, and cancels the chooser
// once it shows; returns the title its window gives the window manager, or
// nothing when no chooser showed within timeoutMs (open then returns on its
// own).
std::optional<std::wstring> TitleOfFileChooser(const std::function<void()>& open, int timeoutMs = 10000);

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

// Where picture shows on the screen, pixel for pixel: its first place from
// the top. Pixels of its mask colour, when it has one, match any pixel (an
// emoticon over whatever background shows it).
std::optional<CPoint> FindOnScreen(const wxImage& picture);

// Compares shot with the reference "<dataDir>/<name>.png" (written instead
// when KV_UPDATE_REFERENCE is set). The shot is kept as "<name>.actual.png"
// in the working folder to look at after a failure.
void ExpectImageMatchesReference(const wxImage& shot, const std::string& dataDir, const std::string& name,
                                 double maxMean = 6.0, double maxBad = 0.03);
// Photographs rect and compares it as above, once the screen shows the
// reference or waitMs pass: what another process draws (a web engine's
// pages) comes after the test's own windows have settled.
void ExpectMatchesReference(const CRect& rect, const std::string& dataDir, const std::string& name,
                            double maxMean = 6.0, double maxBad = 0.03, int waitMs = 3000);

}  // namespace kvtest
