// The media-file pane of a call on the media-file library with files made
// by ffmpeg: the local-video manager in media mode feeds the file's frames
// and packets into the camera pane's channels; play, pause and stop; files
// without sound, without picture, and one that does not open. The sound
// plays on a PulseAudio daemon of the test's own.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "AVMediaFactory.h"
#include "CallPaneContext.h"
#include "ChannelEnds.h"
#include "DlgAVStatus.h"
#include "DlgLocalVideo.h"
#include "DlgMediaChannel.h"
#include "NullDlgMsgNotify.h"
#include "TempFolder.h"
#include "base/TextConv.h"
#include "codectest/CodecPeer.h"
#include "pulsetest/PulseDaemon.h"
#include "ui/Screenshot.h"
#include "ui/WxThreadLoop.h"
#include "uibase/WBButton.h"
#include "uitest/DisplayTest.h"

using namespace calltest;
using kvtest::GuiEnvironment;
using kvtest::GuiOptions;
using kvtest::WaitUntil;

namespace {

// Googletest takes ownership of the environment and has to know it before the tests run, hence a
// constant set up with the statics.
const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment(GuiOptions{"dlgmsg_media_display_tests", true, {}, {}}));

// lavfi's moving pattern and sine, as the command line makes them.
std::string Make(const CTempFolder& dir, const std::string& name, bool picture, bool sound)
{
    // The order of the arguments counts: ffmpeg applies options to the next file named, so both
    // inputs come first, then the codecs, and the output path last. The -y lets it overwrite
    // without asking.
    std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
    if (picture)
        argv.insert(argv.end(), {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=15:duration=6"});
    if (sound)
        argv.insert(argv.end(), {"-f", "lavfi", "-i", "sine=frequency=600:sample_rate=16000:duration=6"});
    if (picture)
        argv.insert(argv.end(), {"-c:v", "mpeg4"});
    if (sound)
        argv.insert(argv.end(), {"-c:a", "mp2"});
    argv.push_back(dir / name);
    // An empty string stands for failure, which the tests check before they play the clip. At 15
    // pictures a second for 6 seconds a clip has 90 frames.
    return codectest::Run(argv).exitCode == 0 ? dir / name : std::string();
}

// A real frame with the local-video manager inside it, started in media mode by Play. The camera
// pane's channels get an audio and a video end that count what arrives, so the tests compare the
// pane's state with what a peer would be sent.
class MediaPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed assertion leaves SetUp early, and googletest still calls TearDown;
        // that is why the pointers start as null and frame is tested there.
        if (codectest::Run({"ffmpeg", "-version"}).exitCode != 0)
            GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg)";
        KV_REQUIRE_PULSEAUDIO();
        pulse = std::make_unique<pulsetest::CPulseDaemon>(std::vector<std::string>{"spk"});
        ASSERT_TRUE(pulse->Running()) << pulse->Error();
        // Chosen before the media factory is fetched and a file played, so that the sound goes to
        // the test's own sink.
        pulse->UseSink("spk");
        loop = std::make_unique<CWxThreadLoop>();
        context = std::make_unique<tagCallPaneContext>(host, *loop, AVMediaFactory());
        context->programFolder = UTF82WCS(dir.Path() + "/");
        // Takes the place of asking the user for a file. It reads mediaPath when it is called, so
        // Play has to set the path before it starts the video.
        context->mediaFile = [this](std::wstring& path) {
            path = mediaPath;
            return true;
        };
        frame = new wxFrame(nullptr, wxID_ANY, L"media", wxPoint(40, 40), wxSize(320, 300));
        manager = new CDlgLocalVideoMgr(
            frame, *context, [](float) {}, [](bool) { return true; }, [] { return 1.0f; });
        frame->Show();
        ASSERT_TRUE(WaitUntil([&] { return frame->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        // The ends are attached to the manager's channels, so they go first, while the manager
        // still exists.
        delete eye;
        eye = nullptr;
        delete ear;
        ear = nullptr;
        if (frame)
            frame->Destroy();
        WaitUntil(kvtest::Settled());
        // The context was built on *loop and must go before it; both wait until the events of the
        // destroyed frame have been handled.
        context.reset();
        loop.reset();
    }
    // Media mode on that file; the ends listen to the camera pane's
    // channels as the call's senders would.
    CDlgMediaChannel* Play(const std::string& path)
    {
        mediaPath = UTF82WCS(path);
        // Attached before the start, so that the first packets and frames are counted too.
        ear = new CAudioEnd(manager->Video().GetAudioChannel());
        ear->Attach();
        eye = new CVideoEnd(manager->Video().GetVideoChannel());
        eye->Attach();
        EXPECT_TRUE(manager->StartLocalVideo());
        CDlgMediaChannel* pane = manager->Media();
        // Media mode swaps the panes: the media pane is shown and the camera pane hidden.
        EXPECT_TRUE(pane && pane->IsShown() && !manager->Video().IsShown());
        return pane;
    }
    static void Hold(int ms)
    {
        // A condition that never comes true makes WaitUntil use up the whole time.
        WaitUntil([] { return false; }, ms);
    }

    // Declared first and so destroyed last, after everything that may still have a file of it
    // open.
    CTempFolder dir;
    NullDlgMsgNotify host;
    std::unique_ptr<pulsetest::CPulseDaemon> pulse;
    std::unique_ptr<CWxThreadLoop> loop;
    std::unique_ptr<tagCallPaneContext> context;
    wxFrame* frame = nullptr;
    CDlgLocalVideoMgr* manager = nullptr;
    std::wstring mediaPath;
    CAudioEnd* ear = nullptr;
    CVideoEnd* eye = nullptr;
};

}  // namespace

TEST_F(MediaPane, FileGoesThroughTheCameraChannelsWithPlayPauseAndStop)
{
    const std::string clip = Make(dir, "clip.avi", true, true);
    ASSERT_FALSE(clip.empty());
    CDlgMediaChannel* pane = Play(clip);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return pane->HasFile(); }));
    EXPECT_EQ(pane->GetControlBar()->GetPlayState(), 0);
    // Both counts at once: the file has to send sound and picture together, not one after the
    // other.
    EXPECT_TRUE(WaitUntil([&] { return eye->frames >= 5 && ear->packets >= 10; }, 8000))
        << eye->frames << " frames, " << ear->packets << " packets";
    EXPECT_FALSE(pane->PaintsBlack());
    // The microphone stays off: the file's sound is the call's.
    EXPECT_FALSE(manager->Video().HasAudioCapture());

    // On the pane false pauses and true plays, the reverse of OnPlayPause in CMediaChannelCapture.
    // The bar's state is 1 when paused, as there.
    pane->OnPlayPause(false);
    EXPECT_EQ(pane->GetControlBar()->GetPlayState(), 1);
    // Frames already on their way may still arrive, so the count is taken only after this pause.
    Hold(400);
    const int paused = eye->frames;
    Hold(800);
    // In 800 ms a running clip would bring about 12 frames at 15 a second; one late frame is
    // allowed.
    EXPECT_LE(eye->frames - paused, 1) << "frames went on while paused";
    pane->OnPlayPause(true);
    EXPECT_TRUE(WaitUntil([&] { return eye->frames >= paused + 3; }, 5000)) << "play did not resume the frames";

    // The menu shows the control bar; stop shows stopped.
    pane->RunMenuCommand(CDlgMediaChannel::ID_MENU_CONTROLS);
    EXPECT_TRUE(pane->GetControlBar()->IsShown());
    // The event is made by hand and given to the button itself, so the bar's own handler runs
    // without the pointer having to find it.
    wxCommandEvent click(wxEVT_BUTTON, CDlgPlayCtl::IDC_STOP);
    click.SetEventObject(pane->GetControlBar()->GetStopButton());
    pane->GetControlBar()->GetStopButton()->ProcessWindowEvent(click);
    EXPECT_TRUE(WaitUntil([&] { return pane->IsStopped(); }));
    // The state is 1 for stopped as well as for paused; IsStopped and the disabled stop button
    // tell the two apart.
    EXPECT_EQ(pane->GetControlBar()->GetPlayState(), 1);
    EXPECT_FALSE(pane->GetControlBar()->GetStopButton()->IsEnabled());
    EXPECT_TRUE(WaitUntil([&] { return pane->GetStatusLine()->GetStatusText().rfind(L"A:", 0) == 0; }, 5000));
}

TEST_F(MediaPane, FileWithoutSoundSendsNoAudio)
{
    const std::string clip = Make(dir, "picture.avi", true, false);
    ASSERT_FALSE(clip.empty());
    CDlgMediaChannel* pane = Play(clip);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return pane->HasFile(); }));
    EXPECT_TRUE(WaitUntil([&] { return eye->frames >= 5; }, 8000));
    EXPECT_FALSE(pane->HasAudio());
    // Looked at after five frames have come through, when sound from the file would have had time
    // to arrive.
    EXPECT_EQ(ear->packets, 0);
}

TEST_F(MediaPane, FileWithoutPictureLeavesThePaneBlack)
{
    const std::string clip = Make(dir, "sound.wav", false, true);
    ASSERT_FALSE(clip.empty());
    CDlgMediaChannel* pane = Play(clip);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return pane->HasFile(); }));
    // Packets prove that the file is really playing, so the black pane below is not just one that
    // has not started.
    EXPECT_TRUE(WaitUntil([&] { return ear->packets >= 10; }, 8000));
    EXPECT_TRUE(pane->PaintsBlack());
    EXPECT_EQ(eye->frames, 0);
    pane->Refresh();
    WaitUntil(kvtest::Settled());
    // The middle of the pane, below the status line.
    const wxPoint at = pane->ClientToScreen(wxPoint(pane->GetClientSize().x / 2, pane->GetClientSize().y / 2));
    // A patch of 8 x 8 pixels of the screen itself, read near its middle; a sum under 30 of a
    // possible 765 allows for a black that is not exact.
    const wxImage shot = GrabScreen(CRect(at.x, at.y, at.x + 8, at.y + 8));
    ASSERT_TRUE(shot.IsOk());
    EXPECT_LT(shot.GetRed(4, 4) + shot.GetGreen(4, 4) + shot.GetBlue(4, 4), 30);
}

TEST_F(MediaPane, FileThatDoesNotOpenShowsStopped)
{
    // 4096 equal bytes hold no header of a media file, although the name ends in .avi.
    codectest::WriteFile(dir / "broken.avi", codectest::Bytes(4096, 'x'));
    CDlgMediaChannel* pane = Play(dir / "broken.avi");
    ASSERT_NE(pane, nullptr);
    // There is no event to wait for when nothing opens, so the test gives the pane time in which a
    // file or a frame could still show up.
    Hold(500);
    EXPECT_FALSE(pane->HasFile());
    EXPECT_EQ(pane->GetControlBar()->GetPlayState(), 1);
    EXPECT_FALSE(pane->GetControlBar()->GetStopButton()->IsEnabled());
    EXPECT_EQ(eye->frames, 0);
    EXPECT_EQ(ear->packets, 0);
}
