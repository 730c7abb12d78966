// The video settings wizard on a real X server with the synthetic camera
// (the last of the camera list).
#include "SetupVideoCaptureDlg.h"
#include "SetupVideoFullScreenDlg.h"
#include "SetupVideoPlayPage.h"
#include "ScreenPattern.h"
#include "SetupVideoPlayerDlg.h"
#include "interfaces/AVWizard.h"
#include "interfaces/IVideoCap.h"
#include "interfaces/IVideoPlayMgr.h"
#include "ui/WxThreadLoop.h"
#include "WizardDriver.h"
#include "ui/Screenshot.h"
#include "uitest/DisplayTest.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/wizard.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <regex>

using namespace kvtest;
using wizardtest::Find;
using wizardtest::Press;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new GuiEnvironment(GuiOptions{"avwizard_video_display_tests", true, [] { VideoCaptureDeviceInit(false); }, {}}));

// The rows below fill this by position: device, codec, rate, size, quality. Reordering the members
// would silently change what the rows mean. The defaults show as 15, 352 x 288 and 512.
struct VideoValues {
    int device = 0, codec = 0, rate = 2, size = 4, quality = 3;
    bool deinterlace = false, denoise = false;
};

// The event goes straight to the window's handler, so the pointer and the window's place on the
// screen play no part.
void DoubleClick(wxWindow* window)
{
    wxMouseEvent ev(wxEVT_LEFT_DCLICK);
    ev.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(ev);
}

int RunWizard(VideoValues& v, const std::function<void(wxWizard*)>& script)
{
    return wizardtest::RunWizard(
        kVideoWizardTitle,
        [&] {
            return DoVideoSettingWizard(v.device, v.codec, v.rate, v.size, v.quality, v.deinterlace, v.denoise,
                                        nullptr);
        },
        script);
}

// Next until the page holding id is up.
bool NextTo(wxWizard* wizard, int id)
{
    Press(wizard, wxID_FORWARD);
    // Only the current page is searched, so a page made earlier but not shown does not count.
    // False means the page did not come up in time.
    return WaitUntil([&] { return wizard->GetCurrentPage() && wizard->GetCurrentPage()->FindWindow(id); });
}

class VideoWizard : public ::testing::Test {
protected:
    // Lives from before the wizard opens until after it has closed, so the player has its loop
    // throughout.
    void SetUp() override { m_loop = std::make_unique<CWxThreadLoop>(); }
    void TearDown() override { m_loop.reset(); }

    // The user-interface thread's loop, which the player needs.
    std::unique_ptr<CWxThreadLoop> m_loop;
    // Read for each test as its fixture is built, so the environment's hook has to have
    // initialised the camera list by then.
    int synthetic = VideoCaptureDeviceCount() - 1;
};

}  // namespace

TEST_F(VideoWizard, CancelWritesNothing)
{
    VideoValues v;
    // Rate 9 is outside the list: storing the page would give 5, or the pressed button's index, so
    // 9 coming back shows that nothing was written.
    v.rate = 9;
    const int result = RunWizard(v, [&](wxWizard* wizard) {
        NextTo(wizard, 9016);
        Press(wizard->GetCurrentPage(), 9018 + 1);
        Press(wizard, wxID_CANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(v.rate, 9);
}

TEST_F(VideoWizard, SettingsPageRows)
{
    struct Row {
        const char* note;
        VideoValues in;
        const char* rateShown;
        const char* qualityShown;
        int codecShown, sizeShown;
        VideoValues out;
    };
    // Out-of-range values go two ways: rate is clamped (9 to 5, -2 to 0) and quality 7 becomes 3,
    // so the result changes, while codec 1 and size 9 select nothing and come back as given.
    const Row rows[] = {
        {"rate 9 shows 30 and gives 5", {0, 0, 9, 4, 3}, "30", "512", 0, 4, {0, 0, 5, 4, 3}},
        {"rate -2 shows 5 and gives 0", {0, 0, -2, 4, 3}, "5", "512", 0, 4, {0, 0, 0, 4, 3}},
        {"quality 7 shows 512 and gives 3", {0, 0, 2, 4, 7}, "15", "512", 0, 4, {0, 0, 2, 4, 3}},
        {"codec 1: no selection, unchanged", {0, 1, 2, 4, 0}, "15", "64", -1, 4, {0, 1, 2, 4, 0}},
        {"704 x 576 is entry 6", {0, 0, 2, 6, 5}, "15", "2048", 0, 6, {0, 0, 2, 6, 5}},
        {"size 9: no selection, unchanged", {0, 0, 2, 9, 5}, "15", "2048", 0, -1, {0, 0, 2, 9, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        VideoValues v = row.in;
        // The camera's index is known only at run time, so it replaces the row's 0.
        v.device = synthetic;
        const int result = RunWizard(v, [&](wxWizard* wizard) {
            NextTo(wizard, 9016);
            for (int i = 0; i < 6; ++i) {
                auto* rate = Find<wxToggleButton>(wizard, 9018 + i);
                auto* quality = Find<wxToggleButton>(wizard, 9024 + i);
                ASSERT_TRUE(rate && quality);
                // Checked for all six buttons, so this also fails if a second one is pressed in.
                EXPECT_EQ(rate->GetValue(), rate->GetLabel() == row.rateShown) << i;
                EXPECT_EQ(quality->GetValue(), quality->GetLabel() == row.qualityShown) << i;
            }
            EXPECT_EQ(Find<wxChoice>(wizard, 9017)->GetSelection(), row.codecShown);
            EXPECT_EQ(Find<wxChoice>(wizard, 9030)->GetSelection(), row.sizeShown);
            EXPECT_EQ(Find<wxChoice>(wizard, 9030)->GetString(6), "704 x 576");
            Press(wizard, wxID_BACKWARD);  // leaving stores the page
            // Waits for the page to go before coming back to it; it then starts from what it
            // stored, and a 9 kept as 5 has to stay 5.
            WaitUntil([&] { return !Find<wxChoice>(wizard, 9016); });
            // Finish from the last page, the preview passed by.
            NextTo(wizard, 9016);
            NextTo(wizard, 9037);
            Press(wizard, wxID_FORWARD);
            // The next press has to be Finish on the last page, so the preview must be gone first.
            WaitUntil([&] { return !Find<wxWindow>(wizard, 9037); });
            Press(wizard, wxID_FORWARD);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(v.rate, row.out.rate);
        EXPECT_EQ(v.quality, row.out.quality);
        EXPECT_EQ(v.codec, row.out.codec);
        EXPECT_EQ(v.size, row.out.size);
        EXPECT_EQ(v.device, synthetic);
    }
}

TEST_F(VideoWizard, PreviewShowsBothStreamsTheBitRateAndFullScreen)
{
    VideoValues v;
    v.device = synthetic;
    v.codec = VIDEO_CODEC_H264;
    RunWizard(v, [&](wxWizard* wizard) {
        NextTo(wizard, 9016);
        // Showing the preview is expected to move the wizard one pixel to the left, and pressing
        // 9039 one pixel more.
        const int before = wizard->GetPosition().x;
        NextTo(wizard, 9037);
        // The preview page, known by its frame.
        ASSERT_NE(wizard->GetCurrentPage()->FindWindow(9037), nullptr);
        // static_cast does not check the type, so the assertion on 9037 has to come first.
        auto* page = static_cast<CSetupVideoPlayPage*>(static_cast<wxWizardPageSimple*>(wizard->GetCurrentPage()));
        EXPECT_EQ(wizard->GetPosition().x, before - 1);
        Press(page, 9039);
        EXPECT_EQ(wizard->GetPosition().x, before - 2);

        ASSERT_NE(page->CaptureWindow(), nullptr);
        ASSERT_NE(page->CaptureWindow()->Manager(), nullptr);
        ASSERT_NE(page->PlayerWindow()->Player(), nullptr);
        // The lower window decodes what the camera sends.
        EXPECT_TRUE(WaitUntil([&] { return page->PlayerWindow()->Player()->GetVideoWidth() > 0; }, 30000));
        // Both windows show the camera's numbered pattern on the screen, and
        // the lower one's number goes on as the stream does.
        const auto number = [](const wxWindow* window) {
            const wxImage shot = GrabScreen(ScreenRect(window));
            // A failed grab gives -1; the waits below go on until a number of 0 or more is read.
            return shot.IsOk() ? videotest::PatternNumberOnScreen(shot, 0, 0, shot.GetWidth(), shot.GetHeight()) : -1;
        };
        EXPECT_TRUE(WaitUntil([&] { return number(page->CaptureWindow()) >= 0; }, 10000));
        int lower = -1;
        // The first number read is kept in lower; a greater one later shows that new frames
        // arrive, not one still picture.
        EXPECT_TRUE(WaitUntil([&] { return (lower = number(page->PlayerWindow())) >= 0; }, 10000));
        EXPECT_TRUE(WaitUntil([&] { return number(page->PlayerWindow()) > lower; }, 10000)) << "stood at " << lower;
        auto* label = Find<wxStaticText>(wizard, 9006);
        EXPECT_TRUE(WaitUntil(
            [&] {
                int kbps = 0;
                // A label such as 312 kbps passes; other text or 0 keeps the wait going.
                return std::sscanf(label->GetLabel().utf8_str(), "%d kbps", &kbps) == 1 && kbps > 0;
            },
            30000))
            << label->GetLabel();

        // Where the camera window has to be again after full screen.
        const wxRect frame = page->FindWindow(9037)->GetRect();
        wxWindow* capture = page->CaptureWindow();
        DoubleClick(capture);
        ASSERT_NE(page->FullScreenWindow(), nullptr);
        EXPECT_EQ(capture->GetParent(), page->FullScreenWindow());
        // The full-screen window is 6 pixels larger than the display each way: 1280 x 1024 gives
        // 1286 x 1030.
        const wxRect screen = wxDisplay(static_cast<unsigned>(0)).GetGeometry();
        EXPECT_TRUE(WaitUntil(
            [&] { return page->FullScreenWindow()->GetSize() == wxSize(screen.width + 6, screen.height + 6); }));
        EXPECT_EQ(capture->GetSize(), page->FullScreenWindow()->GetClientSize());
        // The same window is double-clicked again: it was moved to another parent and not made
        // anew, so capture still points to it.
        DoubleClick(capture);
        EXPECT_EQ(page->FullScreenWindow(), nullptr);
        EXPECT_EQ(capture->GetParent(), page);
        EXPECT_EQ(capture->GetRect(), frame);
    });
}

// Leaving the preview page over and over releases camera and player each
// time (run under the sanitizer build to see it clean).
TEST_F(VideoWizard, LeavingThePreviewRepeatedly)
{
    VideoValues v;
    v.device = synthetic;
    v.codec = VIDEO_CODEC_H264;
    RunWizard(v, [&](wxWizard* wizard) {
        NextTo(wizard, 9016);
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(NextTo(wizard, 9037)) << i;
            ASSERT_NE(wizard->GetCurrentPage()->FindWindow(9032), nullptr) << "no camera window";
            Press(wizard, wxID_BACKWARD);
            // The settings page must be back before the next round presses Next.
            WaitUntil([&] { return Find<wxChoice>(wizard, 9016) != nullptr; });
        }
        Press(wizard, wxID_CANCEL);
    });
}
