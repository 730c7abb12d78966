/*
 * Runs the capture manager with the synthetic camera as source, a recording factory for the
 * preview and a recording notify as receiver. Camera settings have to be in place before a manager
 * is created; the streaming tests then wait for a number of frames, release the manager and
 * examine what was collected. Frames are checked by their headers, by decoding them and reading
 * the number drawn in each picture, and by ffprobe. The frame builder's buffer growth is tested by
 * itself at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "RecordingCapNotify.h"
#include "RecordingSurface.h"
#include "base/testing/WaitUntil.h"
#include "codectest/CodecPeer.h"
#include "codectest/SignalMeasures.h"
#include "nettest/ChildProcess.h"
#include "videocodec/VideoCodec.h"
#include "videoctrl/SyntheticCamera.h"
#include "videoctrl/VideoCaptureMgr.h"

using videoctrl::CameraFormat;

namespace {

using Bytes = std::vector<std::uint8_t>;
// Initialised before main, so the call is made ahead of every test; the value itself is not
// needed.
[[maybe_unused]] const bool g_quiet = codectest::QuietFFmpegLog();

using Notify = videotest::RecordingCapNotify;

// The interface is given back through Release, not delete, so cap.reset() in the tests is what
// ends a capture. unique_ptr skips the deleter for null.
struct CapDeleter {
    void operator()(IVideoCap* c) const { c->Release(); }
};
using CapPtr = std::unique_ptr<IVideoCap, CapDeleter>;

// A fake window: the recording surface never looks at it.
wxWindow* const kPreview = reinterpret_cast<wxWindow*>(0x1);

class CaptureFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        videoctrl::SyntheticCameraSettings s;
        // Slower than the 15 fps throttle by a margin that scheduling delays
        // of a busy machine do not eat up: every sample passes.
        s.fps = 10;
        videoctrl::SetSyntheticCameraSettings(s);
        videoctrl::StallSyntheticCamera(false);
        // The environment points at a member of the fixture, so a manager must be gone before the
        // fixture is. The tests hold theirs in locals, which end first.
        m_env.surfaces = &m_factory;
    }
    // The settings are global to the process; defaults go back so that the next test does not
    // inherit these.
    void TearDown() override { videoctrl::SetSyntheticCameraSettings({}); }

    // The notify is taken by reference, so tests declare it before the CapPtr: locals are
    // destroyed in reverse order and the manager goes first.
    IVideoCap* Create(Notify& notify, int index, KVVIDEO_CODEC_TYPE codec = VIDEO_CODEC_H264,
                      KVVIDEO_SIZE_TYPE size = VIDEO_SIZE_352X288)
    {
        return videoctrl::CreateCaptureMgr(m_env, kPreview, index, codec, size, FRAME_RATE_15, VIDEO_QUALITY_3, false,
                                           false, notify);
    }
    // Relies on the synthetic camera being last in the device list, after any real ones: with two
    // real cameras the count is 3 and the index 2.
    static int Synthetic() { return VideoCaptureDeviceCount() - 1; }

    videotest::RecordingFactory m_factory;
    videoctrl::CaptureEnvironment m_env;
};

// Decodes the H.264 frames (headers included) of one stream.
std::vector<Bytes> Decode(const std::vector<Bytes>& frames, int w, int h)
{
    // One decoder serves the whole stream, because frames between key frames build on earlier
    // ones.
    IH264Decoder* d = CreateH264Deocder();
    std::vector<Bytes> pictures;
    if (!d || !d->Open(w, h))
        return pictures;
    for (const Bytes& f : frames) {
        // Flag and sequence take 3 bytes; a key frame adds codec, width and height, 1 + 2 + 2
        // more, which makes 8.
        const std::size_t head = f[0] ? 8 : 3;
        std::int32_t length = static_cast<std::int32_t>(f.size() - head);
        Bytes out(w * h * 3 / 2);
        std::int32_t outLength = static_cast<std::int32_t>(out.size());
        // A frame that fails to decode is left out, so callers compare the number of pictures with
        // the number of frames.
        if (d->Decode(f.data() + head, &length, out.data(), &outLength))
            pictures.push_back(std::move(out));
    }
    d->Close();
    d->Release();
    return pictures;
}

// The sequence is stored high byte first: bytes 1 and 2 holding 0x01 and 0x02 give 258.
std::uint16_t Sequence(const Bytes& f)
{
    return static_cast<std::uint16_t>(f[1] << 8 | f[2]);
}

}  // namespace

TEST_F(CaptureFixture, CreationFailuresReportOnce)
{
    // One past the last device, a negative index and one far out of range. The notify is new each
    // time, so comparing the whole vector proves exactly one report.
    for (int index : {Synthetic() + 1, -1, 1000}) {
        Notify notify;
        EXPECT_EQ(Create(notify, index), nullptr) << index;
        EXPECT_EQ(notify.states, std::vector<bool>{false});
    }
    // A codec without an encoder fails the creation too.
    Notify notify;
    EXPECT_EQ(Create(notify, Synthetic(), VIDEO_CODEC_WMV9), nullptr);
    EXPECT_EQ(notify.states, std::vector<bool>{false});
}

TEST_F(CaptureFixture, StreamOfTheSyntheticCamera)
{
    Notify notify;
    CapPtr cap(Create(notify, Synthetic()));
    ASSERT_TRUE(cap);
    EXPECT_EQ(notify.states, std::vector<bool>{true});
    EXPECT_FALSE(cap->SaveSnapshot(L"/tmp/never.bmp"));
    EXPECT_EQ(cap->RepaintVideo(nullptr, nullptr), 0);
    EXPECT_EQ(cap->SetVideoPosition(0, 0, 100, 100), 1);
    cap->ShowCrossbarPropertyPage();
    cap->ShowDevicePropertyPage();  // the synthetic camera has no controls

    ASSERT_TRUE(WaitUntil([&] { return notify.Count() >= 10; }, 5000));
    // While the caller wants nothing, no frame comes and the preview runs.
    notify.enabled = false;
    const std::size_t previews = m_factory.log->SampleCount();
    const std::size_t sent = notify.Count();
    // Five preview samples at 10 fps take about half a second, time enough for unwanted frames to
    // show up if the switch were ignored.
    ASSERT_TRUE(WaitUntil([&] { return m_factory.log->SampleCount() >= previews + 5; }, 5000));
    EXPECT_LE(notify.Count(), sent + 1);  // one already under way
    // Counted again after the pause, since the frame under way may have raised it.
    const std::size_t stopped = notify.Count();
    notify.enabled = true;
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() >= stopped + 5; }, 5000));
    cap->RequestKeyFrame();
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() >= stopped + 10; }, 5000));
    cap.reset();

    // At least 10 frames came before the pause and 10 after it, hence the minimum of 20 below.
    const std::vector<Bytes> frames = notify.Frames();
    EXPECT_EQ(notify.states, (std::vector<bool>{true, false}));
    // The first frame is a key frame with sequence 0 and the 8-byte header.
    ASSERT_GE(frames.size(), 20u);
    EXPECT_EQ(frames[0][0], 1);
    EXPECT_EQ(Sequence(frames[0]), 0);
    EXPECT_EQ(frames[0][3], VIDEO_CODEC_H264);
    // High byte first as well: 352 is 1 and 96, 288 is 1 and 32.
    EXPECT_EQ(frames[0][4] << 8 | frames[0][5], 352);
    EXPECT_EQ(frames[0][6] << 8 | frames[0][7], 288);
    // The sequence runs on across the pause; a requested key frame follows
    // the request (the interval alone would bring one only after 100).
    int keys = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(Sequence(frames[i]), i);
        // The flag is 0 or 1, so the sum counts key frames: the first one and the requested one
        // make 2.
        keys += frames[i][0];
    }
    EXPECT_GE(keys, 2);

    // The frame numbers drawn by the camera come back in order, none lost:
    // the camera numbers every sample, and the paused ones went to the preview.
    const auto pictures = Decode(frames, 352, 288);
    // Equal counts show that every frame decoded; otherwise a decoding failure could pass for a
    // gap in the numbers.
    ASSERT_EQ(pictures.size(), frames.size());
    int previous = -1, gaps = 0;
    for (const Bytes& p : pictures) {
        const int n = videoctrl::ReadTestPatternNumber(p.data(), 352, 288);
        ASSERT_GE(n, 0);
        EXPECT_GT(n, previous);
        // The first picture has no predecessor and may carry any number. Numbers 11, 12, 18, 19
        // would count as one gap.
        if (previous >= 0 && n != previous + 1)
            ++gaps;
        previous = n;
    }
    EXPECT_EQ(gaps, 1);  // the pause only
}

TEST_F(CaptureFixture, EachColourSpaceGivesThePattern)
{
    struct Row {
        CameraFormat format;
    };
    const Row rows[] = {
        {{COLOR_SPACE_I420, 352, 288}},
        {{COLOR_SPACE_YUY2, 352, 288}},
        {{COLOR_SPACE_RGB24, 352, 288}},
        {{COLOR_SPACE_MJPG, 640, 480}},  // scaled by the converter
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format.colourSpace);
        videoctrl::SyntheticCameraSettings s;
        s.fps = 10;
        // The camera offers this single format, which leaves the manager no other colour space to
        // choose.
        s.formats = {row.format};
        s.current = row.format;
        videoctrl::SetSyntheticCameraSettings(s);
        Notify notify;
        CapPtr cap(Create(notify, Synthetic()));
        ASSERT_TRUE(cap);
        ASSERT_TRUE(WaitUntil([&] { return notify.Count() >= 3; }, 5000));
        cap.reset();
        const auto pictures = Decode(notify.Frames(), 352, 288);
        ASSERT_FALSE(pictures.empty());
        // The first encoded picture need not be number 0, so the number read back decides which
        // pattern is drawn for comparison.
        const int n = videoctrl::ReadTestPatternNumber(pictures[0].data(), 352, 288);
        ASSERT_GE(n, 0);
        // Nearly the picture drawn, after conversion and encoding.
        Bytes drawn, expected(352 * 288 * 3 / 2);
        if (row.format.width == 352) {
            videoctrl::DrawTestPattern(static_cast<std::uint32_t>(n), 352, 288, expected.data());
        } else {
            // The reference is scaled from 640x480 by the library's converter too, so that scaling
            // does not count as an error against the encoded picture.
            drawn.resize(640 * 480 * 3 / 2);
            videoctrl::DrawTestPattern(static_cast<std::uint32_t>(n), 640, 480, drawn.data());
            videoctrl::CI420Converter c;
            ASSERT_TRUE(c.Create(COLOR_SPACE_I420, 640, 480, 352, 288));
            std::uint32_t length = static_cast<std::uint32_t>(expected.size());
            ASSERT_TRUE(
                c.ConvertToI420(drawn.data(), static_cast<std::uint32_t>(drawn.size()), expected.data(), &length));
        }
        // 28 dB allows a root mean square error of about 10 levels out of 255, room for the losses
        // of conversion and encoding.
        EXPECT_GE(codectest::Psnr(pictures[0], expected), 28);
    }
}

TEST_F(CaptureFixture, CommandLineReadsTheStream)
{
    if (!codectest::HaveFFmpeg())
        GTEST_SKIP() << "ffprobe is needed";
    Notify notify;
    CapPtr cap(Create(notify, Synthetic()));
    ASSERT_TRUE(cap);
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() >= 6; }, 5000));
    // Asks for a key frame in mid-stream, so that the flags compared below do not rest on the
    // first frame alone.
    cap->RequestKeyFrame();
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() >= 14; }, 5000));
    cap.reset();
    const auto frames = notify.Frames();
    std::vector<Bytes> bare;
    std::vector<bool> keys;
    for (const Bytes& f : frames) {
        const std::size_t head = f[0] ? 8 : 3;
        // Without our header the frames joined together are a plain H.264 stream that ffprobe can
        // read.
        bare.emplace_back(f.begin() + static_cast<std::ptrdiff_t>(head), f.end());
        keys.push_back(f[0] != 0);
    }
    nettest::CTempDir dir;
    const std::string file = dir.File("camera.h264");
    ASSERT_TRUE(codectest::WriteFile(file, bare));
    const auto probed = codectest::Probe(file, "h264");
    EXPECT_EQ(probed.codec, "h264");
    EXPECT_EQ(probed.width, 352);
    EXPECT_EQ(probed.height, 288);
    // Frames must match one to one before the flag in each header can be held against what ffprobe
    // finds in the stream.
    ASSERT_EQ(probed.frames.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(probed.frames[i].key, keys[i]) << i;
}

TEST(VideoFrameBuilder, BufferGrowsOnlyWhenNeeded)
{
    videoctrl::CVideoFrameBuilder builder;
    struct Row {
        std::uint32_t n;
        std::uint32_t capacity;
    };
    // A growing buffer gets the picture size plus 2048: 10000 gives 12048. 21000 leaves 1048 bytes
    // spare in 22048 and keeps the buffer, 21025 would leave 1023 and grows it to 23073. The small
    // last picture shows that it does not shrink.
    const Row rows[] = {{10000, 12048}, {20000, 22048}, {21000, 22048}, {21025, 23073}, {100, 23073}};
    for (const Row& row : rows) {
        const Bytes picture(row.n, 0x42);
        std::uint32_t length = 0;
        // Not a key frame, so the header is 3 bytes and the picture starts at frame[3].
        const VIDEO_FRAME_HEAD head{false, 7, 3, 0, 0};
        const std::uint8_t* frame = builder.Build(head, picture.data(), row.n, length);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(length, row.n + 3);
        EXPECT_EQ(builder.Capacity(), row.capacity) << row.n;
        EXPECT_EQ(frame[3], 0x42);
    }
}
