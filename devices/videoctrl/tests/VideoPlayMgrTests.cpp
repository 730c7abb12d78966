#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "RecordingSurface.h"
#include "base/HeadlessLoop.h"
#include "codectest/CodecPeer.h"
#include "codectest/SignalMeasures.h"
#include "interfaces/IVideoEncodeMgr.h"
#include "videoctrl/SyntheticCamera.h"
#include "videoctrl/VideoPlayMgr.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
[[maybe_unused]] const bool g_quiet = codectest::QuietFFmpegLog();

class PlayNotify final : public IVideoPlayMgrNotify {
public:
    void OnVideoPlayState(bool playing) override { states.push_back(playing); }
    std::vector<bool> states;
};

// The frames (headers included) of a stream of the test pattern.
std::vector<Bytes> Stream(KVVIDEO_CODEC_TYPE codec, int w, int h, int count, std::vector<Bytes>* pictures = nullptr)
{
    IVideoEncodeMgr* e =
        CreateVideoEncodeMgr(codec, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), VIDEO_QUALITY_3);
    std::vector<Bytes> frames;
    if (!e)
        return frames;
    Bytes picture(w * h * 3 / 2), out(1 << 20);
    for (int n = 0; n < count; ++n) {
        videoctrl::DrawTestPattern(static_cast<std::uint32_t>(n), w, h, picture.data());
        std::int32_t length = static_cast<std::int32_t>(picture.size());
        std::int32_t outLength = static_cast<std::int32_t>(out.size());
        bool key = false;
        if (!e->EncodeFrame(picture.data(), &length, out.data(), &outLength, &key))
            continue;
        Bytes frame(8 + static_cast<std::size_t>(outLength));
        const VIDEO_FRAME_HEAD head{key, static_cast<std::uint16_t>(n), static_cast<std::uint8_t>(codec),
                                    static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
        const std::size_t at = WriteVideoFrameHead(head, frame.data(), frame.size());
        std::copy(out.begin(), out.begin() + outLength, frame.begin() + static_cast<std::ptrdiff_t>(at));
        frame.resize(at + static_cast<std::size_t>(outLength));
        frames.push_back(std::move(frame));
        if (pictures)
            pictures->push_back(picture);
    }
    e->Release();
    return frames;
}

// A key frame with another codec byte (and size) in its header.
Bytes Relabel(Bytes key, int codec, int w = -1, int h = -1)
{
    key[3] = static_cast<std::uint8_t>(codec);
    if (w >= 0) {
        key[4] = static_cast<std::uint8_t>(w >> 8);
        key[5] = static_cast<std::uint8_t>(w);
        key[6] = static_cast<std::uint8_t>(h >> 8);
        key[7] = static_cast<std::uint8_t>(h);
    }
    return key;
}

class PlayFixture : public ::testing::Test {
protected:
    void SetUp() override { m_player = videoctrl::CreatePlayMgr(m_notify, nullptr, m_factory); }
    void TearDown() override
    {
        if (m_player)
            m_player->Release();
    }
    void Play(const Bytes& f)
    {
        m_player->PlayVideoFrame(f.data(), static_cast<std::uint32_t>(f.size()));
        m_loop.RunPending();
    }
    std::size_t Shown() { return m_factory.log->SampleCount(); }

    CHeadlessLoop m_loop;
    CScopedThreadLoop m_scope{&m_loop};
    videotest::RecordingFactory m_factory;
    PlayNotify m_notify;
    IVideoPlayMgr* m_player = nullptr;
};

}  // namespace

TEST(VideoPlayMgr, NeedsAThreadLoop)
{
    videotest::RecordingFactory factory;
    PlayNotify notify;
    CScopedThreadLoop none(nullptr);
    EXPECT_EQ(videoctrl::CreatePlayMgr(notify, nullptr, factory), nullptr);
    EXPECT_EQ(notify.states, std::vector<bool>{false});
}

TEST(VideoPlayMgr, AcceptableSizes)
{
    using videoctrl::CVideoPlayMgr;
    EXPECT_TRUE(CVideoPlayMgr::AcceptableSize(16, 16));
    EXPECT_TRUE(CVideoPlayMgr::AcceptableSize(1280, 1024));
    // The capture card's DCIF and 4CIF.
    EXPECT_TRUE(CVideoPlayMgr::AcceptableSize(528, 384));
    EXPECT_TRUE(CVideoPlayMgr::AcceptableSize(704, 576));
    EXPECT_FALSE(CVideoPlayMgr::AcceptableSize(1920, 1088));  // RGB24 would reach 4 MiB
    EXPECT_FALSE(CVideoPlayMgr::AcceptableSize(65535, 65535));
    EXPECT_FALSE(CVideoPlayMgr::AcceptableSize(353, 288));
    EXPECT_FALSE(CVideoPlayMgr::AcceptableSize(14, 288));
    EXPECT_FALSE(CVideoPlayMgr::AcceptableSize(352, 1090));
}

TEST_F(PlayFixture, FrameSequences)
{
    const auto h288 = Stream(VIDEO_CODEC_H264, 352, 288, 4);
    const auto h240 = Stream(VIDEO_CODEC_H264, 352, 240, 3);
    const auto mp4 = Stream(VIDEO_CODEC_MPEG4, 176, 144, 3);
    ASSERT_EQ(h288.size(), 4u);
    ASSERT_TRUE(h288[0][0] && !h288[1][0]);

    // Before the first key frame: no size, no placing, deltas dropped.
    EXPECT_EQ(m_player->GetVideoWidth(), 0);
    EXPECT_EQ(m_player->SetVideoPosition(0, 0, 100, 100), 0);
    m_player->SetOSDText(nullptr, L"early");
    Play(h288[1]);
    EXPECT_EQ(Shown(), 0u);
    // An 8-byte key frame changes nothing and clears no waiting.
    Play(Bytes(h288[0].begin(), h288[0].begin() + 8));
    Play(h288[1]);
    EXPECT_EQ(Shown(), 0u);
    EXPECT_TRUE(m_notify.states.empty());

    Play(h288[0]);
    EXPECT_EQ(m_notify.states, std::vector<bool>{true});
    EXPECT_EQ(m_player->GetVideoWidth(), 352);
    EXPECT_EQ(m_player->GetVideoHeight(), 288);
    EXPECT_EQ(m_player->SetVideoPosition(0, 0, 100, 100), 1);
    // The key frame's own picture came before the graph existed.
    EXPECT_EQ(Shown(), 0u);
    Play(h288[1]);
    EXPECT_EQ(Shown(), 1u);
    // The same format again rebuilds nothing.
    Play(h288[0]);
    EXPECT_EQ(m_factory.creations.load(), 1);
    EXPECT_EQ(m_notify.states.size(), 1u);
    // An 8-byte key frame while playing changes nothing either.
    const std::size_t before = Shown();
    Play(Bytes(h240[0].begin(), h240[0].begin() + 8));
    Play(h288[2]);
    EXPECT_EQ(m_player->GetVideoHeight(), 288);
    EXPECT_EQ(Shown(), before + 1);

    // A 65535 x 65535 key frame is refused before anything is allocated.
    Play(Relabel(h288[0], VIDEO_CODEC_H264, 65535, 65535));
    EXPECT_EQ(m_factory.creations.load(), 1);
    EXPECT_EQ(m_player->GetVideoWidth(), 352);

    // ResetDecoder drops deltas until a key frame.
    m_player->ResetDecoder();
    Play(h288[3]);
    EXPECT_EQ(Shown(), before + 1);

    // 288 -> 240: decoder and graph rebuilt, reported once.
    Play(h240[0]);
    EXPECT_EQ(m_notify.states, (std::vector<bool>{true, true}));
    EXPECT_EQ(m_player->GetVideoHeight(), 240);
    Play(h240[1]);
    EXPECT_EQ(m_factory.log->Last().format.height, 240);

    // Codec 7 leaves the player without a decoder, and is tried again; a
    // known codec recovers.
    Play(Relabel(h240[0], 7));
    Play(h240[2]);
    Play(Relabel(h240[0], 7));
    const std::size_t stuck = Shown();
    Play(h240[2]);
    EXPECT_EQ(Shown(), stuck);
    EXPECT_EQ(m_notify.states.size(), 2u);
    Play(mp4[0]);
    Play(mp4[1]);
    EXPECT_EQ(m_notify.states.size(), 3u);
    EXPECT_EQ(m_player->GetVideoWidth(), 176);
    EXPECT_EQ(Shown(), stuck + 1);

    // Garbage and cut frames are dropped quietly.
    Bytes garbage(500);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 131);
    garbage[0] = 0;
    Play(garbage);
    Play(Bytes(mp4[2].begin(), mp4[2].begin() + 5));
    Play(Bytes{0, 1});
    m_player->PlayVideoFrame(nullptr, 100);

    m_player->Release();
    m_player = nullptr;
    EXPECT_EQ(m_notify.states.back(), false);
}

TEST_F(PlayFixture, PicturesBeforeTheNewGraphAreNotShown)
{
    const auto a = Stream(VIDEO_CODEC_H264, 176, 144, 2);
    const auto b = Stream(VIDEO_CODEC_H264, 352, 288, 3);
    Play(a[0]);
    Play(a[1]);
    ASSERT_EQ(Shown(), 1u);
    // The key frame of the new size decodes before the creating thread ran.
    m_player->PlayVideoFrame(b[0].data(), static_cast<std::uint32_t>(b[0].size()));
    m_player->PlayVideoFrame(b[1].data(), static_cast<std::uint32_t>(b[1].size()));
    EXPECT_EQ(Shown(), 1u);
    m_loop.RunPending();
    Play(b[2]);
    EXPECT_EQ(Shown(), 2u);
    EXPECT_EQ(m_factory.log->Last().format.width, 352);
}

TEST_F(PlayFixture, PicturesMatchTheOnesSent)
{
    for (KVVIDEO_CODEC_TYPE codec : {VIDEO_CODEC_H264, VIDEO_CODEC_MPEG4, VIDEO_CODEC_XVID}) {
        SCOPED_TRACE(codec);
        std::vector<Bytes> sent;
        const auto frames = Stream(codec, 352, 288, 6, &sent);
        const std::size_t first = Shown();
        for (const Bytes& f : frames)
            Play(f);
        // Each stream's key frame opens a new graph and is not shown.
        ASSERT_EQ(Shown(), first + frames.size() - 1);
        for (std::size_t i = 1; i < frames.size(); ++i) {
            const auto s = m_factory.log->samples[first + i - 1];
            Bytes expected(352 * 288 * 3);
            ASSERT_TRUE(videoctrl::ConvertI420ToRGB24(352, 288, sent[i].data(), expected.data()));
            EXPECT_GE(codectest::Psnr(s.bytes, expected), 30) << i;
        }
        // A codec change of the same size rebuilds the graph too.
        m_factory.log->samples.clear();
        ASSERT_EQ(Shown(), 0u);
    }
}

// Key frames of every size a peer may announce, through decode and the
// conversion to RGB24: the sizes the player takes are shown at their size,
// the others dropped before a decoder opens.
TEST_F(PlayFixture, PeerFrameSizesThroughDecodeAndConversion)
{
    struct Row {
        int w, h;
        bool shown;
    };
    const Row rows[] = {
        {42, 256, true}, {16, 16, true},   {18, 16, true},   {350, 290, true}, {1920, 728, true},
        {1, 1, false},   {43, 256, false}, {42, 255, false}, {14, 16, false},  {1920, 1088, false},
    };
    const auto sixteen = Stream(VIDEO_CODEC_H264, 16, 16, 3);
    ASSERT_EQ(sixteen.size(), 3u);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.w) + "x" + std::to_string(row.h));
        const std::size_t before = Shown();
        if (!row.shown) {
            const std::uint16_t width = m_player->GetVideoWidth();
            Play(Relabel(sixteen[0], VIDEO_CODEC_H264, row.w, row.h));
            EXPECT_EQ(Shown(), before);
            EXPECT_EQ(m_player->GetVideoWidth(), width);
            continue;
        }
        const auto frames = Stream(VIDEO_CODEC_H264, row.w, row.h, 3);
        ASSERT_EQ(frames.size(), 3u);
        for (const Bytes& f : frames)
            Play(f);
        ASSERT_EQ(Shown(), before + frames.size() - 1);
        EXPECT_EQ(m_factory.log->samples.back().bytes.size(), std::size_t(row.w) * row.h * 3);
        EXPECT_EQ(m_player->GetVideoWidth(), row.w);
        EXPECT_EQ(m_player->GetVideoHeight(), row.h);
        m_factory.log->samples.clear();
    }
}

// A Windows Media Video 9 key frame of 42 x 256, as a fuzzed peer sent it,
// once wrote past the RGB24 picture of the play path; then more frames of
// the same stream and of garbage.
TEST_F(PlayFixture, FuzzedWMV9FrameOf42x256)
{
    const Bytes key = {0x0a, 0x49, 0x7a, 0x00, 0x00, 0x2a, 0x01, 0x00, 0xff, 0x04, 0xff, 0xff, 0x5f,
                       0x40, 0x00, 0x00, 0xc9, 0xd1, 0xff, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    Play(key);
    Play(key);
    Play(Bytes{0x00, 0x49, 0x7b, 0xff, 0x04, 0xff, 0xff, 0x5f, 0x40, 0x00});
    Play(key);
    EXPECT_EQ(m_player->GetVideoWidth(), 42);
    for (const auto& s : m_factory.log->samples)
        EXPECT_EQ(s.bytes.size(), 42u * 256 * 3);
}

TEST(VideoPlayMgr, ReleaseWhileTheReceiverSendsNeverWaitsForIt)
{
    // Key frames of alternating sizes: each asks the creating thread for a
    // new graph. The caller's own guard stands for what a caller does before
    // Release (a lock, a join); the player's frames never wait for the
    // creating thread, so neither side can block the other.
    const auto small = Stream(VIDEO_CODEC_H264, 32, 32, 1);
    const auto large = Stream(VIDEO_CODEC_H264, 48, 48, 1);
    ASSERT_FALSE(small.empty() || large.empty());
    CHeadlessLoop loop;
    CScopedThreadLoop scope(&loop);
    videotest::RecordingFactory factory;
    factory.log->keepBytes = false;
    for (int round = 0; round < 1000; ++round) {
        PlayNotify notify;
        std::shared_mutex guard;
        IVideoPlayMgr* player = videoctrl::CreatePlayMgr(notify, nullptr, factory);
        ASSERT_TRUE(player);
        std::atomic<int> sent{0};
        std::thread receiver([&] {
            for (int i = 0;; ++i) {
                std::shared_lock<std::shared_mutex> lock(guard);
                if (!player)
                    return;
                const Bytes& f = i % 2 ? large[0] : small[0];
                player->PlayVideoFrame(f.data(), static_cast<std::uint32_t>(f.size()));
                ++sent;
            }
        });
        while (sent < 1 + round % 4)
            loop.RunPending();
        {
            std::unique_lock<std::shared_mutex> lock(guard);
            player->Release();
            player = nullptr;
        }
        receiver.join();
        ASSERT_FALSE(notify.states.empty());
        EXPECT_EQ(notify.states.back(), false);
        // The rebuild still queued was dropped with the player.
        loop.RunPending();
    }
}
