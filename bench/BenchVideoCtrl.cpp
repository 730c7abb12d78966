// Throughput of the video library against bare FFmpeg in the same run:
// - conversions through CI420Converter and the play path's I420 to RGB24
//   against libswscale (and libavcodec's MJPEG decoder) with a kept context:
//   ratio >= 0.9 each;
// - the play path (decode and RGB24 for the render graph) of 640 x 480 and
//   352 x 288 H.264 against ffmpeg -thread_type slice ... -pix_fmt bgr24:
//   ratio >= 0.8;
// - the camera road (synthetic camera unthrottled, YUY2 at 640 x 480 and
//   352 x 288, conversion and H.264 through the capture manager) against
//   the ffmpeg command line converting and encoding the same frames with the
//   codec layer's settings: ratio >= 0.85;
// - one group of four capture-card channels (two 4CIF, two CIF, 25 frames
//   per second) encoding unthrottled through capture managers, per channel,
//   against four ffmpeg command lines at once encoding the same pictures
//   with the card's settings: ratio >= 0.85 each;
// - the card stream player on a 4CIF card stream against ffmpeg decoding it
//   with the same decoder threads: ratio >= 0.8.
// Exit status 1 when a ratio falls short.
//
// bench_videoctrl [frames]   (200 by default)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/TestClock.h"
#include "capturecard/CardConfig.h"
#include "capturecard/CardPlayer.h"
#include "capturecard/CardSource.h"
#include "capturecard/CardTesting.h"
#include "codectest/CodecPeer.h"
#include "nettest/ChildProcess.h"
#include "videoctrl/I420Convert.h"
#include "videoctrl/I420Converter.h"
#include "videoctrl/SyntheticCamera.h"
#include "videoctrl/VideoCaptureMgr.h"
#include "videoctrl/HikStreamPlayer.h"
#include "videoctrl/VideoDecoder.h"
#include "interfaces/IVideoEncodeMgr.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
// Each side of a comparison runs this many times and the best run counts, which drops runs
// disturbed by other load.
constexpr int kRepeats = 5;
// Only Report clears this, and main turns it into the exit status, so one short ratio doesn't keep
// the later sections from running.
bool g_ok = true;

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Best of a few runs of each, in turn, as frames per second.
std::pair<double, double> InTurn(int frames, const std::function<void()>& ours, const std::function<void()>& theirs)
{
    // Starting values in seconds, far above a real run, so the first measurement replaces them.
    // The two sides alternate inside the loop so that a slow drift of the machine touches both
    // alike.
    double a = 1e9, b = 1e9;
    for (int i = 0; i < kRepeats; ++i) {
        auto t = Clock::now();
        ours();
        a = std::min(a, Seconds(t));
        t = Clock::now();
        theirs();
        b = std::min(b, Seconds(t));
    }
    // Turns the shortest time into a rate: 200 frames in 0.1 s give 2000 frames per second.
    return {frames / a, frames / b};
}

void Report(const char* what, double ours, double theirs, double least)
{
    const double ratio = ours / theirs;
    std::printf("%-44s %9.1f fps  peer %9.1f fps  ratio %.2f (least %.2f)%s\n", what, ours, theirs, ratio, least,
                ratio < least ? "  SHORT" : "");
    if (ratio < least)
        g_ok = false;
}

// Makes the input pictures ahead of the timed part. A format the camera won't open ends the
// program with status 2, which keeps a failed setup apart from status 1 for a short ratio.
std::vector<Bytes> CameraSamples(COLOR_SPACE_TYPE space, int w, int h, int count)
{
    videoctrl::CSyntheticCamera camera;
    std::vector<Bytes> samples(static_cast<std::size_t>(count));
    if (!camera.Open({space, w, h}, 30))
        std::exit(2);
    for (int i = 0; i < count; ++i)
        camera.MakeSample(static_cast<std::uint32_t>(i), samples[static_cast<std::size_t>(i)]);
    return samples;
}

// Runs each conversion twice over the same samples, once through the library and once through bare
// FFmpeg calls. Converter, decoder and buffers are set up before InTurn starts its clock, so
// mainly the per-frame work is compared.
void Conversions(int frames)
{
    struct Row {
        const char* what;
        COLOR_SPACE_TYPE space;
        AVPixelFormat format;
        int sw, sh, dw, dh;
    };
    // COLOR_SPACE_RGB24 is paired with FFmpeg's BGR24, whose name gives the byte order in memory.
    // The format column of the MJPG row is not used: that row takes the pixel format from the
    // decoded frame.
    const Row rows[] = {
        {"YUY2 640x480 -> I420 352x288", COLOR_SPACE_YUY2, AV_PIX_FMT_YUYV422, 640, 480, 352, 288},
        {"RGB24 640x480 -> I420 640x480", COLOR_SPACE_RGB24, AV_PIX_FMT_BGR24, 640, 480, 640, 480},
        {"MJPG 640x480 -> I420 640x480", COLOR_SPACE_MJPG, AV_PIX_FMT_YUVJ420P, 640, 480, 640, 480},
    };
    for (const Row& row : rows) {
        // Thirty samples are cycled by index, so 200 frames go through the list six times and then
        // use the first 20 again.
        const auto samples = CameraSamples(row.space, row.sw, row.sh, 30);
        // An I420 picture takes one and a half bytes per pixel: 352 x 288 needs 152064 bytes.
        Bytes out(static_cast<std::size_t>(row.dw) * row.dh * 3 / 2);
        videoctrl::CI420Converter ours;
        if (!ours.Create(row.space, row.sw, row.sh, row.dw, row.dh))
            std::exit(2);
        // Comparing widths is enough for these rows, since equal widths go with equal heights
        // here. Without scaling the peer uses the cheap point method, otherwise bilinear.
        const bool same = row.sw == row.dw;
        // The bare peer: a kept scaler (and decoder).
        SwsContext* sws = nullptr;
        AVCodecContext* dec = nullptr;
        AVFrame* frame = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        // Only the decoder is opened for MJPG. Its scaler waits for the first decoded frame,
        // because the pixel format is known only then.
        if (row.space == COLOR_SPACE_MJPG) {
            const AVCodec* c = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
            dec = avcodec_alloc_context3(c);
            avcodec_open2(dec, c, nullptr);
        } else {
            sws = sws_getContext(row.sw, row.sh, row.format, row.dw, row.dh, AV_PIX_FMT_YUV420P,
                                 same ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr, nullptr);
        }
        const int bpp = row.space == COLOR_SPACE_YUY2 ? 2 : 3;
        // Start of the Y, U and V planes in one block. For 352 x 288 they begin at 0, 101376 and
        // 126720, the chroma planes being a quarter of the luma size each.
        std::uint8_t* dst[4] = {out.data(), out.data() + row.dw * row.dh, out.data() + row.dw * row.dh * 5 / 4,
                                nullptr};
        const int dstStride[4] = {row.dw, row.dw / 2, row.dw / 2, 0};
        auto [a, b] = InTurn(
            frames,
            [&] {
                for (int i = 0; i < frames; ++i) {
                    const Bytes& s = samples[static_cast<std::size_t>(i) % samples.size()];
                    // Passed by address, so it is set back to the full room of the buffer before
                    // each call.
                    std::uint32_t length = static_cast<std::uint32_t>(out.size());
                    ours.ConvertToI420(s.data(), static_cast<std::uint32_t>(s.size()), out.data(), &length);
                }
            },
            [&] {
                for (int i = 0; i < frames; ++i) {
                    const Bytes& s = samples[static_cast<std::size_t>(i) % samples.size()];
                    if (dec) {
                        // The packet only borrows the sample. It has no reference-counted buffer
                        // attached, so freeing the packet later leaves the vector's memory alone.
                        // The cast is needed because the field is not const.
                        packet->data = const_cast<std::uint8_t*>(s.data());
                        packet->size = static_cast<int>(s.size());
                        avcodec_send_packet(dec, packet);
                        avcodec_receive_frame(dec, frame);
                        // Made once, in the first frame of the first timed run, and kept after
                        // that. Taking the best of the repeats keeps this cost out of the result.
                        if (!sws)
                            sws = sws_getContext(row.sw, row.sh, static_cast<AVPixelFormat>(frame->format), row.dw,
                                                 row.dh, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
                        sws_scale(sws, frame->data, frame->linesize, 0, row.sh, dst, dstStride);
                    } else {
                        // RGB24 samples are stored bottom row first, so reading starts at the last
                        // row in memory and steps backwards. For 640 x 480 that is offset 479 *
                        // 1920 = 919680 with a stride of -1920. YUY2 starts at offset 0 with a
                        // positive stride.
                        const std::uint8_t* in[4] = {
                            s.data() + (row.space == COLOR_SPACE_RGB24
                                            ? static_cast<std::ptrdiff_t>(row.sh - 1) * row.sw * 3
                                            : 0),
                            nullptr, nullptr, nullptr};
                        const int stride = row.sw * bpp * (row.space == COLOR_SPACE_RGB24 ? -1 : 1);
                        const int inStride[4] = {stride, 0, 0, 0};
                        sws_scale(sws, in, inStride, 0, row.sh, dst, dstStride);
                    }
                }
            });
        Report(row.what, a, b, 0.9);
        // The decoder is null for the raw rows, which avcodec_free_context accepts, so no case
        // split is needed here.
        sws_freeContext(sws);
        avcodec_free_context(&dec);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    // The play path's I420 -> bottom-up RGB24.
    const int w = 640, h = 480;
    // Both with the room to be converted in place.
    Bytes i420(w * h * 3 / 2 + videoctrl::kSwsTailBytes), rgb(w * h * 3 + videoctrl::kSwsTailBytes);
    videoctrl::DrawTestPattern(1, w, h, i420.data());
    videoctrl::CPictureToRGB ours;
    SwsContext* sws =
        sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr);
    // Both sides write the same one picture over and over into the same buffer, so neither gains
    // from a different memory layout.
    auto [a, b] = InTurn(
        frames,
        [&] {
            for (int i = 0; i < frames; ++i)
                ours.Convert(COLOR_SPACE_I420, w, h, i420.data(), i420.size(), rgb.data(), rgb.size(), true);
        },
        [&] {
            const std::uint8_t* in[4] = {i420.data(), i420.data() + w * h, i420.data() + w * h * 5 / 4, nullptr};
            const int inStride[4] = {w, w / 2, w / 2, 0};
            // Writing starts at the last row and moves up, which gives the bottom-up picture
            // without a separate flip. A row is 1920 bytes, so the first one lands at 479 * 1920.
            std::uint8_t* out[4] = {rgb.data() + (h - 1) * w * 3, nullptr, nullptr, nullptr};
            const int outStride[4] = {-w * 3, 0, 0, 0};
            for (int i = 0; i < frames; ++i)
                sws_scale(sws, in, inStride, 0, h, out, outStride);
        });
    Report("play path I420 -> RGB24 640x480", a, b, 0.9);
    sws_freeContext(sws);
}

// Encodes test pictures once per size, then measures decoding plus RGB conversion. The library
// takes the frames from memory and ffmpeg reads the same frames from a file, so both sides work on
// identical streams.
void PlayPath(int frames, const std::string& dir)
{
    for (auto [w, h] : {std::pair{640, 480}, {352, 288}}) {
        IVideoEncodeMgr* e = CreateVideoEncodeMgr(VIDEO_CODEC_H264, static_cast<std::uint16_t>(w),
                                                  static_cast<std::uint16_t>(h), VIDEO_QUALITY_3);
        std::vector<Bytes> stream;
        Bytes picture(w * h * 3 / 2), out(1 << 20);
        for (int n = 0; n < frames; ++n) {
            videoctrl::DrawTestPattern(static_cast<std::uint32_t>(n), w, h, picture.data());
            // Both lengths are passed by address, so they are set afresh for each picture: the
            // input size, and the full 1 MiB of room in the output buffer.
            std::int32_t length = static_cast<std::int32_t>(picture.size()), outLength = 1 << 20;
            bool key = false;
            // A picture for which EncodeFrame returns false adds nothing to the stream. That is
            // why the rates below divide stream.size(), not frames, by the time.
            if (e->EncodeFrame(picture.data(), &length, out.data(), &outLength, &key))
                stream.emplace_back(out.begin(), out.begin() + outLength);
        }
        e->Release();
        const std::string file = dir + "/play.h264";
        codectest::WriteFile(file, stream);
        Bytes rgb(w * h * 3);
        double ours = 1e9, theirs = 1e9;
        for (int i = 0; i < kRepeats; ++i) {
            // A fresh decoder for each repeat, because the stream begins again at its first
            // picture and must not meet state left from the previous pass. Opening it happens
            // before the clock starts.
            videoctrl::CVideoDecoder decoder;
            decoder.Open(VIDEO_CODEC_H264, w, h);
            videoctrl::CPictureToRGB convert;
            const auto t = Clock::now();
            // Conversion follows only when Decode reports success, since Output is read straight
            // from the decoder.
            for (const Bytes& f : stream)
                if (decoder.Decode(f.data(), static_cast<std::uint32_t>(f.size())))
                    convert.Convert(COLOR_SPACE_I420, w, h, decoder.Output(), decoder.OutputLength(), rgb.data(),
                                    rgb.size(), true);
            ours = std::min(ours, Seconds(t));
            // Asking for bgr24 makes ffmpeg do the colour conversion too, so the peer covers the
            // same two steps. The null output discards the result.
            theirs = std::min(theirs, codectest::FFmpegSeconds({"-threads", "0", "-thread_type", "slice", "-f", "h264",
                                                                "-i", file, "-pix_fmt", "bgr24", "-f", "null", "-"}));
        }
        const std::string what = "play path H.264 " + std::to_string(w) + "x" + std::to_string(h);
        Report(what.c_str(), static_cast<double>(stream.size()) / ours, static_cast<double>(stream.size()) / theirs,
               0.8);
    }
}

// Counts delivered frames for CameraRoad, which polls the number while another thread delivers,
// hence the atomic. The data itself is dropped.
class CountingNotify final : public IVideoCapNotify {
public:
    void OnVideoCapData(const std::uint8_t*, std::uint32_t) override { ++frames; }
    void OnVideoCapState(bool) override {}
    bool IsVideoCapEnable() override { return true; }
    std::atomic<int> frames{0};
};

// Times the whole way from camera sample to encoded frame, then has ffmpeg convert and encode the
// same pictures from a raw dump.
void CameraRoad(int frames, const std::string& dir)
{
    for (auto [size, w, h] : {std::tuple{VIDEO_SIZE_640X480, 640, 480}, {VIDEO_SIZE_352X288, 352, 288}}) {
        // The camera delivers 640 x 480 YUY2 (or the size itself) back to
        // back; the test clock stands a long way ahead of the throttle's
        // schedule, so that every sample is taken.
        videoctrl::SyntheticCameraSettings s;
        // The only format on offer, so both output sizes start from 640 x 480. The 352 x 288 run
        // therefore includes scaling down, as the peer's scale filter does.
        s.formats = {{COLOR_SPACE_YUY2, 640, 480}};
        s.current = {COLOR_SPACE_YUY2, 640, 480};
        s.freeRunning = true;
        videoctrl::SetSyntheticCameraSettings(s);
        double ours = 1e9, theirs = 1e9;
        // Holds all frames at once and is dumped to disk for ffmpeg: a 640 x 480 YUY2 picture is
        // 614400 bytes, so 200 of them take about 123 MB.
        const auto samples = CameraSamples(COLOR_SPACE_YUY2, 640, 480, frames);
        const std::string dump = dir + "/camera.yuyv";
        codectest::WriteFile(dump, samples);
        for (int i = 0; i < kRepeats; ++i) {
            {
                // Clock, notify and environment are declared before the manager is created and end
                // with this block, after Release. The manager can so use them for its whole life,
                // and the test clock is gone before ffmpeg is timed.
                CTestClock clock;
                CountingNotify notify;
                videoctrl::CaptureEnvironment env;
                // Started before the manager exists, so creating it and waiting for the first
                // frame count against the library's time.
                const auto t = Clock::now();
                IVideoCap* cap =
                    videoctrl::CreateCaptureMgr(env, nullptr, VideoCaptureDeviceCount() - 1, VIDEO_CODEC_H264, size,
                                                FRAME_RATE_15, VIDEO_QUALITY_3, false, false, notify);
                if (!cap)
                    std::exit(2);
                // The first sample sets the schedule's origin; then the clock
                // jumps far ahead of it.
                while (notify.frames < 1)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                clock.Advance(0x7FFFFFFF);
                while (notify.frames < frames)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                // Read before Release, so tearing down the manager is not measured. Polling can
                // add about the length of one sleep, which is small beside a whole run.
                const double took = Seconds(t);
                cap->Release();
                ours = std::min(ours, took);
            }
            // At 640 wide no scaling is needed, so the neighbor method suffices; 352 x 288 uses
            // bilinear. One filter thread keeps the conversion from being spread over several
            // cores.
            theirs = std::min(theirs, codectest::FFmpegSeconds({"-f",
                                                                "rawvideo",
                                                                "-pix_fmt",
                                                                "yuyv422",
                                                                "-s",
                                                                "640x480",
                                                                "-i",
                                                                dump,
                                                                "-filter_threads",
                                                                "1",
                                                                "-vf",
                                                                "scale=" + std::to_string(w) + ":" + std::to_string(h) +
                                                                    ":flags=" + (w == 640 ? "neighbor" : "bilinear"),
                                                                "-pix_fmt",
                                                                "yuv420p",
                                                                "-c:v",
                                                                "libx264",
                                                                "-preset",
                                                                "veryfast",
                                                                "-tune",
                                                                "zerolatency",
                                                                "-crf",
                                                                "26",
                                                                "-g",
                                                                "100",
                                                                "-keyint_min",
                                                                "5",
                                                                "-bf",
                                                                "0",
                                                                "-threads",
                                                                "0",
                                                                "-f",
                                                                "null",
                                                                "-"}));
        }
        const std::string what = "camera road YUY2 -> H.264 " + std::to_string(w) + "x" + std::to_string(h);
        Report(what.c_str(), frames / ours, frames / theirs, 0.85);
    }
    // The camera settings are global, so they are put back to their defaults before the card
    // sections run.
    videoctrl::SetSyntheticCameraSettings({});
}

// Pictures made before the run, handed out in turn, so that making them
// costs nothing of what is measured.
class RepeatedSource final : public ICardPictureSource {
public:
    // Keeps only the pointer: the picture list must outlive the source and must not be empty,
    // because Take divides by its size.
    RepeatedSource(const std::vector<Bytes>* pictures, int w, int h) : m_pictures(pictures), m_w(w), m_h(h) {}
    bool Take(std::vector<std::uint8_t>& i420, int& width, int& height) override
    {
        // Wraps round at the end of the list: with 60 pictures, the 61st call hands out the first
        // one again. The picture is copied into the caller's vector, so that copy is part of what
        // is measured, and the source never runs dry.
        i420 = (*m_pictures)[m_next++ % m_pictures->size()];
        width = m_w;
        height = m_h;
        return true;
    }

private:
    const std::vector<Bytes>* m_pictures;
    const int m_w, m_h;
    // Each source has its own position, so two channels sharing one list both start at its first
    // picture.
    std::size_t m_next = 0;
};

// Draws numbered test pictures in I420. A 704 x 576 picture is 608256 bytes, so a set of 60 takes
// about 36 MB.
std::vector<Bytes> Patterns(int w, int h, int count)
{
    std::vector<Bytes> pictures(static_cast<std::size_t>(count), Bytes(static_cast<std::size_t>(w) * h * 3 / 2));
    for (int i = 0; i < count; ++i)
        videoctrl::DrawTestPattern(static_cast<std::uint32_t>(i), w, h, pictures[static_cast<std::size_t>(i)].data());
    return pictures;
}

// Previews that show nothing: the card road pushes its CIF pictures as it
// would to a window.
class NullSurface final : public videoctrl::IVideoSurface {
public:
    bool Connect(const videoctrl::VideoSurfaceFormat&) override { return true; }
    void NewSegment() override {}
    void Deliver(const videoctrl::VideoSample&) override {}
    int SetVideoPosition(int, int, int, int) override { return 1; }
    int Repaint(wxDC*) override { return 0; }
    bool CurrentImage(std::vector<std::uint8_t>&, int&, int&) override { return false; }
    void SetOverlay(const std::wstring&, wxWindow*) override {}
};
// Ignores the window it is given, which is what lets the card sections pass kNoWindow.
class NullSurfaces final : public videoctrl::IVideoSurfaceFactory {
public:
    std::unique_ptr<videoctrl::IVideoSurface> Create(wxWindow*) override { return std::make_unique<NullSurface>(); }
};

// Stamps the moment the wanted-th frame arrives, and keeps the frames when asked. CardGroup uses
// only the timing; CardPlayer uses it to record a stream. Both fields keep and wanted must be set
// before the capture manager is created, as delivery may start at once.
class CollectingNotify final : public IVideoCapNotify {
public:
    void OnVideoCapData(const std::uint8_t* data, std::uint32_t length) override
    {
        if (keep) {
            std::lock_guard<std::mutex> l(lock);
            // Drops the bytes in front of the stream data: eight when the first byte is non-zero,
            // otherwise three. A 100-byte frame is thus kept as 92 or 97 bytes. A frame shorter
            // than its prefix would make the range run backwards.
            frames.emplace_back(data + (data[0] ? 8 : 3), data + length);
        }
        // The count only rises, so this matches once, and frames that arrive later leave done
        // alone. The frame is stored before it is counted, so whoever sees a count of n can rely
        // on n stored frames.
        if (++count == wanted) {
            done = Clock::now();
            finished = true;
        }
    }
    void OnVideoCapState(bool) override {}
    bool IsVideoCapEnable() override { return true; }
    bool keep = false;
    int wanted = 0;
    std::atomic<int> count{0};
    // done is read once finished is set.
    Clock::time_point done;
    std::atomic<bool> finished{false};
    std::mutex lock;
    std::vector<Bytes> frames;
};

// A non-null pointer value that refers to no window. It must not be dereferenced; here it is only
// passed along to a factory that ignores it.
wxWindow* const kNoWindow = reinterpret_cast<wxWindow*>(0x1);

// Runs four channels at once through capture managers, then four ffmpeg processes at once, and
// compares channel by channel. Running each side as a group matters, because the channels compete
// for the same cores.
void CardGroup(int frames, const std::string& dir)
{
    struct Channel {
        int w, h;
        KVVIDEO_SIZE_TYPE size;
    };
    // The order counts: the source factory and the ffmpeg input path both take channels 0 and 1 as
    // the large ones and 2 and 3 as the small ones.
    const Channel channels[] = {{704, 576, VIDEO_SIZE_4CIF},
                                {704, 576, VIDEO_SIZE_4CIF},
                                {352, 288, VIDEO_SIZE_352X288},
                                {352, 288, VIDEO_SIZE_352X288}};
    // The sources point into these lists, so they have to live until the last manager is released.
    const auto large = Patterns(704, 576, 60), small = Patterns(352, 288, 60);
    codectest::WriteFile(dir + "/card704.yuv", large);
    codectest::WriteFile(dir + "/card352.yuv", small);
    // Clears hooks left from earlier use first, then sets up four channels before the devices are
    // initialised. The picture source and free running follow, before a manager is created.
    ResetCardTestHooks();
    SetCardConfigForTest(CardConfig{std::vector<CardChannelConfig>(4)});
    VideoCaptureDeviceInit(true);
    SetCardSourceFactory([&](int channel, const std::string&, bool) {
        return std::make_unique<RepeatedSource>(channel < 2 ? &large : &small, channels[channel].w,
                                                channels[channel].h);
    });
    SetCardFreeRunningForTest(true);
    NullSurfaces surfaces;
    // Rates rather than seconds, so the best is the maximum and the start is 0.
    double ours[4] = {0, 0, 0, 0}, theirs[4] = {0, 0, 0, 0};
    for (int repeat = 0; repeat < kRepeats; ++repeat) {
        CollectingNotify notify[4];
        IVideoCap* caps[4] = {};
        videoctrl::CaptureEnvironment env;
        env.surfaces = &surfaces;
        Clock::time_point start[4];
        for (int c = 0; c < 4; ++c) {
            notify[c].wanted = frames;
            // Each channel has its own start time, since the managers are created one after
            // another and a common start would charge the later ones for the earlier.
            start[c] = Clock::now();
            caps[c] = videoctrl::CreateCaptureMgr(env, kNoWindow, c, VIDEO_CODEC_H264, channels[c].size, FRAME_RATE_25,
                                                  VIDEO_QUALITY_3, false, false, notify[c]);
            if (!caps[c])
                std::exit(2);
        }
        // No channel is released until all four have finished, so a fast one doesn't leave the
        // slower ones with less competition. What it delivers meanwhile doesn't move its done
        // time.
        for (int c = 0; c < 4; ++c) {
            while (!notify[c].finished)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int c = 0; c < 4; ++c) {
            caps[c]->Release();
            ours[c] = std::max(ours[c], frames / std::chrono::duration<double>(notify[c].done - start[c]).count());
        }
        // The same pictures with the card's settings (quality 3: rate factor
        // 16; 25 frames per second: key interval 200), four at once.
        std::vector<std::thread> peers;
        double took[4] = {};
        // The index is captured by value because the loop variable changes while the threads run.
        // Each thread writes its own slot of took, which is read only after the joins, so no lock
        // is needed.
        for (int c = 0; c < 4; ++c)
            peers.emplace_back([&, c] {
                const std::string size = std::to_string(channels[c].w) + "x" + std::to_string(channels[c].h);
                // The input loops without end, as RepeatedSource does, so the -frames:v limit is
                // what stops the process. Equal -g and -keyint_min with scene cuts switched off
                // give a key frame every 200 pictures. The maximum rate and buffer size are equal,
                // at 10240k.
                took[c] = codectest::FFmpegSeconds({"-f",
                                                    "rawvideo",
                                                    "-pix_fmt",
                                                    "yuv420p",
                                                    "-s",
                                                    size,
                                                    "-r",
                                                    "25",
                                                    "-stream_loop",
                                                    "-1",
                                                    "-i",
                                                    dir + (c < 2 ? "/card704.yuv" : "/card352.yuv"),
                                                    "-frames:v",
                                                    std::to_string(frames),
                                                    "-c:v",
                                                    "libx264",
                                                    "-preset",
                                                    "veryfast",
                                                    "-tune",
                                                    "zerolatency",
                                                    "-crf",
                                                    "16",
                                                    "-g",
                                                    "200",
                                                    "-keyint_min",
                                                    "200",
                                                    "-sc_threshold",
                                                    "0",
                                                    "-bf",
                                                    "0",
                                                    "-forced-idr",
                                                    "1",
                                                    "-maxrate",
                                                    "10240k",
                                                    "-bufsize",
                                                    "10240k",
                                                    "-threads",
                                                    "0",
                                                    "-f",
                                                    "null",
                                                    "-"});
            });
        for (auto& t : peers)
            t.join();
        for (int c = 0; c < 4; ++c)
            theirs[c] = std::max(theirs[c], frames / took[c]);
    }
    for (int c = 0; c < 4; ++c) {
        const std::string what = "card group channel " + std::to_string(c) + " " + std::to_string(channels[c].w) + "x" +
                                 std::to_string(channels[c].h);
        Report(what.c_str(), ours[c], theirs[c], 0.85);
    }
    // Undoes the global card settings so the next section starts from its own.
    SetCardFreeRunningForTest(false);
    VideoCaptureDeviceUninit();
    SetCardConfigForTest(std::nullopt);
}

// Notes when the wanted-th picture comes out of the player. The time is written before finished is
// set, so CardPlayer may read it once it sees the flag.
class CountingOwner final : public videoctrl::IStreamPictureOwner {
public:
    void OnPicture(const std::uint8_t*, std::uint32_t, int, int) override
    {
        if (++pictures == wanted) {
            done = Clock::now();
            finished = true;
        }
    }
    std::atomic<int> pictures{0};
    std::atomic<bool> finished{false};
    int wanted = 0;
    Clock::time_point done;
};

// Works in two parts: first it records a card stream through a capture manager, then it decodes
// that stream repeatedly with the stream player and with ffmpeg.
void CardPlayer(int frames, const std::string& dir)
{
    // A 4CIF card stream, as a channel makes it.
    const auto large = Patterns(704, 576, 60);
    ResetCardTestHooks();
    SetCardConfigForTest(CardConfig{std::vector<CardChannelConfig>(1)});
    VideoCaptureDeviceInit(true);
    SetCardSourceFactory(
        [&](int, const std::string&, bool) { return std::make_unique<RepeatedSource>(&large, 704, 576); });
    SetCardFreeRunningForTest(true);
    NullSurfaces surfaces;
    videoctrl::CaptureEnvironment env;
    env.surfaces = &surfaces;
    CollectingNotify notify;
    notify.keep = true;
    notify.wanted = frames;
    IVideoCap* cap = videoctrl::CreateCaptureMgr(env, kNoWindow, 0, VIDEO_CODEC_H264, VIDEO_SIZE_4CIF, FRAME_RATE_25,
                                                 VIDEO_QUALITY_3, false, false, notify);
    if (!cap)
        std::exit(2);
    // Waiting on count is enough, because a frame is stored before it is counted.
    while (notify.count < frames)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Delivery has to end before notify.frames is read below, since that read takes no lock.
    cap->Release();
    SetCardFreeRunningForTest(false);
    VideoCaptureDeviceUninit();
    SetCardConfigForTest(std::nullopt);
    // A free-running channel can deliver more than was asked for before Release, so only the first
    // frames are kept. Both sides then decode the same number.
    std::vector<Bytes> stream(notify.frames.begin(), notify.frames.begin() + frames);
    const std::string file = dir + "/card.h264";
    codectest::WriteFile(file, stream);

    double ours = 1e9, theirs = 1e9;
    for (int i = 0; i < kRepeats; ++i) {
        CountingOwner owner;
        // The last picture comes out only with the start of the next.
        owner.wanted = frames - 1;
        videoctrl::CHikStreamPlayer* player = videoctrl::CHikStreamPlayer::Create(owner);
        if (!player)
            std::exit(2);
        const auto t = Clock::now();
        // A false return is taken as "no room yet", and the same frame is offered again after a
        // short sleep. Skipping it instead would leave a gap in the stream and the wanted count
        // might not be reached.
        for (const Bytes& f : stream)
            while (!player->Input(f.data(), static_cast<std::uint32_t>(f.size())))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        while (!owner.finished)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Uses the moment the picture arrived, not the end of the wait, so the polling sleep is
        // not counted.
        ours = std::min(ours, std::chrono::duration<double>(owner.done - t).count());
        // Closed while owner is still in scope, because the player was created with a reference to
        // it.
        player->Close();
        theirs = std::min(theirs, codectest::FFmpegSeconds({"-threads", "4", "-thread_type", "slice", "-f", "h264",
                                                            "-i", file, "-f", "null", "-"}));
    }
    // The player's time ends at the last but one picture, so its rate counts one fewer: 199 of
    // 200. ffmpeg decodes the whole file and is credited with all of them.
    Report("card player H.264 704x576", (frames - 1) / ours, frames / theirs, 0.8);
}

}  // namespace

int main(int argc, char** argv)
{
    // Line buffering shows each result as soon as it is ready, even when the output goes to a pipe
    // or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
    codectest::QuietFFmpegLog();
    // Status 2 says the comparison could not be made, while 1 says it was made and fell short.
    if (!codectest::HaveFFmpeg()) {
        std::fprintf(stderr, "ffmpeg is needed\n");
        return 2;
    }
    // Holds the dumps and streams that the sections write for ffmpeg, so it has to outlive them
    // all.
    nettest::CTempDir dir;
    Conversions(frames);
    PlayPath(frames, dir.Path());
    CameraRoad(frames, dir.Path());
    CardGroup(frames, dir.Path());
    CardPlayer(frames, dir.Path());
    return g_ok ? 0 : 1;
}
