/*
 * Makes numbered test clips with ffmpeg and records what a capture does with them. A frame counter
 * is drawn into raw pictures before encoding and read back later, from decoded output or as
 * pictures are pushed to the recording window, so a test can tell which picture it got. The
 * recorder and the window log each guard their data with a mutex, because callbacks may come on
 * other threads while a test polls. The fixtures put the thread loop, and for sound a PulseAudio
 * daemon, in place before a test opens its capture.
 */
#include "MediaFixture.h"

#include <cstdio>
#include <sstream>

#include "base/TextConv.h"
#include "videoctrl/SyntheticCamera.h"

namespace mftest {

namespace {

// A stream writes 0.5 as "0.5" and 12 as "12", where std::to_string would give six decimals.
std::string Number(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace

// The arguments are built in the order ffmpeg needs: each input's options before its -i, then the
// output options, then the output path. A width or sample rate of 0 leaves that stream out. On
// failure a test failure is recorded and the path is empty.
std::string MakeMedia(const nettest::CTempDir& dir, const MediaSpec& spec)
{
    std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
    if (spec.width > 0) {
        // The pattern is drawn at an even size; an odd one is cut from it.
        const int w = (spec.width + 1) & ~1, h = (spec.height + 1) & ~1;
        // Adding 0.5 rounds to the nearest count; the bare cast would turn a product of 89.999
        // into 89.
        const int frames = static_cast<int>(spec.fps * spec.seconds + 0.5);
        Bytes raw;
        // I420 takes a full plane of luma and two quarter planes of chroma: 320x240 needs 115200
        // bytes. The whole clip is held in memory before it is written, so large sizes call for
        // short clips.
        Bytes picture(static_cast<std::size_t>(w) * h * 3 / 2);
        for (int n = 0; n < frames; ++n) {
            videoctrl::DrawTestPattern(static_cast<std::uint32_t>(n), w, h, picture.data());
            raw.insert(raw.end(), picture.begin(), picture.end());
        }
        const std::string rawPath = dir.File(spec.name + ".yuv");
        if (!codectest::WriteFile(rawPath, raw)) {
            ADD_FAILURE() << "cannot write " << rawPath;
            return {};
        }
        // Raw video has no header, so pixel format, size and rate must all be told, and must match
        // what was drawn.
        argv.insert(argv.end(),
                    {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", std::to_string(w) + "x" + std::to_string(h), "-r",
                     std::to_string(spec.fps), "-i", rawPath});
    }
    if (spec.sampleRate > 0)
        argv.insert(argv.end(), {"-f", "lavfi", "-i",
                                 "sine=frequency=" + std::to_string(spec.toneHz) + ":sample_rate=" +
                                     std::to_string(spec.sampleRate) + ":duration=" + Number(spec.seconds) +
                                     (spec.beepFactor ? ":beep_factor=" + std::to_string(spec.beepFactor) : "")});
    if (spec.width > 0) {
        if (spec.width % 2 || spec.height % 2)
            argv.insert(argv.end(),
                        {"-vf", "crop=" + std::to_string(spec.width) + ":" + std::to_string(spec.height) + ":0:0"});
        argv.insert(argv.end(), spec.videoArgs.begin(), spec.videoArgs.end());
    }
    if (spec.sampleRate > 0) {
        // The sine source is mono; this spreads the tone over the channels asked for.
        argv.insert(argv.end(), {"-ac", std::to_string(spec.channels)});
        argv.insert(argv.end(), spec.audioArgs.begin(), spec.audioArgs.end());
    }
    argv.insert(argv.end(), spec.extra.begin(), spec.extra.end());
    const std::string path = dir.File(spec.name);
    argv.push_back(path);
    const codectest::RunResult run = codectest::Run(argv);
    // Removed before the result is looked at, so a failed run leaves no raw file behind. For a
    // clip without pictures there is none, and the failing remove is ignored.
    std::remove(dir.File(spec.name + ".yuv").c_str());
    if (run.exitCode != 0) {
        ADD_FAILURE() << "ffmpeg could not make " << spec.name << ": " << run.err;
        return {};
    }
    return path;
}

// Gives one number per picture, in order, so callers can compare sizes. Each picture must hold a
// full I420 image of the given size.
std::vector<int> PatternNumbers(const std::vector<Bytes>& pictures, int width, int height)
{
    std::vector<int> numbers;
    for (const Bytes& p : pictures)
        numbers.push_back(videoctrl::ReadTestPatternNumber(p.data(), width, height));
    return numbers;
}

// --- the recording owner ---

void CRecordingNotify::Late()
{
    // Each callback comes through here first, so a call made after the test has set released is
    // counted.
    if (released.load())
        ++afterRelease;
}

void CRecordingNotify::OnMediaFileAudioData(const char* packet, int length)
{
    Late();
    std::lock_guard<std::mutex> guard(m_lock);
    // The bytes are copied, as the pointer is only relied on during the call. The time is taken
    // under the lock, so arrival times never fall from one entry to the next.
    m_audio.push_back({Bytes(packet, packet + length), SteadyClock::now()});
}

bool CRecordingNotify::IsMediaFileAudioEnable()
{
    Late();
    return audioEnable.load();
}

void CRecordingNotify::OnMediaFileVideoData(const char* frame, int length)
{
    Late();
    std::lock_guard<std::mutex> guard(m_lock);
    m_video.push_back({Bytes(frame, frame + length), SteadyClock::now()});
}

void CRecordingNotify::OnMediaFileState(bool built)
{
    Late();
    std::lock_guard<std::mutex> guard(m_lock);
    m_states.push_back(built);
}

bool CRecordingNotify::IsMediaFileVideoEnable()
{
    Late();
    return videoEnable.load();
}

void CRecordingNotify::OnMediaFileEnd()
{
    Late();
    std::lock_guard<std::mutex> guard(m_lock);
    m_endThreads.push_back(std::this_thread::get_id());
    ++m_ends;
}

std::size_t CRecordingNotify::AudioCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_audio.size();
}

std::size_t CRecordingNotify::VideoCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_video.size();
}

std::vector<Received> CRecordingNotify::Audio() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_audio;
}

std::vector<Received> CRecordingNotify::Video() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_video;
}

std::vector<bool> CRecordingNotify::States() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_states;
}

bool CRecordingNotify::EndsOnThread(std::thread::id thread) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // With no end recorded this is true as well, so a test has to check the number of ends
    // besides.
    for (std::thread::id id : m_endThreads)
        if (id != thread)
            return false;
    return true;
}

// States and ends are kept; only the counts of packets and frames start again from zero.
void CRecordingNotify::ClearData()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_audio.clear();
    m_video.clear();
}

// --- the recording window ---

namespace {

class CRecordingWindow final : public mediafile::IMediaVideoOutput {
public:
    explicit CRecordingWindow(std::shared_ptr<WindowLog> log) : m_log(std::move(log)) {}

    void Push(const std::uint8_t* i420, std::uint32_t length) override
    {
        std::lock_guard<std::mutex> guard(m_log->lock);
        const int w = m_log->width, h = m_log->height;
        // A buffer too short for the window's size is not read but noted as -1, so the number of
        // entries still equals the number of pushes.
        m_log->numbers.push_back(
            length >= static_cast<std::uint32_t>(w * h * 3 / 2) ? videoctrl::ReadTestPatternNumber(i420, w, h) : -1);
    }
    void SetPosition(int x, int y, int width, int height) override
    {
        std::lock_guard<std::mutex> guard(m_log->lock);
        m_log->position = {x, y, width, height};
    }
    void Show(bool show) override
    {
        std::lock_guard<std::mutex> guard(m_log->lock);
        m_log->shown = show;
    }

private:
    std::shared_ptr<WindowLog> m_log;
};

}  // namespace

// The log is shared by the factory, its windows and the test, so it can be read after the capture
// has destroyed its window. A second window made from the same factory replaces the size and adds
// to the same numbers.
mediafile::MediaVideoOutputFactory RecordingWindows(std::shared_ptr<WindowLog> log)
{
    return [log](int width, int height) -> std::unique_ptr<mediafile::IMediaVideoOutput> {
        {
            std::lock_guard<std::mutex> guard(log->lock);
            log->width = width;
            log->height = height;
        }
        return std::make_unique<CRecordingWindow>(log);
    };
}

mediafile::CMediaFileCapture* OpenCapture(const std::string& path, IMediaFileCaptureNotify& notify,
                                          mediafile::MediaFileEnvironment env, int fps, AUDIO_CODEC_TYPE codec)
{
    IMediaFileCapture* capture = mediafile::CreateCapture(UTF82WCS(path), notify, codec, fps, std::move(env));
    // The cast relies on CreateCapture making this very class; a null passes through unchanged, so
    // callers check for it.
    return static_cast<mediafile::CMediaFileCapture*>(capture);
}

// --- the fixture ---

void MediaTest::SetUp()
{
    if (!codectest::HaveFFmpeg())
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed (Debian package ffmpeg)";
    // A static initializer runs once per process, however many tests use the fixture.
    static const bool quiet = codectest::QuietFFmpegLog();
    (void)quiet;
    m_scope = std::make_unique<CScopedThreadLoop>(&m_loop);
}

void MediaTest::TearDown()
{
    // Does nothing after a skipped SetUp, which leaves m_scope empty.
    m_scope.reset();
}

void MediaSoundTest::SetUp()
{
    MediaTest::SetUp();
    // A skip in the base SetUp returns from that function only, so it has to be asked for here
    // before a daemon is started.
    if (IsSkipped())
        return;
    KV_REQUIRE_PULSEAUDIO();
    // The sound tests record this sink by name, as A.monitor.
    m_pulse = std::make_unique<pulsetest::CPulseDaemon>(std::vector<std::string>{"A"}, 16000, 2);
    ASSERT_TRUE(m_pulse->Running()) << m_pulse->Error();
    m_env.audioOutput = mediafile::OpenDefaultAudioOutput;
}

}  // namespace mftest
