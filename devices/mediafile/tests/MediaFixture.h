#pragma once
// What the media-file tests share: test media made by the ffmpeg command
// line from the video library's numbered pattern and lavfi's sine, an owner
// that records every notification, a video window that records every
// picture, and the owner's loop on the test thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/HeadlessLoop.h"
#include "base/ThreadLoop.h"
#include "codectest/CodecPeer.h"
#include "interfaces/IMediaFileCapture.h"
#include "mediafile/MediaFileCapture.h"
#include "nettest/ChildProcess.h"
#include "pulsetest/PulseDaemon.h"

namespace mftest {

using Bytes = std::vector<std::uint8_t>;
using SteadyClock = std::chrono::steady_clock;

// A file to make. Pictures: frame n of the pattern shows the number n.
struct MediaSpec {
    std::string name;
    int width = 0;  // 0: no picture
    int height = 0;
    int fps = 30;
    double seconds = 3;
    std::vector<std::string> videoArgs{"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"};
    int toneHz = 1000;
    // A beep of this many times the tone's frequency every second (0: none).
    int beepFactor = 0;
    int sampleRate = 0;  // 0: no sound
    int channels = 2;
    std::vector<std::string> audioArgs{"-c:a", "aac"};
    // Before the output file (filters, the container).
    std::vector<std::string> extra;
};

// The file in dir; empty (with the reason in the test log) when ffmpeg
// could not make it.
std::string MakeMedia(const nettest::CTempDir& dir, const MediaSpec& spec);
// The frame numbers of I420 pictures of the pattern (-1 where unreadable).
std::vector<int> PatternNumbers(const std::vector<Bytes>& pictures, int width, int height);

struct Received {
    Bytes data;
    SteadyClock::time_point at;
};

// The owner: every notification recorded; counts what arrives after the
// test said the capture was released.
class CRecordingNotify : public IMediaFileCaptureNotify {
public:
    void OnMediaFileAudioData(const char* packet, int length) override;
    bool IsMediaFileAudioEnable() override;
    void OnMediaFileVideoData(const char* frame, int length) override;
    void OnMediaFileState(bool built) override;
    bool IsMediaFileVideoEnable() override;
    void OnMediaFileEnd() override;

    std::size_t AudioCount() const;
    std::size_t VideoCount() const;
    std::vector<Received> Audio() const;
    std::vector<Received> Video() const;
    std::vector<bool> States() const;
    int Ends() const { return m_ends.load(); }
    bool EndsOnThread(std::thread::id thread) const;
    void ClearData();

    std::atomic<bool> audioEnable{true};
    std::atomic<bool> videoEnable{true};
    std::atomic<bool> released{false};
    std::atomic<int> afterRelease{0};

private:
    void Late();

    mutable std::mutex m_lock;
    std::vector<Received> m_audio;
    std::vector<Received> m_video;
    std::vector<bool> m_states;
    std::vector<std::thread::id> m_endThreads;
    std::atomic<int> m_ends{0};
};

// What a recording video window saw.
struct WindowLog {
    std::mutex lock;
    int width = 0;
    int height = 0;
    std::vector<int> numbers;  // pattern number of every picture pushed
    std::vector<int> position;
    bool shown = true;

    std::vector<int> Numbers()
    {
        std::lock_guard<std::mutex> guard(lock);
        return numbers;
    }
};

mediafile::MediaVideoOutputFactory RecordingWindows(std::shared_ptr<WindowLog> log);

// A capture through the library's own factory with the given environment;
// the test thread's loop (the fixture's) receives the end.
mediafile::CMediaFileCapture* OpenCapture(const std::string& path, IMediaFileCaptureNotify& notify,
                                          mediafile::MediaFileEnvironment env, int fps = 25,
                                          AUDIO_CODEC_TYPE codec = AUDIO_CODEC_SPEEX_WB);

// A test whose thread has a loop (WaitUntil pumps it) and a folder for its
// media; skips without ffmpeg.
class MediaTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Make(const MediaSpec& spec) { return MakeMedia(m_dir, spec); }

    nettest::CTempDir m_dir;
    CHeadlessLoop m_loop;
    std::unique_ptr<CScopedThreadLoop> m_scope;
};

// A media test whose sound plays on a PulseAudio daemon of its own with one
// stereo 16 kHz null sink "A" (its monitor "A.monitor"); skips without
// PulseAudio. m_env plays on the default output.
class MediaSoundTest : public MediaTest {
protected:
    void SetUp() override;

    std::unique_ptr<pulsetest::CPulseDaemon> m_pulse;
    mediafile::MediaFileEnvironment m_env;
};

}  // namespace mftest
