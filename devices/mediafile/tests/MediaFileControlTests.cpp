// Playback control: duration and position in the owner's units, seeking,
// the end, play state, volume and balance as the output applies them,
// damaged files, and releasing while the threads run.
#include <fstream>
#include <random>

#include "MediaFixture.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"
#include "mediafile/MediaFilePlayer.h"
#include "pulsetest/PulseDaemon.h"

using namespace mftest;

namespace {

// Makes the clips and the environment the tests share. A clip is silent unless a sample rate is
// given. Windowed supplies a video output that records into the given log and sets no audio
// output, so tests built on it need no sound daemon.
class MediaFileControl : public MediaTest {
protected:
    std::string Clip(const std::string& name, double seconds, int sampleRate = 0)
    {
        MediaSpec spec;
        spec.name = name;
        spec.width = 320;
        spec.height = 240;
        spec.seconds = seconds;
        spec.sampleRate = sampleRate;
        return Make(spec);
    }

    // Two pictures, the second at 100000 s.
    std::string FarApart()
    {
        MediaSpec spec;
        spec.name = "far.mkv";
        spec.width = 320;
        spec.height = 240;
        spec.fps = 25;
        // 2 / 25 of a second at 25 pictures per second is exactly two pictures.
        spec.seconds = 2.0 / 25;
        // The filter restamps picture N to N * 100000 s, and passthrough keeps ffmpeg from filling
        // the huge gap with repeated pictures to hold a constant rate.
        spec.extra = {"-vf", "setpts=N*100000/TB", "-fps_mode", "passthrough"};
        return Make(spec);
    }

    static mediafile::MediaFileEnvironment Windowed(const std::shared_ptr<WindowLog>& log)
    {
        mediafile::MediaFileEnvironment env;
        env.videoOutput = RecordingWindows(log);
        return env;
    }
};

}  // namespace

// Both files are open together so that a unit kept in shared state would show up: opening or
// seeking one must not change what the other reports.
TEST_F(MediaFileControl, DurationAndPositionCountInUnitsOfTheirOwn)
{
    const std::string far = FarApart();
    const std::string shortClip = Clip("short.mp4", 2);
    ASSERT_FALSE(far.empty());
    ASSERT_FALSE(shortClip.empty());
    CRecordingNotify farNotify, shortNotify;
    mediafile::CMediaFileCapture* farFile = OpenCapture(far, farNotify, {});
    mediafile::CMediaFileCapture* shortFile = OpenCapture(shortClip, shortNotify, {});
    ASSERT_NE(farFile, nullptr);
    ASSERT_NE(shortFile, nullptr);

    // 100000 s in steps of 10 s.
    EXPECT_EQ(farFile->GetDuration(), 10000);
    farFile->SetCurrentPosition(5000);
    EXPECT_EQ(farFile->GetCurrentPosition(), 5000);
    EXPECT_TRUE(farFile->IsRunning());

    // The other file keeps seconds.
    EXPECT_EQ(shortFile->GetDuration(), 2);
    shortFile->SetCurrentPosition(1);
    EXPECT_EQ(shortFile->GetCurrentPosition(), 1);
    // Asked again after the short file's seek, which must not have touched this one.
    EXPECT_EQ(farFile->GetCurrentPosition(), 5000);
    farFile->Release();
    shortFile->Release();
}

// The picture after a seek is shown at once even when it stands far ahead;
// the position still moves with the clock and the end waits for that
// picture's time, however late anyone looks.
TEST_F(MediaFileControl, APictureShownAheadOfItsTimeDoesNotBringTheEndForward)
{
    const std::string far = FarApart();
    ASSERT_FALSE(far.empty());
    // Playback time stands still until Advance is called, so the waits below cannot bring the end
    // about by themselves.
    CTestClock clock;
    CRecordingNotify notify;
    auto window = std::make_shared<WindowLog>();
    mediafile::CMediaFileCapture* capture = OpenCapture(far, notify, Windowed(window));
    ASSERT_NE(capture, nullptr);
    ASSERT_EQ(capture->GetDuration(), 10000);
    capture->SetCurrentPosition(5000);
    // Picture 0 as well when it came before the seek.
    ASSERT_TRUE(WaitUntil([&] { return !window->Numbers().empty() && window->Numbers().back() == 1; }, 5000));
    // The time has not moved: neither may the position, nor the end come.
    EXPECT_FALSE(WaitUntil([&] { return notify.Ends() > 0; }, 500));
    EXPECT_EQ(capture->GetCurrentPosition(), 5000);
    EXPECT_TRUE(capture->IsRunning());

    // 49999 s later: one step before the last picture.
    clock.Advance(49999 * 1000);
    EXPECT_FALSE(WaitUntil([&] { return notify.Ends() > 0; }, 300));
    // Position 5000 is 50000 s; with 49999 s more the time is 99999 s, which in steps of 10 s is
    // cut down to 9999 rather than rounded up.
    EXPECT_EQ(capture->GetCurrentPosition(), 9999);
    // Two more seconds take the time past the last picture's 100000 s, so the end is now due.
    clock.Advance(2000);
    ASSERT_TRUE(WaitUntil([&] { return notify.Ends() == 1; }, 5000));
    EXPECT_EQ(capture->GetCurrentPosition(), 10000);
    capture->Release();
}

TEST_F(MediaFileControl, BeyondTheEndSeeksToTheEndAndPlayStartsAgain)
{
    const std::string path = Clip("end.mp4", 2);
    ASSERT_FALSE(path.empty());
    CRecordingNotify notify;
    auto window = std::make_shared<WindowLog>();
    mediafile::CMediaFileCapture* capture = OpenCapture(path, notify, Windowed(window));
    ASSERT_NE(capture, nullptr);
    ASSERT_EQ(capture->GetDuration(), 2);
    // Far beyond the 2 s of the clip: the position is held to the duration, and the end is
    // reported from there as if playback had reached it.
    capture->SetCurrentPosition(100);
    EXPECT_EQ(capture->GetCurrentPosition(), 2);
    ASSERT_TRUE(WaitUntil([&] { return notify.Ends() == 1; }, 5000));
    EXPECT_EQ(capture->GetCurrentPosition(), 2);

    // Taken before Play, so this index is the first picture of the second run, which must be
    // picture 0 and not a leftover from the end.
    const std::size_t before = window->Numbers().size();
    EXPECT_TRUE(capture->Play());
    EXPECT_EQ(capture->GetCurrentPosition(), 0);
    ASSERT_TRUE(WaitUntil([&] { return window->Numbers().size() > before + 3; }, 5000));
    EXPECT_EQ(window->Numbers()[before], 0);
    // And the end comes again, once more.
    EXPECT_TRUE(WaitUntil([&] { return notify.Ends() == 2; }, 5000));
    capture->Release();
}

TEST_F(MediaFileControl, TheEndIsReportedOnceOnTheCreatingThread)
{
    const std::string path = Clip("once.mp4", 1);
    ASSERT_FALSE(path.empty());
    CRecordingNotify notify;
    mediafile::CMediaFileCapture* capture = OpenCapture(path, notify, {});
    ASSERT_NE(capture, nullptr);
    // Waits for at least one report rather than exactly one, so that two in quick succession fail
    // the check below instead of timing out here.
    ASSERT_TRUE(WaitUntil([&] { return notify.Ends() >= 1; }, 5000));
    // Nothing more comes while it stands at the end.
    EXPECT_FALSE(WaitUntil([&] { return notify.Ends() > 1; }, 500));
    EXPECT_TRUE(notify.EndsOnThread(std::this_thread::get_id()));
    // Reaching the end does not change the play state; it still counts as running.
    EXPECT_TRUE(capture->IsRunning());
    capture->Release();
}

TEST_F(MediaFileControl, PauseHoldsThePicturesAndPlayGoesOnFromThere)
{
    const std::string path = Clip("pause.mp4", 4);
    ASSERT_FALSE(path.empty());
    CRecordingNotify notify;
    auto window = std::make_shared<WindowLog>();
    mediafile::CMediaFileCapture* capture = OpenCapture(path, notify, Windowed(window), 25);
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return window->Numbers().size() >= 10; }, 5000));
    EXPECT_TRUE(capture->Pause());
    EXPECT_TRUE(capture->IsPaused());
    EXPECT_FALSE(capture->IsRunning());
    // Both counts are read after Pause has returned, so the checks below also demand that no
    // picture is shown or sent once that call is over.
    const std::size_t shown = window->Numbers().size();
    const std::size_t sent = notify.VideoCount();
    EXPECT_FALSE(WaitUntil([&] { return window->Numbers().size() > shown; }, 400));
    EXPECT_EQ(notify.VideoCount(), sent);

    // Stop on top of Pause must keep the place too, which the picture numbers after Play confirm.
    EXPECT_TRUE(capture->Stop());
    EXPECT_TRUE(capture->IsStopped());
    EXPECT_TRUE(capture->Play());
    EXPECT_TRUE(capture->IsRunning());
    ASSERT_TRUE(WaitUntil([&] { return window->Numbers().size() > shown + 3; }, 5000));
    const std::vector<int> numbers = window->Numbers();
    // The first picture after Play carries the number following the last one shown, so none is
    // skipped or repeated across the pause.
    EXPECT_EQ(numbers[shown], numbers[shown - 1] + 1);
    capture->Release();
}

TEST_F(MediaFileControl, ASeekWhileStoppedShowsThePictureOfTheNewPosition)
{
    const std::string path = Clip("seek.mp4", 3);
    ASSERT_FALSE(path.empty());
    CRecordingNotify notify;
    auto window = std::make_shared<WindowLog>();
    mediafile::CMediaFileCapture* capture = OpenCapture(path, notify, Windowed(window));
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return window->Numbers().size() >= 3; }, 5000));
    capture->Stop();
    // Counted after Stop, so the next picture to appear can only come from the seek.
    const std::size_t before = window->Numbers().size();
    capture->SetCurrentPosition(2);
    ASSERT_TRUE(WaitUntil([&] { return window->Numbers().size() > before; }, 5000));
    // The clip runs at 30 pictures per second, so position 2 is picture 60.
    EXPECT_EQ(window->Numbers()[before], 60);
    capture->Release();
}

// Drives the player directly, because its Seek takes the refresh flag as an argument, and compares
// a seek without it to one with it.
TEST_F(MediaFileControl, TheStoppedPlayerShowsOnePictureAfterARefreshingSeek)
{
    const std::string path = Clip("refresh.mp4", 3);
    ASSERT_FALSE(path.empty());
    mediafile::CMediaFilePlayer player;
    ASSERT_TRUE(player.Open(std::wstring(path.begin(), path.end())));
    player.AttachVideo(320, 240);
    // The sink may run on another thread than the test, so the list is written and read under this
    // lock.
    std::mutex lock;
    std::vector<std::int64_t> shown;
    mediafile::PlayerSinks sinks;
    sinks.picture = [&](const std::uint8_t*, std::uint32_t, std::int64_t pts) {
        std::lock_guard<std::mutex> guard(lock);
        shown.push_back(pts);
    };
    auto count = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return shown.size();
    };
    player.Start(sinks);
    player.Stop();
    // Pictures may or may not have come between Start and Stop, so the checks count from here
    // instead of from zero.
    const std::size_t before = count();
    // Without the refresh nothing is shown while stopped.
    player.Seek(1000000, false);
    EXPECT_FALSE(WaitUntil([&] { return count() > before; }, 300));
    player.Seek(1500000, true);
    ASSERT_TRUE(WaitUntil([&] { return count() > before; }, 3000));
    // A refresh shows one picture and no more: playback must not start up again behind it.
    EXPECT_FALSE(WaitUntil([&] { return count() > before + 1; }, 300));
    EXPECT_EQ(player.State(), mediafile::PlayState::Stopped);
    {
        std::lock_guard<std::mutex> guard(lock);
        // 1.5 s at 30 pictures per second falls exactly on picture 45, so the time shown equals
        // the time sought.
        EXPECT_EQ(shown[before], 1500000);
    }
    // The player is declared before the lock and the list and so is destroyed after them. It is
    // closed here, while what its sink refers to still exists.
    player.Close();
}

TEST_F(MediaFileControl, VolumeAndBalanceAsTheOutputAppliesThem)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"A"}, 16000, 2);
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    const std::string path = Clip("volume.mp4", 2, 44100);
    ASSERT_FALSE(path.empty());
    CRecordingNotify notify;
    mediafile::MediaFileEnvironment env;
    env.audioOutput = mediafile::OpenDefaultAudioOutput;
    mediafile::CMediaFileCapture* capture = OpenCapture(path, notify, env);
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(capture->HasAudio());
    EXPECT_EQ(capture->GetVolume(), 80);
    EXPECT_EQ(capture->GetBalance(), 0);
    EXPECT_FALSE(capture->IsMute());

    // Each row holds the value set, the value read back and the level at the output. Volumes are
    // held to 1 to 100, so 0 and -7 become 1 and 150 becomes 100. For 90, ln(0.9) / ln(1.0001) /
    // 4.6 is about -229.06, cut to -229; for 1 the formula gives about -10011, which the floor
    // raises to -10000.
    struct Row {
        int set;
        int stored;
        int hundredthsDb;
    } volumes[] = {{0, 1, -10000}, {150, 100, 0},   {100, 100, 0}, {50, 50, -1506},
                   {1, 1, -10000}, {-7, 1, -10000}, {90, 90, -229}};
    for (const Row& row : volumes) {
        capture->SetVolume(row.set);
        EXPECT_EQ(capture->GetVolume(), row.stored) << row.set;
        EXPECT_EQ(capture->OutputVolume(), row.hundredthsDb) << row.set;
    }
    capture->SetVolume(50);
    // Mute acts on the output level alone. The stored volume stays at 50, which is how unmuting
    // finds its way back to -1506.
    capture->SetMute(true);
    EXPECT_TRUE(capture->IsMute());
    EXPECT_EQ(capture->GetVolume(), 50);
    EXPECT_EQ(capture->OutputVolume(), -10000);
    capture->SetMute(false);
    EXPECT_EQ(capture->OutputVolume(), -1506);

    // Just the sign of a balance is kept, so 5 becomes 1 and -9 becomes -1. In OutputGains a
    // positive balance lowers the left channel and a negative one the right.
    const Row balances[] = {{1, 1, 10000}, {5, 1, 10000}, {-1, -1, -10000}, {-9, -1, -10000}, {0, 0, 0}};
    for (const Row& row : balances) {
        capture->SetBalance(row.set);
        EXPECT_EQ(capture->GetBalance(), row.stored) << row.set;
        EXPECT_EQ(capture->OutputBalance(), row.hundredthsDb) << row.set;
    }
    capture->Release();
}

// The clip has no sound track, so the setters must leave the starting values alone: volume 80, not
// muted, balance 0.
TEST_F(MediaFileControl, WithoutSoundTheSoundSettersDoNothing)
{
    const std::string path = Clip("mute.mp4", 1);
    ASSERT_FALSE(path.empty());
    CRecordingNotify notify;
    mediafile::CMediaFileCapture* capture = OpenCapture(path, notify, {});
    ASSERT_NE(capture, nullptr);
    capture->SetVolume(30);
    capture->SetMute(true);
    capture->SetBalance(1);
    EXPECT_EQ(capture->GetVolume(), 80);
    EXPECT_FALSE(capture->IsMute());
    EXPECT_EQ(capture->GetBalance(), 0);
    capture->Release();
}

TEST_F(MediaFileControl, DamagedFilesPlayWhatIsLeftAndReportTheirEnd)
{
    MediaSpec spec;
    spec.name = "whole.ts";
    spec.width = 320;
    spec.height = 240;
    spec.seconds = 3;
    // A key frame at least every 15 pictures, half a second here, gives the decoder places to pick
    // up again after the damage.
    spec.extra = {"-g", "15"};
    const std::string path = Make(spec);
    ASSERT_FALSE(path.empty());
    const Bytes whole = codectest::ReadFile(path);
    ASSERT_GT(whole.size(), 10000u);

    // Cut in the middle, and garbage over a second's worth of packets.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    Bytes garbled = whole;
    // A fixed seed gives the same garbage on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (std::size_t i = garbled.size() / 3; i < garbled.size() / 2; ++i)
        garbled[i] = static_cast<std::uint8_t>(random());
    // The whole clip has 90 pictures. The cut file keeps half the bytes, so about 45; the garbled
    // one loses a sixth, about 15, and whatever depends on them. The bounds are wide because bytes
    // are not spread evenly over pictures. The rows refer to the byte arrays above and do not copy
    // them.
    const struct {
        const char* name;
        const Bytes& bytes;
        int atLeast;
        int atMost;
    } rows[] = {{"cut.ts", cut, 20, 60}, {"garbled.ts", garbled, 45, 90}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string damaged = m_dir.File(row.name);
        ASSERT_TRUE(codectest::WriteFile(damaged, row.bytes));
        CRecordingNotify notify;
        auto window = std::make_shared<WindowLog>();
        mediafile::CMediaFileCapture* capture = OpenCapture(damaged, notify, Windowed(window));
        ASSERT_NE(capture, nullptr);
        // Damage must not keep the end from coming, nor make it come twice.
        EXPECT_TRUE(WaitUntil([&] { return notify.Ends() == 1; }, 8000));
        capture->Release();
        const int shown = static_cast<int>(window->Numbers().size());
        EXPECT_GE(shown, row.atLeast);
        EXPECT_LE(shown, row.atMost);
    }
}

TEST_F(MediaFileControl, ReleaseWhilePlayingLeavesNothingBehind)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"A"}, 16000, 2);
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    const std::string path = Clip("release.mp4", 2, 44100);
    ASSERT_FALSE(path.empty());
    mediafile::MediaFileEnvironment env;
    env.audioOutput = mediafile::OpenDefaultAudioOutput;
    auto window = std::make_shared<WindowLog>();
    env.videoOutput = RecordingWindows(window);
    // The listeners live until the checks after the loop, so a call that comes after Release still
    // finds a live object and can be counted instead of touching freed memory.
    std::vector<std::unique_ptr<CRecordingNotify>> owners;
    // The fixed seed keeps the mix of release moments the same on each run.
    std::mt19937 random(42);
    for (int round = 0; round < 200; ++round) {
        owners.push_back(std::make_unique<CRecordingNotify>());
        CRecordingNotify& notify = *owners.back();
        mediafile::CMediaFileCapture* capture = OpenCapture(path, notify, env);
        ASSERT_NE(capture, nullptr) << round;
        // Some go at once, some while packets flow, some after a seek.
        const int pick = static_cast<int>(random() % 4);
        // The results of these waits are not checked: they just vary the moment of release. Picks
        // 0 and 3 release straight after opening.
        if (pick == 1)
            WaitUntil([&] { return notify.AudioCount() + notify.VideoCount() > 0; }, 2000);
        if (pick == 2) {
            WaitUntil([&] { return notify.VideoCount() > 2; }, 2000);
            capture->SetCurrentPosition(1);
        }
        capture->Release();
        // Set once Release has returned, so that calls made while it is still running are not
        // taken for late ones.
        notify.released = true;
    }
    // Whatever was still on its way had time to arrive.
    WaitUntil([] { return false; }, 300);
    for (std::size_t i = 0; i < owners.size(); ++i) {
        EXPECT_EQ(owners[i]->afterRelease.load(), 0) << i;
        EXPECT_EQ(owners[i]->States().back(), false) << i;
    }
}
