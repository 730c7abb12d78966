// The session's small windows on a real X server: the splitter bar dragged
// with the mouse, the file-type icons of the theme, and the screen read back.
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include "BitmapFunctions.h"
#include "FileTypeIcon.h"
#include "SplitterBar.h"
#include "ui/Screenshot.h"
#include "uibase/WindowMessage.h"
#include "uitest/DisplayTest.h"

using namespace kvtest;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new GuiEnvironment(GuiOptions{"dlgmsg_display_tests", true, [] { EnsureImageHandlers(); }, {}}));

class Splitter : public FrameHost {
protected:
    Splitter() : FrameHost("session splitter") {}

    void SetUp() override
    {
        FrameHost::SetUp();
        frame->SetClientSize(300, 400);
        panel->SetSize(300, 400);
        view = new wxPanel(panel, 1099, wxPoint(0, 0), wxSize(300, 200));
        bar = new CSplitterBar(panel, 27000, CRect(0, 200, 300, 206));
        input = new wxPanel(panel, 27005, wxPoint(0, 206), wxSize(300, 194));
        hidden = new wxPanel(panel, 27006, wxPoint(0, 300), wxSize(300, 100));
        hidden->Hide();
        bar->SetNotifyWnd(panel);
        bar->AddTopWnd(view);
        bar->AddBottomWnd(input);
        bar->AddBottomWnd(hidden);
        bar->SetMargins(80, 150);
        panel->Bind(EVT_WINDOW_MESSAGE, [this](wxCommandEvent& ev) { messages.push_back(ev.GetId()); });
        bar->Bind(wxEVT_MOTION, [this](wxMouseEvent& ev) {
            barSaw = bar->ClientToScreen(ev.GetPosition());
            ev.Skip();
        });
        frame->Show();
        ASSERT_TRUE(WaitUntil([&] { return bar->IsShownOnScreen(); }));
        // The drags aim at the bar where the window manager put the frame.
        ASSERT_TRUE(WaitUntil(kvtest::Placed(bar)));
    }

    // Presses on the bar 3 pixels into it, moves through the points (panel
    // coordinates) and lets go, unless told to keep the button down.
    void Drag(std::initializer_list<int> ys, bool release = true)
    {
        wxUIActionSimulator sim;
        ASSERT_NO_FATAL_FAILURE(MoveTo(150, 203));
        sim.MouseDown();
        ASSERT_TRUE(WaitUntil([&] { return bar->IsDragging(); }));
        for (int y : ys)
            ASSERT_NO_FATAL_FAILURE(MoveTo(150, y));
        if (release) {
            sim.MouseUp();
            ASSERT_TRUE(WaitUntil([&] { return !bar->IsDragging(); }));
        }
    }
    // Moves the pointer to the point of the panel, over the bar or while
    // the bar holds the mouse, and waits until the bar has taken that move:
    // a loaded machine may hand the toolkit the next button press first.
    void MoveTo(int x, int y)
    {
        const wxPoint to = panel->ClientToScreen(wxPoint(x, y));
        wxUIActionSimulator().MouseMove(to);
        ASSERT_TRUE(WaitUntil([&] { return barSaw == to; })) << "the bar did not see the pointer at " << x << "," << y;
        ASSERT_TRUE(WaitUntil(Settled()));
    }
    // Lets queued window messages arrive.
    void Flush() { EXPECT_TRUE(WaitUntil(Settled())); }

    wxPanel* view = nullptr;
    CSplitterBar* bar = nullptr;
    wxPanel* input = nullptr;
    wxPanel* hidden = nullptr;
    std::vector<int> messages;
    // Where the bar last saw the pointer move, on the screen.
    wxPoint barSaw{-1, -1};
};

TEST_F(Splitter, DragMovesBothSidesAndTellsTheParentOnce)
{
    Drag({213, 223, 233});
    Flush();
    EXPECT_EQ(view->GetRect(), wxRect(0, 0, 300, 230));
    EXPECT_EQ(bar->GetRect(), wxRect(0, 230, 300, 6));
    EXPECT_EQ(input->GetRect(), wxRect(0, 236, 300, 164));
    EXPECT_EQ(hidden->GetRect(), wxRect(0, 300, 300, 100)) << "a hidden window below keeps its place";
    EXPECT_EQ(messages, std::vector<int>{2024});
}

TEST_F(Splitter, DragBackToTheStartChangesNothing)
{
    Drag({240, 260, 203});
    Flush();
    EXPECT_EQ(view->GetRect(), wxRect(0, 0, 300, 200));
    EXPECT_EQ(bar->GetRect(), wxRect(0, 200, 300, 6));
    EXPECT_EQ(input->GetRect(), wxRect(0, 206, 300, 194));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Splitter, EscapeKeepsTheLastPositionAndMarginsBoundTheDrag)
{
    Drag({190, 183}, false);
    wxKeyEvent esc(wxEVT_CHAR_HOOK);
    esc.m_keyCode = WXK_ESCAPE;
    esc.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(esc);
    EXPECT_FALSE(bar->IsDragging());
    wxUIActionSimulator().MouseUp();
    Flush();
    EXPECT_EQ(bar->GetRect(), wxRect(0, 180, 300, 6));
    EXPECT_EQ(view->GetRect(), wxRect(0, 0, 300, 180));
    EXPECT_EQ(messages, std::vector<int>{2024});

    // Far above the top margin: the mouse counts as at 80, 3 pixels into
    // the bar, which started 3 pixels above the press.
    messages.clear();
    wxUIActionSimulator sim;
    ASSERT_NO_FATAL_FAILURE(MoveTo(150, 183));
    sim.MouseDown();
    ASSERT_TRUE(WaitUntil([&] { return bar->IsDragging(); }));
    ASSERT_NO_FATAL_FAILURE(MoveTo(150, 5));
    // The right button ends it too.
    sim.MouseDown(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(WaitUntil([&] { return !bar->IsDragging(); }));
    sim.MouseUp(wxMOUSE_BTN_RIGHT);
    sim.MouseUp();
    Flush();
    EXPECT_EQ(bar->GetRect().y, 80 - 3);
    EXPECT_EQ(view->GetRect().height, 80 - 3);
    EXPECT_EQ(input->GetRect(), wxRect(0, 80 + 3, 300, 400 - 83));
    EXPECT_EQ(messages, std::vector<int>{2024});

    // And below the bottom margin: the mouse counts as at 400 - 150.
    messages.clear();
    ASSERT_NO_FATAL_FAILURE(MoveTo(150, 80));
    sim.MouseDown();
    ASSERT_TRUE(WaitUntil([&] { return bar->IsDragging(); }));
    ASSERT_NO_FATAL_FAILURE(MoveTo(150, 395));
    sim.MouseUp();
    ASSERT_TRUE(WaitUntil([&] { return !bar->IsDragging(); }));
    Flush();
    EXPECT_EQ(bar->GetRect().y, 250 - 3);
    EXPECT_EQ(messages, std::vector<int>{2024});
}

TEST(FileTypeIcons, TextAnUnknownTypeAndNoExtension)
{
    FileTypeIcon text;
    ASSERT_EQ(text.LoadIcon(L".txt"), 0);
    EXPECT_EQ(text.GetContentType(), "text/plain");
    ASSERT_TRUE(text.GetIcon().IsOk());
    EXPECT_EQ(text.GetIcon().GetWidth(), 16);

    FileTypeIcon unknown;
    ASSERT_EQ(unknown.LoadIcon(L"zzz"), 0) << "without the dot";
    ASSERT_TRUE(unknown.GetIcon().IsOk());
    const wxBitmap generic = FileTypeIcon::GenericIcon();
    ASSERT_TRUE(generic.IsOk());
    // An unknown type shows the generic file icon, a text file another one.
    EXPECT_EQ(CompareImages(unknown.GetIcon().ConvertToImage(), generic.ConvertToImage()).meanDelta, 0.0);
    EXPECT_GT(CompareImages(text.GetIcon().ConvertToImage(), generic.ConvertToImage()).meanDelta, 0.0);

    FileTypeIcon none;
    EXPECT_EQ(none.LoadIcon(L""), -1);
    EXPECT_FALSE(none.GetIcon().IsOk());
    text.Destroy();
    EXPECT_FALSE(text.GetIcon().IsOk());
}

class Screen : public FrameHost {
protected:
    Screen() : FrameHost("session screen") {}
};

TEST_F(Screen, CaptureReadsWhatTheScreenShowsAndTheWholeDesktopWithoutASize)
{
    panel->SetBackgroundColour(wxColour(12, 200, 90));
    frame->Show();
    ASSERT_TRUE(WaitUntil([&] { return panel->IsShownOnScreen(); }));
    const wxPoint at = panel->ClientToScreen(wxPoint(10, 10));
    std::unique_ptr<CBitmap> shot;
    ASSERT_TRUE(WaitUntil([&] {
        shot = CaptureScreenArea(at.x, at.y, 20, 10);
        return shot && shot->Image().GetRed(5, 5) == 12 && shot->Image().GetGreen(5, 5) == 200;
    }));
    EXPECT_EQ(shot->Width(), 20);
    EXPECT_EQ(shot->Height(), 10);
    const CRect primary = GetPrimaryScreenRect();
    EXPECT_EQ(primary.left, 0);
    EXPECT_GT(primary.Width(), 0);
    const auto whole = CaptureScreenArea(0, 0, 0, 0);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->Width(), primary.Width());
    EXPECT_EQ(whole->Height(), primary.Height());
}

}  // namespace
