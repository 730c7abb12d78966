// The picture road: presented pictures reach the video window, the paced
// ones are encoded as a camera's would be; ffprobe and ffmpeg read what
// comes out. Files without sound (or whose sound has no output here): the
// base clock paces them.
#include <algorithm>

#include "MediaFixture.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/VideoTypes.h"

using namespace mftest;

namespace {

// Clip and PlayAll serve the tests that only need a file played to its end; a test that must act
// during playback opens the capture itself and has to release it.
class MediaFileVideo : public MediaTest {
protected:
    // Sets only the picture side; what is not named here keeps MediaSpec's defaults. An empty path
    // means the file was not made, so callers assert on it before playing.
    std::string Clip(const std::string& name, int width, int height, int fps, double seconds)
    {
        MediaSpec spec;
        spec.name = name;
        spec.width = width;
        spec.height = height;
        spec.fps = fps;
        spec.seconds = seconds;
        return Make(spec);
    }

    // Plays the file to its end.
    std::vector<Received> PlayAll(const std::string& path, int fps, std::shared_ptr<WindowLog> window = nullptr)
    {
        CRecordingNotify notify;
        mediafile::MediaFileEnvironment env;
        if (window)
            env.videoOutput = RecordingWindows(window);
        mediafile::CMediaFileCapture* capture = OpenCapture(path, notify, env, fps);
        if (!capture) {
            ADD_FAILURE() << "does not open: " << path;
            return {};
        }
        // EXPECT rather than ASSERT: the release must follow a timeout too, because the capture
        // calls into the local notify and may not outlive it.
        EXPECT_TRUE(WaitUntil([&] { return notify.Ends() == 1; }, 15000));
        capture->Release();
        return notify.Video();
    }
};

// The view's picture points into the frame's own bytes, so the Received must outlive the view; a
// temporary would leave it dangling.
VideoFrameView View(const Received& frame)
{
    VideoFrameView view;
    EXPECT_TRUE(ReadVideoFrame(frame.data.data(), frame.data.size(), view));
    return view;
}

// The pictures of the frames, header taken off, as ffmpeg decodes them.
std::vector<int> DecodedNumbers(const std::vector<Received>& frames, const std::string& file, int width, int height)
{
    std::vector<Bytes> payloads;
    for (const Received& f : frames) {
        const VideoFrameView view = View(f);
        payloads.emplace_back(view.picture, view.picture + view.pictureLength);
    }
    // The empty result of a failed write shows up in the callers, which check the number of
    // pictures they get back.
    if (!codectest::WriteFile(file, payloads))
        return {};
    // The payloads are joined into a bare MPEG-4 stream with no container, so the format is named
    // for ffmpeg instead of being left to its probing.
    return PatternNumbers(codectest::DecodeToI420(file, width, height, {"-f", "m4v"}), width, height);
}

}  // namespace

TEST_F(MediaFileVideo, PacingByTimeStampsKeepsTheRateOrTheFilesCadence)
{
    // Each row plays for three seconds, and the expected counts follow from that: 90 / 30 = 3 s
    // gives 75 pictures at 25 fps and 15 at 5 fps. The 45 pictures at 15 fps come slower than the
    // sending rate, so none is dropped and none repeated.
    struct Row {
        int fileFps;
        int sendFps;
        int frames;
        int expected;  // pictures encoded
    } rows[] = {
        // One in six is dropped.
        {30, 25, 90, 75},
        // All of them, at the file's own cadence.
        {15, 25, 45, 45},
        {30, 5, 90, 15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.fileFps) + " fps sent at " + std::to_string(row.sendFps));
        // The name holds the file's rate alone. The two 30 fps rows share rate30.mp4 and its
        // content; a row of the same rate but another length would use the same name for a
        // different file.
        const std::string path = Clip("rate" + std::to_string(row.fileFps) + ".mp4", 320, 240, row.fileFps,
                                      static_cast<double>(row.frames) / row.fileFps);
        ASSERT_FALSE(path.empty());
        auto window = std::make_shared<WindowLog>();
        const std::vector<Received> frames = PlayAll(path, row.sendFps, window);
        // One picture more or less is allowed for where the pacing starts and ends; the count of
        // shown pictures below has no such slack.
        EXPECT_NEAR(static_cast<int>(frames.size()), row.expected, 1);
        // Every picture is shown, whatever is sent.
        std::vector<int> shown = window->Numbers();
        // Fatal, because the loop below indexes shown up to row.frames.
        ASSERT_EQ(static_cast<int>(shown.size()), row.frames);
        for (int n = 0; n < row.frames; ++n)
            EXPECT_EQ(shown[static_cast<std::size_t>(n)], n);
        // The sent pictures are the file's, in order, none twice.
        const std::vector<int> sent = DecodedNumbers(frames, m_dir.File("sent.m4v"), 320, 240);
        // One decoded picture for each frame sent; without this a picture lost in decoding would
        // pass the order check below.
        ASSERT_EQ(sent.size(), frames.size());
        for (std::size_t i = 1; i < sent.size(); ++i)
            EXPECT_GT(sent[i], sent[i - 1]) << i;
        // At the file's cadence: frames leave as their pictures are shown.
        if (row.fileFps <= row.sendFps && frames.size() > 10) {
            // Only the 15 fps row gets here, with an expected gap of 1000 / 15 = 66.7 ms. The
            // median is compared, so a few frames delayed by a loaded machine do not fail the
            // test, while a wrong cadence does.
            std::vector<double> gaps;
            for (std::size_t i = 1; i < frames.size(); ++i)
                gaps.push_back(std::chrono::duration<double, std::milli>(frames[i].at - frames[i - 1].at).count());
            std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
            EXPECT_NEAR(gaps[gaps.size() / 2], 1000.0 / row.fileFps, 10);
        }
    }
}

TEST_F(MediaFileVideo, FramesCarryTheHeaderAndDecodeAsMpeg4OfTheFilesSize)
{
    struct Row {
        int width;
        int height;
        int sentWidth;
        int sentHeight;
    } rows[] = {
        {320, 240, 320, 240},
        // An odd size is made even: the receivers' players take no other.
        {321, 241, 320, 240},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        MediaSpec spec;
        spec.name = "size" + std::to_string(row.width) + ".mkv";
        spec.width = row.width;
        spec.height = row.height;
        spec.seconds = 1;
        // Odd sizes need a codec without chroma subsampling.
        spec.videoArgs = {"-c:v", "ffv1"};
        const std::string path = Make(spec);
        ASSERT_FALSE(path.empty());
        const std::vector<Received> frames = PlayAll(path, 25);
        ASSERT_GE(frames.size(), 20u);
        const VideoFrameView first = View(frames[0]);
        EXPECT_TRUE(first.head.keyFrame);
        EXPECT_TRUE(first.hasFormat);
        EXPECT_EQ(first.head.sequence, 0);
        EXPECT_EQ(first.head.codec, VIDEO_CODEC_XVID);
        EXPECT_EQ(first.head.width, row.sentWidth);
        EXPECT_EQ(first.head.height, row.sentHeight);
        // The first frame's header, which carries the format, takes 8 bytes and each later one 3.
        // Checking the offsets pins the packet layout itself, even if ReadVideoFrame changes along
        // with the sender.
        EXPECT_EQ(first.picture - frames[0].data.data(), 8);
        for (std::size_t i = 1; i < frames.size(); ++i) {
            const VideoFrameView view = View(frames[i]);
            // Numbering starts at 0 and rises by one for each frame sent, not for each picture of
            // the file, so it equals the index here.
            EXPECT_EQ(view.head.sequence, i);
            EXPECT_FALSE(view.head.keyFrame) << i;
            EXPECT_EQ(view.picture - frames[i].data.data(), 3);
        }

        std::vector<Bytes> payloads;
        for (const Received& f : frames) {
            const VideoFrameView view = View(f);
            payloads.emplace_back(view.picture, view.picture + view.pictureLength);
        }
        const std::string m4v = m_dir.File("frames.m4v");
        ASSERT_TRUE(codectest::WriteFile(m4v, payloads));
        const codectest::ProbedStream probed = codectest::Probe(m4v, "m4v");
        EXPECT_EQ(probed.codec, "mpeg4");
        EXPECT_EQ(probed.width, row.sentWidth);
        EXPECT_EQ(probed.height, row.sentHeight);
        // As many frames as payloads: each payload must be one whole picture.
        EXPECT_EQ(probed.frames.size(), frames.size());
        const std::vector<int> numbers = PatternNumbers(
            codectest::DecodeToI420(m4v, row.sentWidth, row.sentHeight, {"-f", "m4v"}), row.sentWidth, row.sentHeight);
        ASSERT_EQ(numbers.size(), frames.size());
        EXPECT_EQ(numbers[0], 0);
        for (std::size_t i = 1; i < numbers.size(); ++i)
            EXPECT_GT(numbers[i], numbers[i - 1]) << i;
    }
}

TEST_F(MediaFileVideo, AKeyFrameComesWhenAskedFor)
{
    const std::string path = Clip("long.mp4", 320, 240, 30, 6);
    ASSERT_FALSE(path.empty());
    CRecordingNotify notify;
    mediafile::CMediaFileCapture* capture = OpenCapture(path, notify, {});
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return notify.VideoCount() >= 10; }, 5000));
    // Encoding held, so that no picture is under way when the key frame is
    // asked for.
    notify.videoEnable = false;
    // A picture already being encoded when the flag is cleared may still arrive. The wait ends
    // when a poll finds the count unchanged since the last one, and held is then also the index of
    // the next frame: with 11 received, 0 to 10 are old and frames[11] must be the key frame.
    std::size_t held = notify.VideoCount();
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::size_t now = notify.VideoCount();
            const bool still = now == held;
            held = now;
            return still;
        },
        2000));
    capture->RequestKeyFrame();
    notify.videoEnable = true;
    // Three more frames make sure that held and held + 1 both exist in the copy taken after the
    // release.
    ASSERT_TRUE(WaitUntil([&] { return notify.VideoCount() >= held + 3; }, 5000));
    capture->Release();
    const std::vector<Received> frames = notify.Video();
    EXPECT_TRUE(View(frames[held]).head.keyFrame);
    EXPECT_FALSE(View(frames[held + 1]).head.keyFrame);
    // Starts at 1, since frame 0 opens the stream and is a key frame without being asked for.
    for (std::size_t i = 1; i < held; ++i)
        EXPECT_FALSE(View(frames[i]).head.keyFrame) << i;
}

TEST_F(MediaFileVideo, DeclinedPicturesAreShownButNotSent)
{
    const std::string path = Clip("shown.mp4", 320, 240, 30, 1);
    ASSERT_FALSE(path.empty());
    CRecordingNotify notify;
    // Cleared before the capture is opened, so that not even the first picture is sent.
    notify.videoEnable = false;
    auto window = std::make_shared<WindowLog>();
    mediafile::MediaFileEnvironment env;
    env.videoOutput = RecordingWindows(window);
    mediafile::CMediaFileCapture* capture = OpenCapture(path, notify, env);
    ASSERT_NE(capture, nullptr);
    EXPECT_TRUE(WaitUntil([&] { return notify.Ends() == 1; }, 5000));
    capture->Release();
    EXPECT_EQ(notify.VideoCount(), 0u);
    // One second at 30 fps: the window gets all 30 pictures although the owner declined each of
    // them.
    EXPECT_EQ(window->Numbers().size(), 30u);
}

TEST_F(MediaFileVideo, ALargePictureIsSentAtTheLargestSizeTheReceiversTake)
{
    const std::string path = Clip("big.mp4", 1920, 1080, 30, 0.5);
    ASSERT_FALSE(path.empty());
    const std::vector<Received> frames = PlayAll(path, 25);
    ASSERT_FALSE(frames.empty());
    const VideoFrameView first = View(frames[0]);
    // The shape of the picture is kept: 1576 * 1080 / 1920 = 886.5, and 886 is the even height
    // next to it.
    EXPECT_EQ(first.head.width, 1576);
    EXPECT_EQ(first.head.height, 886);
    const std::vector<int> numbers = DecodedNumbers(frames, m_dir.File("big.m4v"), 1576, 886);
    ASSERT_FALSE(numbers.empty());
    // The counter can still be read after scaling and encoding, and the first picture sent is the
    // file's first.
    EXPECT_EQ(numbers[0], 0);
}
