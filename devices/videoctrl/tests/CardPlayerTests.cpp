// The card stream player and the play manager on card streams, headless:
// player ports and slots, callbacks for players that are gone, pictures
// that match the channel's source, a new size, and hostile frames.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "CardTestSupport.h"
#include "RecordingCapNotify.h"
#include "RecordingSurface.h"
#include "base/HeadlessLoop.h"
#include "base/testing/WaitUntil.h"
#include "capturecard/CardPlayer.h"
#include "codectest/CodecPeer.h"
#include "codectest/SignalMeasures.h"
#include "videoctrl/HikStreamPlayer.h"
#include "videoctrl/VideoCaptureMgr.h"
#include "videoctrl/VideoPlayMgr.h"

using videoctrl::CHikStreamPlayer;

namespace {

using Bytes = std::vector<std::uint8_t>;
[[maybe_unused]] const bool g_quiet = codectest::QuietFFmpegLog();
// No window exists in these headless tests. The pointer only has to be non-null, pictures go to
// the recording surfaces instead, and nothing may dereference it.
wxWindow* const kPreview = reinterpret_cast<wxWindow*>(0x1);

// Counts the pictures that get through and ignores their contents. The counter is atomic, so a
// test can read it whatever thread delivers them.
class PictureOwner final : public videoctrl::IStreamPictureOwner {
public:
    void OnPicture(const std::uint8_t*, std::uint32_t, int, int) override { ++pictures; }
    std::atomic<int> pictures{0};
};

class PlayNotify final : public IVideoPlayMgrNotify {
public:
    // Appends on every call, even when the value repeats, so a player set up twice shows as true,
    // true and not as a single true.
    void OnVideoPlayState(bool playing) override { states.push_back(playing); }
    std::vector<bool> states;
};

// The frames of channel 0 at a size, made unthrottled.
std::vector<Bytes> CardFrames(KVVIDEO_SIZE_TYPE size, std::size_t count)
{
    videotest::RecordingCapNotify collect;
    videotest::RecordingFactory factory;
    // Only the encoded frames are wanted here, so the preview's pictures need not be kept.
    factory.log->keepBytes = false;
    videoctrl::CaptureEnvironment env;
    env.surfaces = &factory;
    SetCardFreeRunningForTest(true);
    IVideoCap* cap = videoctrl::CreateCaptureMgr(env, kPreview, 0, VIDEO_CODEC_H264, size, FRAME_RATE_25,
                                                 VIDEO_QUALITY_3, false, false, collect);
    if (cap) {
        // A timeout is not reported here. The caller gets fewer frames than it asked for, which is
        // why the tests assert the size of the result.
        WaitUntil([&] { return collect.Count() >= count; }, 20000);
        cap->Release();
    }
    SetCardFreeRunningForTest(false);
    std::lock_guard<std::mutex> l(collect.lock);
    // Frames may run past count before the release, so the surplus is cut. Taking the smaller
    // number keeps resize from padding a short result with empty frames: with count 5, seven
    // collected become 5 and three stay 3.
    collect.frames.resize(std::min(count, collect.frames.size()));
    return collect.frames;
}

class CardPlayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The card's constructor resets the test hooks and has already run as a member, so the
        // sized source is installed here, after it, and before a test opens a channel.
        videotest::UseSizedPatterns(352, 288);
        m_player = videoctrl::CreatePlayMgr(m_notify, nullptr, m_factory);
        ASSERT_TRUE(m_player);
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp failed, and then there is no player. The
        // release comes before the members go, because the player was given the notify object and
        // the factory by reference.
        if (m_player)
            m_player->Release();
    }
    void Play(const Bytes& f) { m_player->PlayVideoFrame(f.data(), static_cast<std::uint32_t>(f.size())); }
    std::size_t Shown() { return m_factory.log->SampleCount(); }

    // Members are destroyed in reverse order, so the card is shut last, and the scope lets go of
    // the loop before the loop itself is gone.
    videotest::ScopedCard m_card{1};
    CHeadlessLoop m_loop;
    CScopedThreadLoop m_scope{&m_loop};
    videotest::RecordingFactory m_factory;
    PlayNotify m_notify;
    IVideoPlayMgr* m_player = nullptr;
};

}  // namespace

TEST(CardPlayer, HundredSlotsFromPort16)
{
    PictureOwner owner;
    std::vector<CHikStreamPlayer*> players;
    for (int i = 0; i < CHikStreamPlayer::kSlots; ++i) {
        players.push_back(CHikStreamPlayer::Create(owner));
        ASSERT_TRUE(players.back()) << i;
        EXPECT_EQ(players.back()->Port(), 16 + i);
    }
    // With all the slots taken, Create answers null instead of handing out a port beyond the
    // table.
    EXPECT_EQ(CHikStreamPlayer::Create(owner), nullptr);
    // Closing one player in the middle leaves exactly one free slot. The next Create has to find
    // it and give its port again, 16 + 41 = 57, after which the table is full once more.
    players[41]->Close();
    players[41] = CHikStreamPlayer::Create(owner);
    ASSERT_TRUE(players[41]);
    EXPECT_EQ(players[41]->Port(), 57);
    EXPECT_EQ(CHikStreamPlayer::Create(owner), nullptr);
    for (CHikStreamPlayer* p : players)
        p->Close();
}

TEST(CardPlayer, CallbackWithoutItsPlayerDoesNothing)
{
    PictureOwner owner;
    CHikStreamPlayer* gone = CHikStreamPlayer::Create(owner);
    ASSERT_TRUE(gone);
    // Read before Close, since the pointer is not to be used afterwards.
    const int port = gone->Port();
    gone->Close();
    CHikStreamPlayer* live = CHikStreamPlayer::Create(owner);
    ASSERT_TRUE(live);
    Bytes yv12(352 * 288 * 3 / 2, 128);
    FRAME_INFO picture;
    picture.width = 352;
    picture.height = 288;
    picture.type = kPlayFrameYV12;
    const int size = static_cast<int>(yv12.size());
    // Ports of no player: before the table, after it, never opened.
    for (int p : {15, 116, 17, -1})
        CHikStreamPlayer::OnDecoded(p, yv12.data(), size, &picture, 0, 0);
    // The picture itself is well formed, so the port alone decides. Port 17 lies inside the table
    // but has no player, unlike 15 and 116, which lie on either side of it.
    EXPECT_EQ(owner.pictures, 0);
    // The live player's port again (it took the freed one): only YV12
    // pictures with bytes reach the owner.
    ASSERT_EQ(live->Port(), port);
    FRAME_INFO other = picture;
    other.type = 1;
    // Each of these three calls spoils one argument: the picture type, the byte count, then the
    // picture description. The whole call further down does count, which shows that the spoiled
    // argument was what stopped these.
    CHikStreamPlayer::OnDecoded(port, yv12.data(), size, &other, 0, 0);
    CHikStreamPlayer::OnDecoded(port, yv12.data(), 0, &picture, 0, 0);
    CHikStreamPlayer::OnDecoded(port, yv12.data(), size, nullptr, 0, 0);
    EXPECT_EQ(owner.pictures, 0);
    CHikStreamPlayer::OnDecoded(port, yv12.data(), size, &picture, 0, 0);
    EXPECT_EQ(owner.pictures, 1);
    live->Close();
}

TEST_F(CardPlayFixture, PicturesMatchTheChannelsSource)
{
    videotest::RecordingFactory previews;
    previews.log->keepBytes = false;
    videoctrl::CaptureEnvironment env;
    env.surfaces = &previews;
    videotest::Forwarder forward;
    forward.Set(m_player);
    IVideoCap* cap = videoctrl::CreateCaptureMgr(env, kPreview, 0, VIDEO_CODEC_H264, VIDEO_SIZE_352X288, FRAME_RATE_25,
                                                 VIDEO_QUALITY_3, false, false, forward);
    ASSERT_TRUE(cap);
    ASSERT_TRUE(WaitUntil([&] { return Shown() >= 20; }, 10000));
    // Released before the log is copied, so the channel feeds no more frames into the player while
    // the samples are examined.
    cap->Release();
    EXPECT_EQ(m_notify.states, std::vector<bool>{true});
    EXPECT_EQ(m_player->GetVideoWidth(), 352);
    EXPECT_EQ(m_player->GetVideoHeight(), 288);

    const auto samples = m_factory.log->samples;
    // Starting at -1 lets a first picture numbered 0 pass. Numbers may skip, as pictures can be
    // dropped, but must not repeat or go back.
    int previous = -1;
    for (const auto& s : samples) {
        ASSERT_EQ(s.format.colourSpace, COLOR_SPACE_YV12);
        ASSERT_EQ(s.bytes.size(), 352u * 288 * 3 / 2);
        const Bytes shown = videotest::YV12ToI420(s.bytes.data(), 352, 288);
        const int n = videoctrl::ReadTestPatternNumber(shown.data(), 352, 288);
        ASSERT_GT(n, previous);
        EXPECT_EQ(videoctrl::ReadChannelNumber(shown.data(), 352, 288), 0);
        Bytes source(shown.size());
        // The number read from the picture is enough to draw its original again, because the sized
        // source drew it at 352 x 288 with no scaling in between. The stream is lossy, so the two
        // are compared by PSNR and not byte for byte.
        videotest::SizedPatternSource::Draw(0, static_cast<std::uint32_t>(n), 352, 288, source.data());
        EXPECT_GE(codectest::Psnr(shown, source), 35) << n;
        previous = n;
    }
}

TEST_F(CardPlayFixture, ChannelReopenedAtAnotherSizeRebuildsThePlayer)
{
    const auto cif = CardFrames(VIDEO_SIZE_352X288, 5);
    const auto large = CardFrames(VIDEO_SIZE_4CIF, 5);
    ASSERT_EQ(cif.size(), 5u);
    ASSERT_EQ(large.size(), 5u);
    for (const Bytes& f : cif)
        Play(f);
    // The small size must be on show before the large frames come, or the first set-up could not
    // be told from the second.
    ASSERT_TRUE(WaitUntil([&] { return Shown() >= 1; }, 5000));
    EXPECT_EQ(m_notify.states, std::vector<bool>{true});
    for (const Bytes& f : large)
        Play(f);
    ASSERT_TRUE(WaitUntil([&] { return m_factory.log->Last().format.width == 704; }, 5000));
    EXPECT_EQ(m_notify.states, (std::vector<bool>{true, true}));
    EXPECT_EQ(m_player->GetVideoWidth(), 704);
    EXPECT_EQ(m_player->GetVideoHeight(), 576);
}

TEST_F(CardPlayFixture, HostileFramesAreSurvivedAndAKeyFrameRecovers)
{
    const auto frames = CardFrames(VIDEO_SIZE_352X288, 12);
    ASSERT_EQ(frames.size(), 12u);
    // The steps below rest on this: a non-zero first byte marks a key frame, so frame 0 is one and
    // frame 5 is not.
    ASSERT_TRUE(frames[0][0] && !frames[5][0]);
    auto asKey = [](const Bytes& delta) {
        // A peer's key frame header in front of a picture between key
        // pictures: the player starts mid-stream.
        Bytes f = {1, 0, 0, VIDEO_CODEC_CARD, 0x01, 0x60, 0x01, 0x20};
        // A frame between key frames has a 3-byte header, dropped here in favour of the 8 bytes
        // above. Those carry the size high byte first: 0x0160 is 352 and 0x0120 is 288.
        f.insert(f.end(), delta.begin() + 3, delta.end());
        return f;
    };
    Bytes garbage = {1, 0, 0, VIDEO_CODEC_CARD, 0x01, 0x60, 0x01, 0x20};
    for (int i = 0; i < 3000; ++i)
        garbage.push_back(static_cast<std::uint8_t>(i * 131 + (i >> 3)));
    Play(asKey(frames[5]));
    for (std::size_t i = 6; i < 9; ++i)
        Play(frames[i]);
    Play(garbage);
    Play(Bytes(frames[9].begin(), frames[9].begin() + frames[9].size() / 2));
    Play(Bytes(frames[0].begin(), frames[0].begin() + 20));
    // From 3 bytes, a header with no picture data behind it, up to 22.
    for (int i = 0; i < 20; ++i)
        Play(Bytes(frames[10].begin(), frames[10].begin() + 3 + i));
    // The stream proper, from its key frame: its pictures come out whole.
    m_factory.log->samples.clear();
    for (const Bytes& f : frames)
        Play(f);
    // Eight of the twelve suffice, since the decoder gives a picture only once the next one begins
    // and the last ones may still be held back.
    ASSERT_TRUE(WaitUntil([&] { return Shown() >= 8; }, 5000));
    const Bytes last = videotest::YV12ToI420(m_factory.log->Last().bytes.data(), 352, 288);
    EXPECT_GE(videoctrl::ReadTestPatternNumber(last.data(), 352, 288), 0);
}
