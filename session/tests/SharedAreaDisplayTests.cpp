// "共享方式设置" on a real X server under a window manager: the finder
// dragged over another window names it and chooses it when released there;
// dragged over the dialog itself it shows "* 没有窗口被选择 *" and chooses
// none; applying hands the choice to the share's server.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/uiaction.h>

#include <vector>

#include "SharedDesktopArea.h"
#include "WindowFinder.h"
#include "uitest/DisplayTest.h"

using namespace kvtest;

namespace {

// The variable exists only so that the call runs during static initialisation, before the tests
// start. GoogleTest takes ownership of the environment, so nothing here deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new GuiEnvironment(GuiOptions{"dlgmsg_share_area_display_tests", true, {}, {}}));

// Stands in for the share's server and simply stores what the dialog sets. It begins in
// full-screen mode, so a test that applies a window sees that mode being switched off as well as
// the new one switched on.
struct CFakeTarget : IShareAreaTarget {
    bool windowShare = false, fullScreen = true, regionShare = false;
    std::uint64_t window = 0;
    CRect region;
    bool IsWindowShare() override { return windowShare; }
    void SetWindowShare(bool on) override { windowShare = on; }
    void SetRegion(int l, int t, int r, int b) override { region = CRect(l, t, r, b); }
    void SetShareWindow(std::uint64_t w) override { window = w; }
    std::uint64_t GetShareWindow() override { return window; }
    void GetRegion(int& l, int& t, int& r, int& b) override
    {
        l = region.left;
        t = region.top;
        r = region.right;
        b = region.bottom;
    }
    void SetFullScreen(bool on) override { fullScreen = on; }
    bool IsFullScreen() override { return fullScreen; }
    void SetRegionShare(bool on) override { regionShare = on; }
    bool IsRegionShare() override { return regionShare; }
};

// Gives the middle in screen coordinates, which the mouse simulator expects.
CPoint Centre(const wxWindow* w)
{
    const CRect r = ScreenRect(w);
    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Each test gets a second window to find and a dialog already switched to window sharing. The
// pointer is the real one, so every step waits for the toolkit to catch up before the next.
class SharedArea : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Opens to the right of the dialog's place, so that its centre can be reached by the
        // pointer.
        other = new wxFrame(nullptr, wxID_ANY, wxT("finder target"), wxPoint(620, 120), wxSize(300, 220));
        other->Show();
        dialog = new CSharedDesktopArea(nullptr, target, nullptr);
        dialog->Move(80, 120);
        dialog->Show();
        ASSERT_TRUE(WaitUntil([&] { return other->IsShownOnScreen() && dialog->IsShownOnScreen(); }));
        ASSERT_TRUE(WaitUntil(Settled()));
        // Window sharing: the finder is live.
        auto* radio = static_cast<wxRadioButton*>(dialog->FindWindow(CSharedDesktopArea::IDC_WINDOW));
        // The button is clicked and not set by code, because wxRadioButton::SetValue sends no
        // event and the dialog would not learn of the change.
        sim.MouseMove(Centre(radio).x, Centre(radio).y);
        WaitUntil(Settled());
        sim.MouseClick();
        ASSERT_TRUE(WaitUntil([&] { return radio->GetValue(); }));
    }
    // Destroy only queues a top-level window for deletion. The wait lets both go while the target,
    // which was handed to the dialog, still exists.
    void TearDown() override
    {
        dialog->Destroy();
        other->Destroy();
        WaitUntil(Settled());
    }

    // Ends one pixel right of and below the given point, so callers should aim well inside a
    // window.
    void MoveTo(CPoint p)
    {
        sim.MouseMove(p.x, p.y);
        WaitUntil(Settled());
        // The finder looks on the next move: one more small step.
        sim.MouseMove(p.x + 1, p.y + 1);
        WaitUntil(Settled());
    }

    // Leaves the left button down; the test has to release it. A drag that never starts is not
    // reported here but shows in the checks that follow.
    void PressFinder()
    {
        const CPoint f = Centre(dialog->FindWindow(CSharedDesktopArea::IDC_FINDER));
        sim.MouseMove(f.x, f.y);
        WaitUntil(Settled());
        sim.MouseDown();
        WaitUntil([&] { return dialog->IsTracking(); });
    }

    // Goes from the GTK widget to its X window, then through ClientOf to the id that the dialog's
    // results are compared with. The widget must be realised first, which SetUp ensures by waiting
    // for the window to show.
    std::uint64_t OtherXid() const
    {
        GdkWindow* gdk = gtk_widget_get_window(other->GetHandle());
        return windowfinder::ClientOf(static_cast<std::uint64_t>(GDK_WINDOW_XID(gdk)));
    }

    wxUIActionSimulator sim;
    CFakeTarget target;
    // Raw pointers because wx deletes these windows itself after Destroy.
    wxFrame* other = nullptr;
    CSharedDesktopArea* dialog = nullptr;
};

TEST_F(SharedArea, TheFinderNamesAndChoosesTheWindowUnderIt)
{
    EXPECT_EQ(dialog->GetChoiceText(), wxString(L"* 没有窗口被选择 *"));
    PressFinder();
    MoveTo(Centre(other));
    EXPECT_TRUE(WaitUntil([&] { return dialog->GetChoiceText() == wxT("finder target"); })) << dialog->GetChoiceText();
    // While the button is down the window is only hot; it becomes the selected one on release.
    EXPECT_EQ(dialog->GetHotWindow(), OtherXid());
    sim.MouseUp();
    ASSERT_TRUE(WaitUntil([&] { return !dialog->IsTracking(); }));
    EXPECT_EQ(dialog->GetSelectedWindow(), OtherXid());
    EXPECT_EQ(dialog->GetChoiceText(), wxT("finder target"));

    // Applying must set all three modes, since the target began with full screen on.
    ASSERT_TRUE(dialog->Apply());
    EXPECT_TRUE(target.windowShare);
    EXPECT_FALSE(target.fullScreen);
    EXPECT_FALSE(target.regionShare);
    EXPECT_EQ(target.window, OtherXid());
}

TEST_F(SharedArea, OverItselfTheFinderShowsNoWindowAndChoosesNone)
{
    PressFinder();
    MoveTo(Centre(other));
    // A window has to be hot first; otherwise the zero expected below could simply be the starting
    // value.
    ASSERT_TRUE(WaitUntil([&] { return dialog->GetHotWindow() != 0; }));
    const CRect d = ScreenRect(dialog);
    // A point 20 pixels in from the lower left corner, still inside the dialog after the extra
    // step.
    MoveTo(CPoint(d.left + 20, d.bottom - 20));
    EXPECT_TRUE(WaitUntil([&] { return dialog->GetChoiceText() == wxString(L"* 没有窗口被选择 *"); }))
        << dialog->GetChoiceText();
    EXPECT_EQ(dialog->GetHotWindow(), 0u);
    sim.MouseUp();
    ASSERT_TRUE(WaitUntil([&] { return !dialog->IsTracking(); }));
    EXPECT_EQ(dialog->GetSelectedWindow(), 0u);
}

}  // namespace
