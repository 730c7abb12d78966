// A media file played as a live source against the ffmpeg command line
// doing the same work in the same run: a 640 x 480 30 fps H.264 and AAC
// (44.1 kHz stereo) file, sound to Speex wide band, pictures through RGB32
// and I420 to Xvid at 25 frames per second.
// - CPU time of the process while the file plays (its own threads do all
//   the work) per second of media, against ffmpeg's user and system time
//   for "-af aresample=16000 -ac 1 -c:a libspeex -vf
//   format=bgr0,format=yuv420p,fps=25 -c:v libxvid -qscale:v 8 -f null":
//   ratio <= 1.25;
// - the drift between the audio packets' timestamps and the video frames'
//   presentation from the first to the last seconds: <= 40 ms;
// - the time from creation to the first video frame.
// The sound plays on an output of this program's own that takes it at the
// real rate, so the file plays in real time.
// Exit status 1 when a limit is missed.
//
// bench_mediafile [seconds]   (60 by default)
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/HeadlessLoop.h"
#include "base/ThreadLoop.h"
#include "codectest/CodecPeer.h"
#include "interfaces/AudioTypes.h"
#include "mediafile/MediaFileCapture.h"
#include "nettest/ChildProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMaxCpuRatio = 1.25;
constexpr double kMaxDriftMs = 40;
constexpr int kFps = 25;

double CpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Takes the sound at the real rate, 20 ms a pull.
class CRealTimeOutput final : public mediafile::IMediaAudioOutput {
public:
    explicit CRealTimeOutput(mediafile::AudioFillFn fill) : m_fill(std::move(fill))
    {
        m_thread = std::thread([this] {
            std::vector<std::int16_t> stereo(320 * 2);
            auto next = Clock::now();
            while (!m_quit) {
                m_fill(stereo.data(), 320);
                next += std::chrono::milliseconds(20);
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~CRealTimeOutput() override
    {
        m_quit = true;
        m_thread.join();
    }
    std::int64_t LatencyUs() const override { return 0; }

private:
    mediafile::AudioFillFn m_fill;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

// When each packet and frame came, with the media time it stands for.
class CTimingNotify final : public IMediaFileCaptureNotify {
public:
    struct Point {
        double media;
        Clock::time_point at;
    };

    void OnMediaFileAudioData(const char* packet, int length) override
    {
        AudioPacketView view;
        if (!ReadAudioPacket(reinterpret_cast<const std::uint8_t*>(packet), static_cast<std::size_t>(length), view))
            return;
        std::lock_guard<std::mutex> guard(lock);
        audio.push_back({view.head.timestamp / static_cast<double>(kAudioSampleRate), Clock::now()});
    }
    bool IsMediaFileAudioEnable() override { return true; }
    void OnMediaFileVideoData(const char*, int) override
    {
        std::lock_guard<std::mutex> guard(lock);
        // The paced pictures stand one frame interval apart from the start.
        video.push_back({static_cast<double>(video.size()) / kFps, Clock::now()});
    }
    void OnMediaFileState(bool) override {}
    bool IsMediaFileVideoEnable() override { return true; }
    void OnMediaFileEnd() override { ended = true; }

    std::mutex lock;
    std::vector<Point> audio;
    std::vector<Point> video;
    std::atomic<bool> ended{false};
};

// The median of (arrival - media time) over the points whose media time
// lies in [from, to), in seconds from start.
double MedianLag(const std::vector<CTimingNotify::Point>& points, Clock::time_point start, double from, double to)
{
    std::vector<double> lags;
    for (const auto& p : points)
        if (p.media >= from && p.media < to)
            lags.push_back(Seconds(start, p.at) - p.media);
    if (lags.empty())
        return 0;
    std::nth_element(lags.begin(), lags.begin() + static_cast<std::ptrdiff_t>(lags.size() / 2), lags.end());
    return lags[lags.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 60;
    if (!codectest::HaveFFmpeg()) {
        std::fprintf(stderr, "ffmpeg is needed for the test file\n");
        return 2;
    }
    codectest::QuietFFmpegLog();
    nettest::CTempDir dir;
    const std::string path = dir.File("bench.mp4");
    const std::string length = std::to_string(seconds);
    const codectest::RunResult made = codectest::Run({"ffmpeg",
                                                      "-hide_banner",
                                                      "-loglevel",
                                                      "error",
                                                      "-y",
                                                      "-f",
                                                      "lavfi",
                                                      "-i",
                                                      "testsrc2=size=640x480:rate=30:duration=" + length,
                                                      "-f",
                                                      "lavfi",
                                                      "-i",
                                                      "sine=frequency=1000:sample_rate=44100:duration=" + length,
                                                      "-c:v",
                                                      "libx264",
                                                      "-preset",
                                                      "veryfast",
                                                      "-pix_fmt",
                                                      "yuv420p",
                                                      "-c:a",
                                                      "aac",
                                                      "-ac",
                                                      "2",
                                                      path});
    if (made.exitCode != 0) {
        std::fprintf(stderr, "ffmpeg could not make the file: %s\n", made.err.c_str());
        return 2;
    }

    // ffmpeg first, so that the file is in the page cache for both.
    const double theirsBefore = CpuSeconds(RUSAGE_CHILDREN);
    const codectest::RunResult theirs = codectest::Run({"ffmpeg",    "-hide_banner",
                                                        "-loglevel", "error",
                                                        "-i",        path,
                                                        "-af",       "aresample=16000",
                                                        "-ac",       "1",
                                                        "-c:a",      "libspeex",
                                                        "-vf",       "format=bgr0,format=yuv420p,fps=25",
                                                        "-c:v",      "libxvid",
                                                        "-qscale:v", "8",
                                                        "-f",        "null",
                                                        "-"});
    const double theirCpu = CpuSeconds(RUSAGE_CHILDREN) - theirsBefore;
    if (theirs.exitCode != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", theirs.err.c_str());
        return 2;
    }

    CHeadlessLoop loop;
    CScopedThreadLoop scope(&loop);
    CTimingNotify notify;
    mediafile::MediaFileEnvironment env;
    env.audioOutput = [](mediafile::AudioFillFn fill) -> std::unique_ptr<mediafile::IMediaAudioOutput> {
        return std::make_unique<CRealTimeOutput>(std::move(fill));
    };
    const double oursBefore = CpuSeconds(RUSAGE_SELF);
    const Clock::time_point start = Clock::now();
    IMediaFileCapture* capture =
        mediafile::CreateCapture(std::wstring(path.begin(), path.end()), notify, AUDIO_CODEC_SPEEX_WB, kFps, env);
    if (!capture) {
        std::fprintf(stderr, "the file did not open\n");
        return 2;
    }
    const Clock::time_point limit = start + std::chrono::seconds(seconds + 30);
    while (!notify.ended && Clock::now() < limit) {
        loop.RunPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    capture->Release();
    const double ourCpu = CpuSeconds(RUSAGE_SELF) - oursBefore;

    std::lock_guard<std::mutex> guard(notify.lock);
    if (!notify.ended || notify.audio.empty() || notify.video.empty()) {
        std::fprintf(stderr, "the file did not play to its end\n");
        return 2;
    }
    const double firstFrameMs = Seconds(start, notify.video.front().at) * 1000;
    const double early = MedianLag(notify.audio, start, 1, 11) - MedianLag(notify.video, start, 1, 11);
    const double late = MedianLag(notify.audio, start, seconds - 11, seconds - 1) -
                        MedianLag(notify.video, start, seconds - 11, seconds - 1);
    const double driftMs = std::abs(late - early) * 1000;
    const double ratio = ourCpu / theirCpu;
    std::printf("media file, %d s of 640x480 30 fps H.264 + AAC, Speex wide band + Xvid at %d fps\n", seconds, kFps);
    std::printf("  CPU per media second: ours %.3f s, ffmpeg %.3f s, ratio %.2f (limit %.2f)\n", ourCpu / seconds,
                theirCpu / seconds, ratio, kMaxCpuRatio);
    std::printf(
        "  packets %zu, frames %zu; audio ahead of video by %.1f ms early, %.1f ms late: drift %.1f ms "
        "(limit %.0f)\n",
        notify.audio.size(), notify.video.size(), -early * 1000, -late * 1000, driftMs, kMaxDriftMs);
    std::printf("  creation to first frame: %.1f ms\n", firstFrameMs);
    return ratio <= kMaxCpuRatio && driftMs <= kMaxDriftMs ? 0 : 1;
}
