// The invitation pop-up on a real X server (Xvfb under ./test.sh): it slides
// in at the work area's corner with its key colour cut out, shows the
// invitation, and a click on its text accepts.
#include <filesystem>

#include "uitest/DisplayTest.h"

#include <wx/app.h>

#include <wx/display.h>
#include <wx/uiaction.h>

#include "ui/WxThreadLoop.h"
#include "shell/host/VodozadNotifier.h"

using namespace kvtest;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new GuiEnvironment(GuiOptions{"shell_host_display_tests", true, [] { wxInitAllImageHandlers(); }, {}}));

struct RecordingOwner : INotifierOwner {
    std::vector<std::string> answers;
    void AcceptInvitation(int kind, std::uint32_t id, std::uint32_t inviter) override
    {
        answers.push_back("accept " + std::to_string(kind) + " " + std::to_string(id) + " " + std::to_string(inviter));
    }
    void RejectInvitation(int kind, std::uint32_t id, std::uint32_t inviter) override
    {
        answers.push_back("reject " + std::to_string(kind) + " " + std::to_string(id) + " " + std::to_string(inviter));
    }
};

// A 200 x 100 skin: a blue body, a darker title band and magenta (the key
// colour) in the top-left and top-right corners.
wxBitmap Skin()
{
    wxImage image(200, 100);
    image.SetRGB(wxRect(0, 0, 200, 100), 180, 200, 235);
    image.SetRGB(wxRect(0, 0, 200, 20), 40, 80, 160);
    image.SetRGB(wxRect(0, 0, 6, 6), 255, 0, 255);
    image.SetRGB(wxRect(194, 0, 6, 6), 255, 0, 255);
    return wxBitmap(image);
}

}  // namespace

TEST(VodozadNotifierDisplay, SlidesInShowsTheInvitationAndAcceptsOnClick)
{
    CWxThreadLoop loop;
    RecordingOwner owner;
    auto* notifier = new CVodozadNotifier(owner, loop);
    ASSERT_TRUE(notifier->Create(nullptr));
    ASSERT_TRUE(notifier->SetSkin(Skin(), 255, 0, 255));
    notifier->SetTextFont(L"Tahoma", 90, 0, 5);
    notifier->SetTextColor(wxColour(10, 10, 10), wxColour(0, 0, 200));
    notifier->SetTextRect(wxRect(5, 35, 190, 35));

    ASSERT_TRUE(notifier->Core().OfferInvitation(7, 1001, L"    alice邀请您参加会议室，请点击此处参加该会议室。"));
    EXPECT_FALSE(notifier->IsIdle());
    ASSERT_TRUE(WaitUntil([&] { return notifier->Core().GetState() == CVodozadNotifierCore::STATE_WAITING; }, 5000));
    ASSERT_TRUE(WaitUntil(Settled()));

    const wxRect work = wxDisplay(0u).GetClientArea();
    const wxPoint at = notifier->GetScreenPosition();
    EXPECT_EQ(at.x + 200, work.x + work.width);
    EXPECT_EQ(at.y + 100, work.y + work.height);

    const CRect rect = ScreenRect(notifier);
    const wxImage shot = GrabScreen(rect);
    ASSERT_TRUE(shot.IsOk());
    shot.SaveFile(std::filesystem::current_path().string() + "/vodozad-notifier.actual.png", wxBITMAP_TYPE_PNG);
    // The body shows the skin; the key-colour corner is not part of the window.
    EXPECT_EQ(shot.GetRed(100, 95), 180);
    EXPECT_EQ(shot.GetBlue(100, 95), 235);
    EXPECT_FALSE(shot.GetRed(1, 1) == 255 && shot.GetGreen(1, 1) == 0 && shot.GetBlue(1, 1) == 255);
    // Some text was drawn in the text rectangle.
    int dark = 0;
    for (int y = 35; y < 70; ++y)
        for (int x = 5; x < 195; ++x)
            dark += shot.GetRed(x, y) < 100 && shot.GetGreen(x, y) < 100;
    EXPECT_GT(dark, 20);

    wxUIActionSimulator sim;
    sim.MouseMove(at.x + 100, at.y + 50);
    ASSERT_TRUE(WaitUntil(Settled()));
    sim.MouseClick();
    ASSERT_TRUE(WaitUntil([&] { return !owner.answers.empty(); }, 3000));
    EXPECT_EQ(owner.answers, (std::vector<std::string>{"accept 0 7 1001"}));
    EXPECT_TRUE(notifier->IsIdle());
    EXPECT_FALSE(notifier->IsShown());
    notifier->Destroy();
    ASSERT_TRUE(WaitUntil(Settled()));
}
