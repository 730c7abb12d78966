// The render window on a real X server (Xvfb under ./test.sh): pushed
// pictures, their placement and the overlay, read back from the screen.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/slider.h>

#include <cstdint>
#include <vector>

#include "ScreenPattern.h"
#include "ui/WxThreadLoop.h"
#include "uitest/DisplayTest.h"
#include "interfaces/IVideoCap.h"
#include "interfaces/IVideoEncodeMgr.h"
#include "interfaces/IVideoPlayMgr.h"
#include "videoctrl/CameraControlsDialog.h"
#include "videoctrl/SyntheticCamera.h"
#include "videoctrl/VideoRenderGraph.h"
#include "videoctrl/VideoRenderWindow.h"
#include "ScreenPattern.h"

using namespace kvtest;
using videoctrl::CVideoPlayGraph;
using videotest::Luma601;
using videotest::PatternNumberOnScreen;

namespace {

// Registered during static initialisation, before any test runs; GoogleTest takes ownership of the
// environment. The image handlers are needed for the PNG screenshots that failing tests save.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new GuiEnvironment(GuiOptions{"videoctrl_display_tests", true, [] { wxInitAllImageHandlers(); }, {}}));

using Bytes = std::vector<std::uint8_t>;
constexpr int kW = 320, kH = 240;

// Four quadrants: white, black, and two greys, as limited-range luma.
Bytes Quadrants()
{
    // Chroma stays at 128 throughout, so each quadrant is a pure grey.
    Bytes p(kW * kH * 3 / 2, 128);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p[y * kW + x] = (y < kH / 2) ? (x < kW / 2 ? 235 : 16) : (x < kW / 2 ? 80 : 170);
    return p;
}

// A plain mean of the three channels is enough because the pictures measured with it are grey,
// with equal channels.
int Luma(const wxImage& shot, int x, int y)
{
    return (shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y)) / 3;
}

// Hosts the graph in a real panel of exactly 320 x 240, so that picture coordinates and panel
// coordinates agree. The graph object exists from construction on but gets its window only when a
// test calls Build.
class RenderWindow : public FrameHost {
protected:
    RenderWindow() : FrameHost("render window") {}
    void SetUp() override
    {
        FrameHost::SetUp();
        m_loop = std::make_unique<CWxThreadLoop>();
        panel->SetSize(kW, kH);
        frame->SetClientSize(kW, kH);
        // Set again because resizing the frame can lay out its child anew.
        panel->SetSize(kW, kH);
        // Screen positions are only reliable once the window has settled.
        EXPECT_TRUE(WaitUntil(Settled()));
    }
    void TearDown() override
    {
        // Torn down in reverse order: the graph first, while the loop and the panel that hosts its
        // window still exist, then the loop, then the frame.
        m_graph.reset();
        m_loop.reset();
        FrameHost::TearDown();
    }

    // Reads the pixels back from the screen, so a test sees what is really displayed and not what
    // the window believes it drew.
    wxImage Shot(wxWindow* w) { return GrabScreen(ScreenRect(w)); }

    std::unique_ptr<CWxThreadLoop> m_loop;
    std::unique_ptr<CVideoPlayGraph> m_graph = std::make_unique<CVideoPlayGraph>(videoctrl::RenderWindowFactory());
};

}  // namespace

TEST_F(RenderWindow, PlayGraphShowsPushedPicturesWherePlaced)
{
    ASSERT_TRUE(m_graph->Build(panel, kW, kH, COLOR_SPACE_RGB24));
    const Bytes picture = Quadrants();
    ASSERT_TRUE(m_graph->Push(picture.data(), static_cast<std::uint32_t>(picture.size()), kW, kH));
    auto quadrantsShown = [&](int x0, int y0, int w, int h) {
        const wxImage shot = Shot(panel);
        if (!shot.IsOk())
            return false;
        // Samples the centre of each quadrant, well away from edges blurred by scaling. For the
        // full panel these are x 80 and 240, y 60 and 180.
        const int q[4] = {Luma(shot, x0 + w / 4, y0 + h / 4), Luma(shot, x0 + 3 * w / 4, y0 + h / 4),
                          Luma(shot, x0 + w / 4, y0 + 3 * h / 4), Luma(shot, x0 + 3 * w / 4, y0 + 3 * h / 4)};
        // Limited-range luma is stretched to full range: 235 becomes 255, 16 becomes 0, 80 becomes
        // (80 - 16) * 255 / 219 = 75 and 170 becomes about 179. The margins leave room for
        // rounding.
        return q[0] > 240 && q[1] < 15 && std::abs(q[2] - 75) < 15 && std::abs(q[3] - 180) < 15;
    };
    // Polled, since a pushed picture reaches the screen only after events have been handled.
    EXPECT_TRUE(WaitUntil([&] { return quadrantsShown(0, 0, kW, kH); }, 3000));

    // Placed in the lower right quarter of the window, at half size.
    EXPECT_EQ(m_graph->SetVideoPosition(kW / 2, kH / 2, kW / 2, kH / 2), 1);
    // The same four samples now fall within the quarter that starts at (160, 120), for example at
    // (200, 150) and (280, 210).
    EXPECT_TRUE(WaitUntil([&] { return quadrantsShown(kW / 2, kH / 2, kW / 2, kH / 2); }, 3000));
}

TEST_F(RenderWindow, OverlayIsHalfTransparentRedAtFivePercent)
{
    ASSERT_TRUE(m_graph->Build(panel, kW, kH, COLOR_SPACE_RGB24));
    Bytes black(kW * kH * 3 / 2, 128);
    // Only luma is set to 16, limited-range black; chroma keeps its neutral 128.
    std::fill(black.begin(), black.begin() + kW * kH, 16);
    ASSERT_TRUE(m_graph->Push(black.data(), static_cast<std::uint32_t>(black.size()), kW, kH));
    m_graph->SetOSDText(panel, L"HHHH");
    // The minima start far beyond any screen coordinate, so the first red pixel found replaces
    // them.
    struct Red {
        int count = 0;
        int minX = 1 << 20, minY = 1 << 20;
        int maxRed = 0;
        int maxOther = 0;
    };
    auto measure = [&] {
        Red r;
        const wxImage shot = Shot(panel);
        if (!shot.IsOk())
            return r;
        // A pixel counts as red when red exceeds both other channels by more than 40.
        // Half-transparent red over black, about 128, passes easily, while the faintest edges of
        // the letters are left out.
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < shot.GetWidth(); ++x)
                if (shot.GetRed(x, y) > 40 + std::max(shot.GetGreen(x, y), shot.GetBlue(x, y))) {
                    ++r.count;
                    r.minX = std::min(r.minX, x);
                    r.minY = std::min(r.minY, y);
                    r.maxRed = std::max(r.maxRed, static_cast<int>(shot.GetRed(x, y)));
                    r.maxOther = std::max(
                        {r.maxOther, static_cast<int>(shot.GetGreen(x, y)), static_cast<int>(shot.GetBlue(x, y))});
                }
        return r;
    };
    Red r;
    // The predicate stores each measurement in r, so the checks below judge the very grab that
    // ended the wait. More than 50 pixels are asked for so that a few stray ones do not count as
    // text.
    ASSERT_TRUE(WaitUntil([&] { return (r = measure()).count > 50; }, 3000));
    // Half of full red over black, nothing else in the letters.
    EXPECT_NEAR(r.maxRed, 128, 12);
    EXPECT_LT(r.maxOther, 12);
    // The letters start at 5 % of the picture (16, 12), a glyph's bearing on.
    EXPECT_GE(r.minX, kW * 5 / 100 - 1);
    EXPECT_LE(r.minX, kW * 5 / 100 + 6);
    EXPECT_GE(r.minY, kH * 5 / 100 - 1);
    EXPECT_LE(r.minY, kH * 5 / 100 + 12);

    m_graph->ClearOSDText();
    EXPECT_TRUE(WaitUntil([&] { return measure().count == 0; }, 3000));
}

namespace {

// The frame counter is atomic so that it may be read here while capture callbacks raise it.
class CapNotify final : public IVideoCapNotify {
public:
    void OnVideoCapData(const std::uint8_t*, std::uint32_t) override { ++frames; }
    void OnVideoCapState(bool) override {}
    bool IsVideoCapEnable() override { return true; }
    std::atomic<int> frames{0};
};

// Keeps the states in the order reported; the test relies on the first entry to know that the
// graph is up and on the last to see the stop.
class PlayNotify final : public IVideoPlayMgrNotify {
public:
    void OnVideoPlayState(bool playing) override { states.push_back(playing); }
    std::vector<bool> states;
};

}  // namespace

TEST_F(RenderWindow, CameraPreviewShowsThePatternAndItsCounter)
{
    // These settings are global to the process, so the end of the test puts the defaults back for
    // the tests after it.
    videoctrl::SyntheticCameraSettings settings;
    settings.fps = 15;
    videoctrl::SetSyntheticCameraSettings(settings);
    CapNotify notify;
    // The synthetic camera is expected as the last device in the list, after any real ones.
    IVideoCap* cap = CreateVideoCaptureMgr(panel, VideoCaptureDeviceCount() - 1, VIDEO_CODEC_H264, VIDEO_SIZE_352X288,
                                           FRAME_RATE_15, VIDEO_QUALITY_3, false, false, notify);
    ASSERT_TRUE(cap);
    int first = -1, later = -1;
    const bool shown =
        // The window's own background before the first picture reads as
        // all blocks white: the camera counts from 0, a few a second.
        WaitUntil([&] { return (first = PatternNumberOnScreen(Shot(panel), 0, 0, kW, kH)) >= 0 && first < 1000; },
                  5000);
    // The screenshot is saved before the check reports the failure, to show what was on screen.
    if (!shown)
        Shot(panel).SaveFile("preview.actual.png", wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(shown);
    // A higher number than the first one shows that the preview keeps running and is not stuck on
    // one picture.
    const bool advanced =
        WaitUntil([&] { return (later = PatternNumberOnScreen(Shot(panel), 0, 0, kW, kH)) > first; }, 5000);
    if (!advanced)
        Shot(panel).SaveFile("preview.actual.png", wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(advanced) << first << " then " << later;
    EXPECT_GT(notify.frames.load(), 0);
    // Moved to the lower right quarter.
    EXPECT_EQ(cap->SetVideoPosition(kW / 2, kH / 2, kW / 2, kH / 2), 1);
    // Asking for a number above the last one seen, read from the new rectangle, shows that the
    // picture moved and is still live.
    EXPECT_TRUE(
        WaitUntil([&] { return PatternNumberOnScreen(Shot(panel), kW / 2, kH / 2, kW / 2, kH / 2) > later; }, 5000));
    // A preview neither repaints on request nor saves snapshots: the first call gives 0, the
    // second false.
    EXPECT_EQ(cap->RepaintVideo(panel, nullptr), 0);
    EXPECT_FALSE(cap->SaveSnapshot(L"/tmp/camera-snapshot.bmp"));
    cap->Release();
    videoctrl::SetSyntheticCameraSettings({});
}

TEST_F(RenderWindow, PlayManagerShowsAStreamAndItsText)
{
    PlayNotify notify;
    IVideoPlayMgr* player = CreateVideoPlayMgr(notify, panel);
    ASSERT_TRUE(player);
    IVideoEncodeMgr* encoder = CreateVideoEncodeMgr(VIDEO_CODEC_H264, kW, kH, VIDEO_QUALITY_3);
    ASSERT_TRUE(encoder);
    Bytes picture(kW * kH * 3 / 2), out(1 << 20);
    // Draws, encodes and sends picture n as a peer would, with the frame header in front of the
    // coded data. The picture buffer is shared by all calls, so afterwards it holds the source of
    // the last picture sent.
    auto send = [&](std::uint32_t n) {
        videoctrl::DrawTestPattern(n, kW, kH, picture.data());
        // outLength goes in as the room in the output buffer and comes back as the number of coded
        // bytes.
        std::int32_t length = static_cast<std::int32_t>(picture.size()), outLength = 1 << 20;
        bool key = false;
        // A failure here leaves only the lambda, not the test.
        ASSERT_TRUE(encoder->EncodeFrame(picture.data(), &length, out.data(), &outLength, &key));
        Bytes frame(8 + static_cast<std::size_t>(outLength));
        const std::size_t at = WriteVideoFrameHead({key, static_cast<std::uint16_t>(n), VIDEO_CODEC_H264, kW, kH},
                                                   frame.data(), frame.size());
        // The coded data goes right behind the header, at the offset the header writer returned.
        std::copy(out.begin(), out.begin() + outLength, frame.begin() + static_cast<std::ptrdiff_t>(at));
        player->PlayVideoFrame(frame.data(), static_cast<std::uint32_t>(at + static_cast<std::size_t>(outLength)));
    };
    send(0);
    // The key frame only causes the graph to be built, and its own picture is not shown. Sending
    // on before the state is reported could lose the next pictures in the same way.
    ASSERT_TRUE(WaitUntil([&] { return !notify.states.empty(); }, 3000));
    EXPECT_EQ(player->GetVideoWidth(), kW);
    send(1);
    send(2);
    // Picture 2 is the last one sent, so it stays on screen and the exact number can be waited
    // for.
    const bool shown = WaitUntil([&] { return PatternNumberOnScreen(Shot(panel), 0, 0, kW, kH) == 2; }, 3000);
    if (!shown)
        Shot(panel).SaveFile("play.actual.png", wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(shown);
    // Below the band the screen holds the source picture.
    const wxImage shot = Shot(panel);
    double diff = 0;
    int count = 0;
    // Every third pixel in both directions from row 60 down: 60 rows of 107 samples, 6420 in all.
    // The picture buffer still holds picture 2, the one on screen.
    for (int y = kH / 4; y < kH; y += 3)
        for (int x = 0; x < kW; x += 3, ++count)
            diff += std::abs(Luma601(shot, x, y) - picture[y * kW + x]);
    // An average error below 8 levels leaves room for the losses of coding and colour conversion.
    EXPECT_LT(diff / count, 8.0);

    player->SetOSDText(panel, L"HHHH");
    auto redAtTopLeft = [&] {
        const wxImage s = Shot(panel);
        int red = 0;
        // Each comparison adds 0 or 1. Only the top left part, 160 x 80 pixels, is searched, as
        // the text starts there.
        for (int y = 0; y < kH / 3; ++y)
            for (int x = 0; x < kW / 2; ++x)
                red += s.GetRed(x, y) > 60 + std::max(s.GetGreen(x, y), s.GetBlue(x, y));
        return red > 50;
    };
    EXPECT_TRUE(WaitUntil(redAtTopLeft, 3000));
    // Release has to report the stop before it returns, because the last state is checked without
    // running the loop again.
    player->Release();
    encoder->Release();
    EXPECT_EQ(notify.states.back(), false);
}

TEST_F(RenderWindow, PropertyDialogOverTheControlsGiven)
{
    // Two integer controls and a boolean one, which should become two sliders and a check box. For
    // the first, 255 is the maximum and 128 the current value, as the slider checks below confirm.
    const std::vector<videoctrl::CameraControl> controls = {
        {9963776, "Brightness", videoctrl::CameraControl::Integer, 0, 255, 1, 128},
        {9963788, "White Balance Automatic", videoctrl::CameraControl::Boolean, 0, 1, 1, 1},
        {9963777, "Contrast", videoctrl::CameraControl::Integer, 0, 100, 5, 50},
    };
    std::vector<std::pair<std::uint32_t, int>> set;
    int sliders = 0, boxes = 0;
    wxPoint where;
    // Armed before the dialog opens, because showing it blocks this function until the dialog
    // ends; the timer runs inside the dialog's own event loop.
    m_loop->SetTimer(
        300,
        [&] {
            // The dialog is not handed out, so it is found among the top-level windows as the one
            // that is modal.
            for (wxWindow* top : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<wxDialog*>(top);
                if (!dialog || !dialog->IsModal())
                    continue;
                where = dialog->GetScreenPosition();
                for (wxWindow* child : dialog->GetChildren()) {
                    if (auto* slider = dynamic_cast<wxSlider*>(child)) {
                        // Both sliders are counted but only the first is moved, so Contrast must
                        // not turn up among the values set.
                        if (sliders++ == 0) {
                            EXPECT_EQ(slider->GetValue(), 128);
                            EXPECT_EQ(slider->GetMax(), 255);
                            slider->SetValue(200);
                            // SetValue changes a control without sending an event, so the event a
                            // user's drag would cause is made by hand. ProcessEvent handles it at
                            // once, before the dialog closes.
                            wxCommandEvent e(wxEVT_SLIDER, slider->GetId());
                            e.SetEventObject(slider);
                            slider->GetEventHandler()->ProcessEvent(e);
                        }
                    } else if (auto* box = dynamic_cast<wxCheckBox*>(child)) {
                        ++boxes;
                        EXPECT_TRUE(box->GetValue());
                        box->SetValue(false);
                        wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
                        e.SetEventObject(box);
                        // The event carries the new state itself; 0 means unchecked.
                        e.SetInt(0);
                        box->GetEventHandler()->ProcessEvent(e);
                    }
                }
                // Without this the modal loop would never end and the test would hang.
                dialog->EndModal(wxID_OK);
            }
        },
        false);
    // Stands in for the camera: it records each id and value and reports success.
    videoctrl::ShowCameraControlsDialog(panel, controls, [&](std::uint32_t id, int value) {
        set.emplace_back(id, value);
        return true;
    });
    EXPECT_EQ(sliders, 2);
    EXPECT_EQ(boxes, 1);
    // One entry for each control touched, in the order of the dialog's children; the unchecked box
    // arrives as 0.
    EXPECT_EQ(set, (std::vector<std::pair<std::uint32_t, int>>{{9963776, 200}, {9963788, 0}}));
    // Owned by the preview window at its top left (a window manager may
    // nudge it by its frame).
    const wxPoint origin = panel->ClientToScreen(wxPoint(0, 0));
    EXPECT_LE(std::abs(where.x - origin.x), 40);
    EXPECT_LE(std::abs(where.y - origin.y), 60);
}
