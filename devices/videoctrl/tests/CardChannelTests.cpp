// Capture-card channels through the capture manager, headless: the card's
// rules for sizes, rates and quantisers, its encoder following the
// caller's wish, its stream read by ffprobe, snapshots, the device list,
// and what happens when the card refuses a call.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "CardTestSupport.h"
#include "RecordingCapNotify.h"
#include "RecordingSurface.h"
#include "base/TextConv.h"
#include "base/testing/WaitUntil.h"
#include "capturecard/CardSdk.h"
#include "codectest/CodecPeer.h"
#include "nettest/ChildProcess.h"
#include "videoctrl/CameraSource.h"
#include "videoctrl/V4L2Camera.h"
#include "videoctrl/VideoCaptureMgr.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// Being a namespace-scope variable, it quiets the FFmpeg log during static initialisation, before
// the tests start; its value is not read.
[[maybe_unused]] const bool g_quiet = codectest::QuietFFmpegLog();

// Records what a manager reports and, when asked to watch a channel, notes how far the card had
// got at the first frame.
class Notify final : public videotest::RecordingCapNotify {
public:
    // A negative value switches the watching off. It has to be set before the channel is opened,
    // since frames may arrive from then on.
    int watchChannel = -1;
    // Includes the picture that became the first frame, so the number dropped before it is one
    // less.
    std::uint64_t streamedAtFirst = 0;

private:
    void OnFirstFrame() override
    {
        // On the channel's thread: what the card had handed on by the
        // first frame that came through.
        CardChannelState s;
        if (watchChannel >= 0 && GetCardChannelStateForTest(watchChannel, s))
            streamedAtFirst = s.streamed;
    }
};

// A manager is given back through Release and not through delete.
struct CapDeleter {
    void operator()(IVideoCap* c) const { c->Release(); }
};
using CapPtr = std::unique_ptr<IVideoCap, CapDeleter>;

// A fake window: the recording surface never looks at it.
wxWindow* const kPreview = reinterpret_cast<wxWindow*>(0x1);

// Reads a big-endian 16-bit value: the bytes 01 60 give 352. The frame must hold at least at + 2
// bytes.
std::uint16_t Be16(const Bytes& f, std::size_t at)
{
    return static_cast<std::uint16_t>(f[at] << 8 | f[at + 1]);
}

// Gives each test a card of 16 channels and a preview that records samples instead of drawing
// them, so no window is needed.
class CardFixture : public ::testing::Test {
protected:
    CardFixture()
    {
        m_env.surfaces = &m_factory;
        // The tests look at the count and the format of the preview samples, not at their pixels.
        m_factory.log->keepBytes = false;
    }
    // Yields an empty pointer when the opening is refused. The manager keeps reporting to notify,
    // so notify has to outlive the result.
    CapPtr Open(Notify& notify, int index, KVVIDEO_SIZE_TYPE size = VIDEO_SIZE_352X288,
                FRAME_RATE_TYPE rate = FRAME_RATE_25, KVVIDEO_QUALITY_TYPE quality = VIDEO_QUALITY_3)
    {
        return CapPtr(videoctrl::CreateCaptureMgr(m_env, kPreview, index, VIDEO_CODEC_H264, size, rate, quality, false,
                                                  false, notify));
    }
    // The cast relies on CreateCaptureMgr having built a CVideoCaptureMgr; it opens up the applied
    // size, rate and quality, which the tests compare with the card's.
    static videoctrl::CVideoCaptureMgr& Mgr(const CapPtr& cap)
    {
        return *static_cast<videoctrl::CVideoCaptureMgr*>(cap.get());
    }
    // Fails the test if the channel is not open, so values wanted after a release have to be read
    // before it.
    static CardChannelState State(int channel)
    {
        CardChannelState s;
        EXPECT_TRUE(GetCardChannelStateForTest(channel, s)) << channel;
        return s;
    }

    // Channels 8 to 11 are NTSC.
    videotest::ScopedCard m_card{16, {8, 9, 10, 11}};
    // Members are destroyed in reverse order: m_env, which points at this factory, goes first, and
    // the card outlasts both.
    videotest::RecordingFactory m_factory;
    videoctrl::CaptureEnvironment m_env;
};

}  // namespace

// Opens the channels of each row in turn and compares the manager's view with the settings the
// card itself holds.
TEST_F(CardFixture, RulesOfTheCard)
{
    // The first four numbers are the request, the rest is the expected result. Plain integers let
    // a row also ask for 9, which falls back to CIF, 25 frames per second or quality 3.
    struct Opening {
        int channel;
        int size;
        int rate;
        int quality;
        PictureFormat_t format;
        int width, height, fps, quantiser, appliedQuality;
    };
    struct Row {
        const char* what;
        std::vector<Opening> opened;  // in turn, all open until the row ends
    };
    // Quality q gives quantiser 22 - 2q, so 0 gives 22 and 5 gives 12. Rate 5 gives 30 on an NTSC
    // channel and 25 on the others. A group has two 4CIF places: the third request, on channel 2,
    // gets CIF, while channel 3 still gets 4CIF beside 4 and 5.
    const Row rows[] = {
        {"three of one group asking 4CIF",
         {{0, 6, 4, 3, ENC_4CIF, 704, 576, 25, 16, 3},
          {1, 6, 4, 3, ENC_4CIF, 704, 576, 25, 16, 3},
          {2, 6, 4, 3, ENC_CIF, 352, 288, 25, 16, 3}}},
        {"4CIF channels of another group do not count",
         {{4, 6, 4, 3, ENC_4CIF, 704, 576, 25, 16, 3},
          {5, 6, 4, 3, ENC_4CIF, 704, 576, 25, 16, 3},
          {3, 6, 4, 3, ENC_4CIF, 704, 576, 25, 16, 3}}},
        {"sizes",
         {{0, 0, 4, 3, ENC_QCIF, 176, 144, 25, 16, 3},
          {1, 1, 4, 3, ENC_QCIF, 176, 144, 25, 16, 3},
          {2, 2, 4, 3, ENC_QCIF, 176, 144, 25, 16, 3},
          {3, 3, 4, 3, ENC_CIF, 352, 288, 25, 16, 3},
          {4, 4, 4, 3, ENC_CIF, 352, 288, 25, 16, 3},
          {5, 5, 4, 3, ENC_DCIF, 528, 384, 25, 16, 3},
          {6, 9, 4, 3, ENC_CIF, 352, 288, 25, 16, 3}}},
        {"NTSC sizes",
         {{8, 1, 4, 3, ENC_QCIF, 176, 120, 25, 16, 3},
          {9, 4, 4, 3, ENC_CIF, 352, 240, 25, 16, 3},
          {10, 5, 4, 3, ENC_DCIF, 528, 320, 25, 16, 3},
          {11, 6, 4, 3, ENC_4CIF, 704, 480, 25, 16, 3}}},
        {"rates",
         {{0, 4, 5, 3, ENC_CIF, 352, 288, 25, 16, 3},
          {8, 4, 5, 3, ENC_CIF, 352, 240, 30, 16, 3},
          {1, 4, 9, 3, ENC_CIF, 352, 288, 25, 16, 3},
          {2, 4, 0, 3, ENC_CIF, 352, 288, 5, 16, 3},
          {3, 4, 3, 3, ENC_CIF, 352, 288, 20, 16, 3},
          {9, 4, 2, 3, ENC_CIF, 352, 240, 15, 16, 3}}},
        {"quantisers",
         {{0, 4, 4, 0, ENC_CIF, 352, 288, 25, 22, 0},
          {1, 4, 4, 1, ENC_CIF, 352, 288, 25, 20, 1},
          {2, 4, 4, 2, ENC_CIF, 352, 288, 25, 18, 2},
          {3, 4, 4, 3, ENC_CIF, 352, 288, 25, 16, 3},
          {4, 4, 4, 4, ENC_CIF, 352, 288, 25, 14, 4},
          {5, 4, 4, 5, ENC_CIF, 352, 288, 25, 12, 5},
          {6, 4, 4, 9, ENC_CIF, 352, 288, 25, 16, 3}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Held by pointer so that their addresses stay put as the vector grows, and declared
        // before caps so that the managers are released first.
        std::vector<std::unique_ptr<Notify>> notifies;
        std::vector<CapPtr> caps;
        for (const Opening& o : row.opened) {
            SCOPED_TRACE(o.channel);
            notifies.push_back(std::make_unique<Notify>());
            // Set before the opening, so the encoder has no reason to start and capturing can be
            // expected false below.
            notifies.back()->enabled = false;
            caps.push_back(Open(*notifies.back(), o.channel, static_cast<KVVIDEO_SIZE_TYPE>(o.size),
                                static_cast<FRAME_RATE_TYPE>(o.rate), static_cast<KVVIDEO_QUALITY_TYPE>(o.quality)));
            ASSERT_TRUE(caps.back());
            const videoctrl::CVideoCaptureMgr& mgr = Mgr(caps.back());
            EXPECT_EQ(mgr.Width(), o.width);
            EXPECT_EQ(mgr.Height(), o.height);
            EXPECT_EQ(mgr.Rate(), o.fps);
            EXPECT_EQ(mgr.AppliedQuality(), o.appliedQuality);
            const CardChannelState s = State(o.channel);
            EXPECT_EQ(s.pictureFormat, o.format);
            EXPECT_EQ(s.width, o.width);
            EXPECT_EQ(s.height, o.height);
            EXPECT_EQ(s.frameRate, o.fps);
            // One key picture in eight seconds: 200 pictures at 25 frames per second, 40 at 5.
            EXPECT_EQ(s.keyFrameInterval, 8 * o.fps);
            EXPECT_EQ(s.bFrames, 2);
            EXPECT_EQ(s.pFrames, 1);
            EXPECT_EQ(s.iQuant, o.quantiser);
            EXPECT_EQ(s.pQuant, o.quantiser);
            // The pictures between the reference pictures are coded more coarsely: 16 becomes 21.
            EXPECT_EQ(s.bQuant, o.quantiser + 5);
            EXPECT_FALSE(s.osd);
            EXPECT_EQ(s.bitrateMode, 1);
            EXPECT_EQ(s.maxBitRate, 10240000u);
            EXPECT_EQ(s.streamType, 1);
            // The preview is CIF of the channel's standard at its rate.
            EXPECT_TRUE(s.imageStream);
            // The preview keeps this width whatever size is encoded, for a 4CIF or a QCIF channel
            // alike.
            EXPECT_EQ(s.imageWidth, 352);
            EXPECT_EQ(s.imageHeight, o.channel >= 8 && o.channel <= 11 ? 240 : 288);
            EXPECT_EQ(s.imageRate, o.fps);
            EXPECT_FALSE(s.capturing);
        }
    }
}

TEST_F(CardFixture, DeinterlacerOnlyWhereBothFieldsAre)
{
    struct Row {
        KVVIDEO_SIZE_TYPE size;
        int modeOn;
        int levelOn;
    };
    // 640 x 480 is encoded as 528 x 384. Like 4CIF it has more lines than the 288 of one PAL
    // field, so both fields are in the picture; CIF has just one, with nothing to deinterlace.
    const Row rows[] = {{VIDEO_SIZE_352X288, 0, 0}, {VIDEO_SIZE_640X480, 1, 5}, {VIDEO_SIZE_4CIF, 1, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        Notify notify;
        notify.enabled = false;
        CapPtr cap = Open(notify, 0, row.size);
        ASSERT_TRUE(cap);
        EXPECT_FALSE(cap->IsDeinterlace());
        cap->SetDeinterlace(true);
        // This reports the caller's wish and not the card's mode: at CIF it is true while the mode
        // stays 0.
        EXPECT_TRUE(cap->IsDeinterlace());
        EXPECT_EQ(State(0).deinterlaceMode, row.modeOn);
        EXPECT_EQ(State(0).deinterlaceLevel, row.levelOn);
        cap->SetDeinterlace(false);
        EXPECT_FALSE(cap->IsDeinterlace());
        EXPECT_EQ(State(0).deinterlaceMode, 0);
        EXPECT_EQ(State(0).deinterlaceLevel, 0);
        // The camera road's noise filter and property pages have no card
        // counterpart.
        cap->SetDenoise(true);
        EXPECT_FALSE(cap->IsDenoise());
        // Both pages are expected to return without doing anything; the window here is not a real
        // one.
        cap->ShowDevicePropertyPage();
        cap->ShowCrossbarPropertyPage();
        EXPECT_EQ(cap->SetVideoPosition(0, 0, 100, 100), 1);
        EXPECT_EQ(cap->RepaintVideo(nullptr, nullptr), 1);
    }
}

TEST_F(CardFixture, EncoderRunsOnlyWhileFramesAreWanted)
{
    Notify notify;
    notify.enabled = false;
    CapPtr cap = Open(notify, 0);
    ASSERT_TRUE(cap);
    // Holds one entry for each report: true for the opening, and later false for the release.
    EXPECT_EQ(notify.states, std::vector<bool>{true});
    // Preview pictures arrive although no encoded frames are wanted, so the two streams do not
    // depend on each other.
    ASSERT_TRUE(WaitUntil([&] { return m_factory.log->SampleCount() >= 5; }, 5000));
    EXPECT_EQ(notify.Count(), 0u);
    EXPECT_FALSE(State(0).capturing);
    // The preview shows the card's CIF pictures.
    EXPECT_EQ(m_factory.log->Last().format.width, 352);
    EXPECT_EQ(m_factory.log->Last().format.colourSpace, COLOR_SPACE_I420);

    // Nothing else is called: the channel has to notice the changed wish by itself and start the
    // encoder.
    notify.enabled = true;
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() >= 5; }, 5000));
    EXPECT_TRUE(State(0).capturing);

    notify.enabled = false;
    ASSERT_TRUE(WaitUntil([&] { return !State(0).capturing; }, 5000));
    // Counted after the card has stopped, as frames may still come through until then. Five more
    // previews then prove that the channel kept running without adding a frame.
    const std::size_t stopped = notify.Count();
    const std::size_t previews = m_factory.log->SampleCount();
    ASSERT_TRUE(WaitUntil([&] { return m_factory.log->SampleCount() >= previews + 5; }, 5000));
    EXPECT_EQ(notify.Count(), stopped);

    cap.reset();
    EXPECT_EQ(notify.states, (std::vector<bool>{true, false}));
    // A fresh encoder's first picture is a key picture; every frame of a
    // card carries codec 4 and sequence 0.
    const auto frames = notify.Frames();
    ASSERT_GE(frames.size(), 5u);
    // Byte 0 is the key flag, bytes 1 and 2 the sequence. A key frame goes on with the codec in
    // byte 3, the width at 4 and the height at 6.
    ASSERT_EQ(frames[0][0], 1);
    EXPECT_EQ(frames[0][3], VIDEO_CODEC_CARD);
    EXPECT_EQ(Be16(frames[0], 4), 352);
    EXPECT_EQ(Be16(frames[0], 6), 288);
    for (const Bytes& f : frames)
        EXPECT_EQ(Be16(f, 1), 0);
}

TEST_F(CardFixture, StreamBeginsAtAKeyPictureAndThenLosesNothing)
{
    // The card's stream starts between key pictures (key interval 200 at 25
    // frames per second): what comes before the first key picture cannot be
    // decoded and is dropped.
    SetCardStartBetweenKeysForTest(0);
    Notify notify;
    // Set before the opening so that the very first frame is caught.
    notify.watchChannel = 0;
    CapPtr cap = Open(notify, 0);
    ASSERT_TRUE(cap);
    // Five pictures have left the card, yet none may have reached the caller, since no key picture
    // was among them.
    ASSERT_TRUE(WaitUntil([&] { return State(0).streamed >= 5; }, 5000));
    EXPECT_EQ(notify.Count(), 0u);
    // Without the request the next key picture could be up to 200 pictures, or 8 seconds, away,
    // longer than the wait below allows.
    cap->RequestKeyFrame();
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() >= 5; }, 5000));

    // Stopped and started again, the encoder goes on where it was: its next
    // pictures are no key pictures, and all of them come through.
    notify.enabled = false;
    // Waiting for the stop makes this a real restart; switching back at once could go unnoticed by
    // the channel.
    ASSERT_TRUE(WaitUntil([&] { return !State(0).capturing; }, 5000));
    // Also the index of the first frame after the restart, which is used below.
    const std::size_t paused = notify.Count();
    notify.enabled = true;
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() >= paused + 5; }, 5000));
    notify.enabled = false;
    ASSERT_TRUE(WaitUntil([&] { return !State(0).capturing; }, 5000));
    // Read once the encoder has stopped, so the number is final, and before the release, after
    // which the channel has no state to ask for.
    const std::uint64_t streamed = State(0).streamed;
    cap.reset();

    const auto frames = notify.Frames();
    // At least five pictures were dropped, and the first one passed on is counted as well.
    ASSERT_GE(notify.streamedAtFirst, 6u);
    EXPECT_EQ(frames[0][0], 1);
    EXPECT_EQ(frames[paused][0], 0);
    // With 12 streamed at the first frame and 40 in all, 11 were dropped and 40 - 11 = 29 must
    // have arrived. One frame lost over the restart would break the equality.
    EXPECT_EQ(frames.size(), streamed - (notify.streamedAtFirst - 1));
}

TEST_F(CardFixture, StreamsAsTheCommandLineReadsThem)
{
    if (!codectest::HaveFFmpeg())
        GTEST_SKIP() << "ffprobe is needed";
    // At 5 frames per second the key interval is 40; the channels run
    // unthrottled so that three key pictures come at once.
    SetCardFreeRunningForTest(true);
    struct Row {
        int channel;
        KVVIDEO_SIZE_TYPE size;
        int width, height;
    };
    const Row rows[] = {
        {0, VIDEO_SIZE_176X144, 176, 144}, {0, VIDEO_SIZE_352X288, 352, 288}, {0, VIDEO_SIZE_640X480, 528, 384},
        {0, VIDEO_SIZE_4CIF, 704, 576},    {9, VIDEO_SIZE_352X288, 352, 240},
    };
    nettest::CTempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width * 1000 + row.height);
        Notify notify;
        CapPtr cap = Open(notify, row.channel, row.size, FRAME_RATE_5);
        ASSERT_TRUE(cap);
        // Ninety frames take in pictures 0, 40 and 80, the three key pictures the loop below looks
        // for.
        ASSERT_TRUE(WaitUntil([&] { return notify.Count() >= 90; }, 20000));
        cap.reset();
        const auto frames = notify.Frames();
        ASSERT_EQ(frames[0][0], 1);
        EXPECT_EQ(Be16(frames[0], 4), row.width);
        EXPECT_EQ(Be16(frames[0], 6), row.height);
        std::vector<Bytes> bare;
        // Strips the header, 8 bytes on a key frame and 3 on the others, so that the file holds
        // the bare H.264 stream.
        for (const Bytes& f : frames)
            bare.emplace_back(f.begin() + (f[0] ? 8 : 3), f.end());
        const std::string file = dir.File("card.h264");
        ASSERT_TRUE(codectest::WriteFile(file, bare));
        const auto probed = codectest::Probe(file, "h264");
        EXPECT_EQ(probed.codec, "h264");
        EXPECT_EQ(probed.width, row.width);
        EXPECT_EQ(probed.height, row.height);
        // Stops here on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(probed.frames.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // The key pictures are checked twice, as ffprobe finds them in the stream and as the
            // frame header announces them.
            EXPECT_EQ(probed.frames[i].key, i % 40 == 0) << i;
            EXPECT_EQ(frames[i][0] != 0, i % 40 == 0) << i;
        }
    }
}

TEST_F(CardFixture, SnapshotIsAJpegOfTheChannelsSize)
{
    if (!codectest::HaveFFmpeg())
        GTEST_SKIP() << "ffprobe is needed";
    struct Row {
        int channel;
        KVVIDEO_SIZE_TYPE size;
        int width, height;
    };
    // One channel of each television standard, and one size above CIF, so a snapshot taken from
    // the CIF preview would be noticed.
    const Row rows[] = {{0, VIDEO_SIZE_4CIF, 704, 576}, {8, VIDEO_SIZE_352X288, 352, 240}};
    nettest::CTempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.channel);
        Notify notify;
        notify.enabled = false;
        CapPtr cap = Open(notify, row.channel, row.size);
        ASSERT_TRUE(cap);
        // The snapshot needs a picture to work from, so the card is given time to make some.
        ASSERT_TRUE(WaitUntil([&] { return State(row.channel).pictures >= 2; }, 5000));
        // A name beyond ASCII reaches the file system as UTF-8.
        const std::string name = dir.File("快照 " + std::to_string(row.channel) + ".jpg");
        ASSERT_TRUE(cap->SaveSnapshot(UTF82WCS(name)));
        ASSERT_TRUE(std::filesystem::exists(name));
        const auto probed = codectest::Probe(name);
        // ffprobe gives this codec name to a single JPEG picture too.
        EXPECT_EQ(probed.codec, "mjpeg");
        EXPECT_EQ(probed.width, row.width);
        EXPECT_EQ(probed.height, row.height);
    }
}

TEST_F(CardFixture, RefusedSetUpCallFailsTheOpeningAndClosesTheChannel)
{
    struct Row {
        const char* call;
        int times;  // SetImageStream: the first call turns the old stream off
    };
    // The number says how many calls in a row are refused. With SetImageStream the refusal of the
    // first is tolerated, so it takes the second to fail the opening.
    const Row rows[] = {{"SetEncoderPictureFormat", 1}, {"SetIBPMode", 1},          {"SetDefaultQuant", 1},
                        {"SetBitrateControlMode", 1},   {"SetupBitrateControl", 1}, {"SetImageStream", 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        FailCardCallForTest(row.call, row.times);
        Notify notify;
        EXPECT_FALSE(Open(notify, 0));
        // The caller gets no manager, yet the failure is still reported through notify.
        EXPECT_EQ(notify.states, std::vector<bool>{false});
        CardChannelState s;
        // No state means that the card's channel was closed again and not left open by the failed
        // opening.
        EXPECT_FALSE(GetCardChannelStateForTest(0, s));
        // The slot is free again.
        Notify again;
        again.enabled = false;
        // The temporary manager is released at the end of this statement, so channel 0 is free for
        // the next row.
        EXPECT_TRUE(Open(again, 0));
    }
}

TEST_F(CardFixture, RefusedStartIsTriedAgainWithTheNextPicture)
{
    FailCardCallForTest("StartVideoCapture", 2);
    Notify notify;
    CapPtr cap = Open(notify, 0);
    ASSERT_TRUE(cap);
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() >= 3; }, 5000));
    // Two refusals and one success. A fourth call would mean that a running encoder is started
    // again.
    EXPECT_EQ(CardCallCountForTest("StartVideoCapture"), 3);
    EXPECT_TRUE(State(0).capturing);
}

TEST_F(CardFixture, ChannelsOfAGroupOpenedAtOnceShareTwo4CIFPlaces)
{
    // Repeated because the outcome depends on how the threads interleave; a single round could
    // miss a clash over the last place.
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Holds the three threads until all have arrived, so that their openings overlap as much
        // as possible.
        std::barrier start(3);
        // Declared before caps, so the managers are released before the objects they report to.
        // This also frees the 4CIF places for the next round.
        Notify notifies[3];
        CapPtr caps[3];
        std::vector<std::thread> openers;
        for (int c = 0; c < 3; ++c)
            openers.emplace_back([&, c] {
                notifies[c].enabled = false;
                start.arrive_and_wait();
                // Each thread writes its own element and the joins come before the reading, so no
                // lock is needed.
                caps[c] = Open(notifies[c], c, VIDEO_SIZE_4CIF);
            });
        for (auto& t : openers)
            t.join();
        int at4CIF = 0;
        for (const CapPtr& cap : caps) {
            ASSERT_TRUE(cap);
            at4CIF += Mgr(cap).Width() == 704;
        }
        // Which two channels win is left to chance; the third has to settle for a smaller size
        // without failing.
        EXPECT_EQ(at4CIF, 2);
    }
}

namespace {

// A card channel of its own, counting what reaches it.
class CountingChannel final : public videoctrl::CCardVideoChannel {
public:
    CountingChannel() : CCardVideoChannel(nullptr) {}
    // Closed here and not left to the base class: the card's threads call the overrides below,
    // which are gone once this destructor has finished.
    ~CountingChannel() override { CloseCard(); }
    // Atomic because the card's threads count while the test thread reads.
    std::atomic<int> asked{0};
    std::atomic<int> frames{0};

private:
    bool IsEnable() override
    {
        ++asked;
        return true;
    }
    void OnEncodedFrame(const std::uint8_t*, std::uint32_t, bool, KVVIDEO_CODEC_TYPE, std::uint16_t, std::uint16_t,
                        std::uint16_t) override
    {
        ++frames;
    }
};

}  // namespace

TEST_F(CardFixture, ChannelsOutsideTheTableInUseOrClosedDoNothing)
{
    CountingChannel outside;
    // The card has 16 channels, 0 to 15, so 16 and -1 lie just outside the table. The third call
    // has a valid channel but no window.
    EXPECT_FALSE(outside.Open(kPreview, 16, VIDEO_SIZE_352X288, FRAME_RATE_25, VIDEO_QUALITY_3));
    EXPECT_FALSE(outside.Open(kPreview, -1, VIDEO_SIZE_352X288, FRAME_RATE_25, VIDEO_QUALITY_3));
    EXPECT_FALSE(outside.Open(nullptr, 0, VIDEO_SIZE_352X288, FRAME_RATE_25, VIDEO_QUALITY_3));

    // A slot in use: the second opening fails and the first goes on.
    Notify first, second;
    CapPtr cap = Open(first, 0);
    ASSERT_TRUE(cap);
    EXPECT_FALSE(Open(second, 0));
    EXPECT_EQ(second.states, std::vector<bool>{false});
    // Counted after the refused opening, so three more frames show that the first manager is still
    // being served.
    const std::size_t before = first.Count();
    ASSERT_TRUE(WaitUntil([&] { return first.Count() >= before + 3; }, 5000));
    cap.reset();

    // Closed, the channel hears nothing of what the card still makes on
    // that channel for someone else.
    CountingChannel closed;
    ASSERT_TRUE(closed.Open(kPreview, 0, VIDEO_SIZE_352X288, FRAME_RATE_25, VIDEO_QUALITY_3));
    // Shows that the channel really was being served, without which the unchanged counters at the
    // end would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return closed.frames >= 2; }, 5000));
    closed.Close();
    // Taken after Close, from where on both numbers must stay as they are.
    const int asked = closed.asked, frames = closed.frames;
    // Opens the same channel directly at the card, with no manager or channel object in between.
    const int handle = ChannelOpen(0);
    ASSERT_NE(handle, -1);
    // The card writes its pictures here, so the buffer has to last until ChannelClose.
    std::vector<std::uint8_t> buffer(352 * 288 * 3);
    ASSERT_EQ(SetImageStream(handle, 1, 25, 352, 288, buffer.data()), 0);
    ASSERT_EQ(StartVideoCapture(handle), 0);
    // Waits for both kinds of output, because a late call could come from the encoded stream or
    // from the pictures.
    ASSERT_TRUE(WaitUntil([&] { return State(0).streamed >= 3 && State(0).images >= 3; }, 5000));
    ChannelClose(handle);
    EXPECT_EQ(closed.asked, asked);
    EXPECT_EQ(closed.frames, frames);
}

TEST(CardDevices, ChannelsComeFirstInTheList)
{
    // The synthetic camera is the one added; it closes the list whether or not there are V4L2
    // devices.
    const int cameras = static_cast<int>(videoctrl::V4L2CaptureDevices().size()) + 1;
    {
        // The inner scope takes the card down again, so the count after it is that of the cameras.
        videotest::ScopedCard card(2);
        ASSERT_EQ(VideoCaptureDeviceCount(), 2 + cameras);
        std::string name;
        ASSERT_TRUE(VideoCaptureDeviceName(0, name));
        EXPECT_EQ(name, "Hikvision Encode Channel:0");
        ASSERT_TRUE(VideoCaptureDeviceName(1, name));
        EXPECT_EQ(name, "Hikvision Encode Channel:1");
        ASSERT_TRUE(VideoCaptureDeviceName(2 + cameras - 1, name));
        EXPECT_EQ(name, videoctrl::kSyntheticCameraName);
        EXPECT_FALSE(VideoCaptureDeviceName(2 + cameras, name));
    }
    // Without the card, or with it left out, the list is the cameras alone.
    EXPECT_EQ(VideoCaptureDeviceCount(), cameras);
    ResetCardTestHooks();
    // Two channels are on offer, yet initialising with false must leave them out of the list.
    SetCardConfigForTest(CardConfig{{{"pattern", false}, {"pattern", false}}});
    VideoCaptureDeviceInit(false);
    EXPECT_EQ(videoctrl::CardChannelCount(), 0);
    EXPECT_EQ(VideoCaptureDeviceCount(), cameras);
    VideoCaptureDeviceUninit();
    SetCardConfigForTest(std::nullopt);
}

TEST(CardDevices, UninitWithChannelsOpenLeavesThemToBeReleased)
{
    videotest::RecordingFactory factory;
    videoctrl::CaptureEnvironment env;
    env.surfaces = &factory;
    ResetCardTestHooks();
    SetCardConfigForTest(CardConfig{{{"pattern", false}, {"pattern", true}}});
    VideoCaptureDeviceInit(true);
    Notify a, b;
    // Raw pointers, because the test has to choose the moment of each release itself, after the
    // card has been shut down.
    IVideoCap* first = videoctrl::CreateCaptureMgr(env, kPreview, 0, VIDEO_CODEC_H264, VIDEO_SIZE_352X288,
                                                   FRAME_RATE_25, VIDEO_QUALITY_3, false, false, a);
    IVideoCap* second = videoctrl::CreateCaptureMgr(env, kPreview, 1, VIDEO_CODEC_H264, VIDEO_SIZE_4CIF, FRAME_RATE_30,
                                                    VIDEO_QUALITY_3, false, false, b);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(WaitUntil([&] { return a.Count() >= 2 && b.Count() >= 2; }, 5000));
    VideoCaptureDeviceUninit();
    // Taken after the shutdown; the old manager must not deliver another frame, even once the card
    // runs again.
    const std::size_t after = a.Count();
    EXPECT_EQ(videoctrl::CardChannelCount(), 0);
    // Initialised again, a new opening of the same channel is not disturbed
    // by the old manager's release.
    VideoCaptureDeviceInit(true);
    Notify c;
    // Takes channel 0 while the first manager, which had the same number, has not been released
    // yet.
    IVideoCap* third = videoctrl::CreateCaptureMgr(env, kPreview, 0, VIDEO_CODEC_H264, VIDEO_SIZE_352X288,
                                                   FRAME_RATE_25, VIDEO_QUALITY_3, false, false, c);
    ASSERT_TRUE(third);
    first->Release();
    second->Release();
    EXPECT_EQ(a.Count(), after);
    // Counted after both old managers are gone, so the three further frames prove that their
    // release did not close the new channel.
    const std::size_t running = c.Count();
    EXPECT_TRUE(WaitUntil([&] { return c.Count() >= running + 3; }, 5000));
    third->Release();
    // One closing report, although the channel went through both the shutdown and the release.
    EXPECT_EQ(a.states, (std::vector<bool>{true, false}));
    VideoCaptureDeviceUninit();
    SetCardConfigForTest(std::nullopt);
}
