// A media file played to the peer through the stand-in relay, both sides in
// this process: the media-file library plays a file made by ffmpeg (a
// moving pattern at 15 frames a second, a 600 Hz tone) under the session's
// media channel, whose frames and packets enter the camera pane's send
// channel; the peer's receive channel hands the frames to its player.
//
// Figures: frames handed to the peer's player per frame the file delivered
// into the send channel (bound: at least 0.95), and the process's CPU per
// second of playback (user and system time over wall time, a share of one
// core). The file's sound plays on a null sink of a PulseAudio daemon of
// its own.
//
// Usage: bench_media_to_peer [seconds] (60 by default). Exit 1 when the
// bound is missed or the run could not start.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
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

// The transport's own media, the library's media files, shown nowhere (the
// frames are made all the same).
class CMediaWithFiles : public calltest::CMediaWithoutScreen {
public:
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
        double cpuShare = 0;
        if (ran) {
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
        } else {
            std::printf("the call or the file did not start\n");
        }
        const double ratio = delivered ? static_cast<double>(shown) / delivered : 0.0;
        met = ran && delivered > static_cast<std::uint32_t>(seconds * 3) && ratio >= 0.95;
        std::printf("A media file to the peer through the stand-in relay, %d s:\n", seconds);
        std::printf("  frames shown at the peer per frame the file delivered: %u of %u = %.3f (bound 0.95), %s\n",
                    shown, delivered, ratio, met ? "met" : "NOT met");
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
