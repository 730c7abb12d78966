// A file's pictures on a real X server (Xvfb under ./test.sh), through the
// library's own factory: shown in the owner's video parent, moved, hidden,
// and the picture of a new position after a seek, read back from the
// screen by the pattern's frame counter.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include "MediaFixture.h"
#include "ScreenPattern.h"
#include "base/TextConv.h"
#include "ui/Screenshot.h"
#include "ui/WxThreadLoop.h"
#include "uitest/DisplayTest.h"

using namespace kvtest;
using videotest::PatternNumberOnScreen;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new GuiEnvironment(GuiOptions{"mediafile_display_tests", true, [] { wxInitAllImageHandlers(); }, {}}));

constexpr int kW = 320, kH = 240, kFps = 25;

class MediaFileDisplay : public FrameHost {
protected:
    MediaFileDisplay() : FrameHost("media file") {}
    void SetUp() override
    {
        if (!codectest::HaveFFmpeg())
            GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg)";
        FrameHost::SetUp();
        m_loop = std::make_unique<CWxThreadLoop>();
        frame->SetClientSize(kW, kH);
        panel->SetSize(kW, kH);
        EXPECT_TRUE(WaitUntil(Settled()));
        mftest::MediaSpec spec;
        spec.name = "shown.mp4";
        spec.width = kW;
        spec.height = kH;
        spec.fps = kFps;
        spec.seconds = 12;
        m_path = mftest::MakeMedia(m_dir, spec);
        ASSERT_FALSE(m_path.empty());
    }
    void TearDown() override
    {
        m_loop.reset();
        if (frame)
            FrameHost::TearDown();
    }

    // The pattern's number there; -1 where none shows (an empty window reads
    // as all blocks white).
    int Shown(int x, int y, int w, int h)
    {
        const int number = PatternNumberOnScreen(GrabScreen(ScreenRect(panel)), x, y, w, h);
        return number < 1000 ? number : -1;
    }

    nettest::CTempDir m_dir;
    std::unique_ptr<CWxThreadLoop> m_loop;
    std::string m_path;
    mftest::CRecordingNotify m_notify;
};

}  // namespace

TEST_F(MediaFileDisplay, PicturesShowInTheParentMoveAndHide)
{
    IMediaFileCapture* capture = CreateMediaFileCapture(UTF82WCS(m_path), panel, m_notify, AUDIO_CODEC_SPEEX_WB, kFps);
    ASSERT_NE(capture, nullptr);
    int first = -1, later = -1;
    EXPECT_TRUE(WaitUntil([&] { return (first = Shown(0, 0, kW, kH)) >= 0; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return (later = Shown(0, 0, kW, kH)) > first; }, 5000)) << first << " " << later;
    EXPECT_GT(m_notify.VideoCount(), 0u);

    capture->SetVideoPosition(kW / 2, kH / 2, kW / 2, kH / 2);
    EXPECT_TRUE(WaitUntil([&] { return Shown(kW / 2, kH / 2, kW / 2, kH / 2) > later; }, 5000));

    capture->ShowVideo(false);
    EXPECT_TRUE(WaitUntil([&] { return Shown(kW / 2, kH / 2, kW / 2, kH / 2) < 0; }, 5000));
    // Hidden, the frames still go out.
    const std::size_t sent = m_notify.VideoCount();
    EXPECT_TRUE(WaitUntil([&] { return m_notify.VideoCount() > sent + 5; }, 5000));
    capture->ShowVideo(true);
    EXPECT_TRUE(WaitUntil([&] { return Shown(kW / 2, kH / 2, kW / 2, kH / 2) >= 0; }, 5000));
    capture->Release();
}

TEST_F(MediaFileDisplay, ASeekWhileStoppedShowsTheNewPosition)
{
    IMediaFileCapture* capture = CreateMediaFileCapture(UTF82WCS(m_path), panel, m_notify, AUDIO_CODEC_SPEEX_WB, kFps);
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Shown(0, 0, kW, kH) >= 0; }, 5000));
    EXPECT_TRUE(capture->Stop());
    capture->SetCurrentPosition(8);
    int shown = -1;
    EXPECT_TRUE(WaitUntil([&] { return (shown = Shown(0, 0, kW, kH)) >= 8 * kFps; }, 5000)) << shown;
    EXPECT_LT(shown, 10 * kFps);
    capture->Release();
}
