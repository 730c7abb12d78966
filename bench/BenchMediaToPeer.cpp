// A media file played to the peer through the stand-in relay, both sides in
// this process: the media-file library plays a file made by ffmpeg (a
// moving pattern at 15 frames a second, a 600 Hz tone) under the session's
// media channel, whose frames and packets enter the camera pane's send
// channel; the peer's receive channel hands the frames to its player.
//
// Figures: frames handed to the peer's player per frame the file delivered
// into the send channel (bound: at least 0.95); the delay from the file's
// delivery of a frame to the peer's player at p95, against the camera path
// of the same call in the same run (frames of the same size and rate handed
// to the send channel as the camera would; bound: at most 1.2 times, with
// 2 ms of slack for the timer's grain); and the process's CPU per second of
// playback (user and system time over wall time, a share of one core). The
// file's sound plays on a null sink of a PulseAudio daemon of its own.
//
// Usage: bench_media_to_peer [seconds] (60 by default). Exit 1 when the
// bound is missed or the run could not start.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>
#include <cstdio>
#include <string>
#include <thread>

#include "CallMediaSides.h"
#include "MediaChannelCapture.h"
#include "NullDlgMsgNotify.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "codectest/CodecPeer.h"
#include "interfaces/ILocalMcuMgr.h"
#include "nettest/ChildProcess.h"
#include "pulsetest/PulseDaemon.h"
#include "standin/StandinRelay.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// When each frame (by its sequence number) entered the send channel, and
// how long it took to reach the peer's player.
class CFrameClock {
public:
    void Sent(const std::uint8_t* frame)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sent[Sequence(frame)] = Clock::now();
    }
    void Played(const std::uint8_t* frame)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const Clock::time_point at = m_sent[Sequence(frame)];
        if (m_counting && at != Clock::time_point())
            m_delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - at).count());
    }
    // A new phase: earlier stamps and delays go.
    void Restart(bool counting)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sent.fill(Clock::time_point());
        m_delays.clear();
        m_counting = counting;
    }
    double P95()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_delays.empty())
            return -1;
        std::vector<double> d = m_delays;
        std::sort(d.begin(), d.end());
        return d[d.size() * 95 / 100];
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_delays.size();
    }

private:
    static std::uint16_t Sequence(const std::uint8_t* f) { return static_cast<std::uint16_t>(f[1] << 8 | f[2]); }
    std::mutex m_lock;
    std::array<Clock::time_point, 65536> m_sent{};
    std::vector<double> m_delays;
    bool m_counting = false;
};

CFrameClock g_clock;

struct CTimedPlayer : calltest::CFakePlayMgr {
    void PlayVideoFrame(const std::uint8_t* data, std::uint32_t length) override
    {
        if (length > 3)
            g_clock.Played(data);
        calltest::CFakePlayMgr::PlayVideoFrame(data, length);
    }
};

// The transport's own media, the library's media files, shown nowhere (the
// frames are made all the same), and a player that times the frames.
class CMediaWithFiles : public calltest::CMediaWithoutScreen {
public:
    IVideoPlayMgr* CreateVideoPlayMgr(IVideoPlayMgrNotify&, wxWindow*) override
    {
        timedPlayers.push_back(std::make_unique<CTimedPlayer>());
        return timedPlayers.back().get();
    }
    std::vector<std::unique_ptr<CTimedPlayer>> timedPlayers;
    IMediaFileCapture* CreateMediaFileCapture(const std::wstring& path, wxWindow*, IMediaFileCaptureNotify& notify,
                                              AUDIO_CODEC_TYPE codec, int fps) override
    {
        return AVMediaFactory().CreateMediaFileCapture(path, nullptr, notify, codec, fps);
    }
};

class CCountingFile : public CMediaChannelCapture {
public:
    using CMediaChannelCapture::CMediaChannelCapture;
    void OnMediaFileVideoData(const char* frame, int length) override
    {
        ++delivered;
        if (length > 3)
            g_clock.Sent(reinterpret_cast<const std::uint8_t*>(frame));
        CMediaChannelCapture::OnMediaFileVideoData(frame, length);
    }
    std::atomic<std::uint32_t> delivered{0};
};

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    if (!pulsetest::HavePulseAudio()) {
        std::printf("pulseaudio is not installed: nothing measured\n");
        return 1;
    }
    pulsetest::CPulseDaemon pulse({"S"});
    if (!pulse.Running()) {
        std::printf("%s\n", pulse.Error().c_str());
        return 1;
    }
    pulse.UseSink("S");
    nettest::CTempDir dir;
    const std::string clip = dir.File("clip.avi");
    const std::string duration = std::to_string(seconds + 5);
    const codectest::RunResult made = codectest::Run({"ffmpeg",
                                                      "-hide_banner",
                                                      "-loglevel",
                                                      "error",
                                                      "-y",
                                                      "-f",
                                                      "lavfi",
                                                      "-i",
                                                      "testsrc=size=352x288:rate=15:duration=" + duration,
                                                      "-f",
                                                      "lavfi",
                                                      "-i",
                                                      "sine=frequency=600:sample_rate=16000:duration=" + duration,
                                                      "-c:v",
                                                      "mpeg4",
                                                      "-q:v",
                                                      "4",
                                                      "-c:a",
                                                      "mp2",
                                                      clip});
    if (made.exitCode != 0) {
        std::printf("ffmpeg could not make the clip: %s\n", made.err.c_str());
        return 1;
    }

    CHeadlessLoop loop;
    CScopedThreadLoop current(&loop);
    ILocalMcuMgr* local = CreateLocalMcuMgr(0);
    CStandinRelay relay;
    CRelaySettings settings;
    std::string error;
    if (!local || !relay.Start(settings, error)) {
        std::printf("the relay did not start: %s\n", error.c_str());
        return 1;
    }
    bool met = false;
    {
        const std::uint16_t portA = relay.OpenEndpoint(1, 1);
        const std::uint16_t portB = relay.OpenEndpoint(2, 2);
        CMediaWithFiles media;
        NullDlgMsgNotify host;
        tagCallPaneContext context(host, loop, media);
        calltest::CSender a(media, {{calltest::Relay(portA)}});
        calltest::CReceiver b(media, {{calltest::Relay(portB)}});
        int window = 0;
        CCountingFile file(context, a);
        bool ran = a.StartAudioSender() && a.StartVideoSender() &&
                   b.Open(reinterpret_cast<wxWindow*>(&window), a.GetAudioChannelID(), a.GetVideoChannelID(), 1, 2);
        auto pump = [&] {
            loop.RunPending();
            a.CheckReconnect();
            b.CheckReconnect();
            b.SetAudioMCU(0, a.GetAudioMCU());
            b.SetVideoMCU(0, a.GetVideoMCU());
        };
        // The peer's receivers reach the relay before the file starts.
        const auto warm = Clock::now() + std::chrono::seconds(10);
        while (ran && !a.IsVideoCapEnable() && Clock::now() < warm) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ran = ran && a.IsVideoCapEnable() && file.Open(reinterpret_cast<wxWindow*>(&window), UTF82WCS(clip)) &&
              file.OpenFile(UTF82WCS(clip));
        std::uint32_t delivered = 0, shown = 0;
        double cpuShare = 0, fileP95 = -1, cameraP95 = -1;
        std::size_t fileTimed = 0, cameraTimed = 0;
        if (ran) {
            g_clock.Restart(true);
            const std::uint32_t shownBefore = b.GetVideoFrameCount();
            const double cpu0 = CpuSeconds();
            const auto wall0 = Clock::now();
            const auto end = wall0 + std::chrono::seconds(seconds);
            while (Clock::now() < end) {
                pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
            cpuShare = (CpuSeconds() - cpu0) / wall;
            delivered = file.delivered;
            file.Stop();
            // The last frames in flight arrive.
            const auto drain = Clock::now() + std::chrono::milliseconds(500);
            while (Clock::now() < drain) {
                pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            shown = b.GetVideoFrameCount() - shownBefore;
            fileP95 = g_clock.P95();
            fileTimed = g_clock.Count();
            file.Release();

            // The camera path of the same call: frames of the file's size at
            // its rate, a key frame every 30.
            std::vector<std::uint8_t> frame(4096, 0x5A);
            std::uint16_t sequence = 0;
            g_clock.Restart(true);
            auto nextFrame = Clock::now();
            const auto cameraEnd = Clock::now() + std::chrono::seconds(std::min(seconds, 20));
            while (Clock::now() < cameraEnd) {
                pump();
                while (Clock::now() >= nextFrame) {
                    nextFrame += std::chrono::milliseconds(200);
                    if (!a.IsVideoCapEnable())
                        continue;
                    ++sequence;
                    frame[0] = sequence % 30 == 1 ? 1 : 0;
                    frame[1] = static_cast<std::uint8_t>(sequence >> 8);
                    frame[2] = static_cast<std::uint8_t>(sequence);
                    g_clock.Sent(frame.data());
                    a.OnVideoCapData(frame.data(), static_cast<std::uint32_t>(frame.size()));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            const auto drain2 = Clock::now() + std::chrono::milliseconds(500);
            while (Clock::now() < drain2) {
                pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            cameraP95 = g_clock.P95();
            cameraTimed = g_clock.Count();
            g_clock.Restart(false);
        } else {
            std::printf("the call or the file did not start\n");
        }
        const double ratio = delivered ? static_cast<double>(shown) / delivered : 0.0;
        const bool framesMet = ran && delivered > static_cast<std::uint32_t>(seconds * 3) && ratio >= 0.95;
        const bool delayMet =
            fileP95 >= 0 && cameraP95 >= 0 && fileTimed > 10 && cameraTimed > 10 && fileP95 <= cameraP95 * 1.2 + 2;
        met = framesMet && delayMet;
        std::printf("A media file to the peer through the stand-in relay, %d s:\n", seconds);
        std::printf("  frames shown at the peer per frame the file delivered: %u of %u = %.3f (bound 0.95), %s\n",
                    shown, delivered, ratio, framesMet ? "met" : "NOT met");
        std::printf(
            "  delay to the peer's player at p95: the file %.2f ms (%zu frames), the camera path %.2f ms (%zu "
            "frames): %.2f times (bound 1.2 times + 2 ms), %s\n",
            fileP95, fileTimed, cameraP95, cameraTimed, cameraP95 > 0 ? fileP95 / cameraP95 : 0.0,
            delayMet ? "met" : "NOT met");
        std::printf("  the process's CPU per second of playback (both sides, relays): %.1f%% of one core\n",
                    cpuShare * 100);
        file.Release();
        b.Close();
        a.Release();
    }
    relay.Stop();
    local->ReleaseConnections();
    return met ? 0 : 1;
}
