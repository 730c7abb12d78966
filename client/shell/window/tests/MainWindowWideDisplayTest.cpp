// The main window's wide mode under a window manager, which puts its own
// frame round the skinned window: the wide window stays inside the work
// area, and stays put, with the office page open, also after the user moved
// it.
#include "MainWindowFixture.h"

#include "frame/DlgMainTop.h"
#include "frame/MainWindowPaint.h"
#include "shell/DlgIE1.h"

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new CShellGuiEnvironment);

using MainWindowWide = MainWindowTest;

bool Inside(const CRect& r, const CRect& work)
{
    return r.left >= work.left && r.top >= work.top && r.right <= work.right && r.bottom <= work.bottom;
}

TEST_F(MainWindowWide, TheWideWindowStaysInsideTheWorkAreaWithTheOfficePageOpen)
{
    ASSERT_TRUE(kvtest::WindowManagerRunning());
    WriteIni({});
    ASSERT_TRUE(StartClient());
    ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn() && Wnd().IsShown(); }));
    CTelvoraDlg& wnd = Wnd();
    // At once, as a user may, while the window manager may still be framing
    // the window just shown.
    wnd.GetTitlePanel()->OnWideButton();
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
    ASSERT_TRUE(wnd.IsWideLayout());
    ASSERT_NE(wnd.GetOfficePane(), nullptr);
    ASSERT_TRUE(wnd.GetOfficePane()->IsShown());
    const CRect work = GetWorkAreaOf(&wnd);
    // The window manager's frame included: the whole window on the work
    // area, and most of it (a frame's width at most left free).
    const auto rect = [&] { return FromWx(wnd.GetRect()); };
    ASSERT_TRUE(kvtest::WaitUntil(kvtest::Placed(&wnd)));
    EXPECT_TRUE(Inside(rect(), work)) << rect().left << "," << rect().top << " " << rect().Width() << "x"
                                      << rect().Height();
    EXPECT_GT(rect().Width(), work.Width() - 20);
    EXPECT_GT(rect().Height(), work.Height() - 60);

    // It stays where it stands, also after the user moved it down and back:
    // nothing answers its own move with another one.
    for (const wxPoint to : {wxPoint(rect().left, rect().top + 40), wxPoint(rect().left, rect().top)}) {
        wnd.Move(to);
        ASSERT_TRUE(kvtest::WaitUntil(kvtest::Placed(&wnd)));
        const CRect placed = rect();
        EXPECT_FALSE(kvtest::WaitUntil([&] { return rect() != placed; }, 1500))
            << "moved on to " << rect().left << "," << rect().top;
    }
    EXPECT_GE(rect().top, work.top);
}

}  // namespace
