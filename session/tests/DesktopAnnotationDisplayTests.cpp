// Drawing over the shared desktop on a real X server: the board covers the
// screen with its picture, the tool frame holds the board's two bars, and
// ending it (by the menu or by the board closing itself) leaves neither.
#include <wx/frame.h>

#include "DesktopAnnotation.h"
#include "ui/WxThreadLoop.h"
#include "uitest/DisplayTest.h"

using namespace kvtest;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new GuiEnvironment(GuiOptions{"dlgmsg_annotation_display_tests", true, {}, {}}));

class DesktopAnnotation : public FrameHost {
protected:
    DesktopAnnotation() : FrameHost("annotation host") {}
};

TEST_F(DesktopAnnotation, TheBoardCoversTheScreenAndTheToolFrameHoldsItsBars)
{
    CWxThreadLoop loop;
    CDesktopAnnotation annotation(frame);
    ASSERT_TRUE(annotation.Annotate());
    ASSERT_TRUE(annotation.IsAnnotating());
    IDlgLocalWB* board = annotation.GetBoard();
    CDlgToolBar* tools = annotation.GetToolFrame();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->GetTitle(), wxString(L"注释工具条"));
    EXPECT_EQ(tools->GetBoard(), board->GetToolBarHwnd());
    EXPECT_EQ(tools->GetBar(), board->GetWBHwnd());
    EXPECT_EQ(board->GetToolBarHwnd()->GetParent(), tools);
    ASSERT_TRUE(WaitUntil([&] { return board->GetWnd()->IsShownOnScreen() && tools->IsShownOnScreen(); }));
    const wxSize screen = wxGetDisplaySize();
    EXPECT_EQ(board->GetWnd()->GetSize(), screen);
    // Again while annotating: nothing new.
    EXPECT_TRUE(annotation.Annotate());
    EXPECT_EQ(annotation.GetBoard(), board);

    annotation.StopAnnotate();
    EXPECT_FALSE(annotation.IsAnnotating());
    EXPECT_EQ(annotation.GetToolFrame(), nullptr);
    ASSERT_TRUE(WaitUntil(Settled()));

    // The board asking to close ends it too, after its handler.
    ASSERT_TRUE(annotation.Annotate());
    annotation.OnLocalWBClose();
    EXPECT_TRUE(annotation.IsAnnotating());
    EXPECT_TRUE(WaitUntil([&] { return !annotation.IsAnnotating(); }));
}

}  // namespace
