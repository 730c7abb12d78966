// The audio engine on real PortAudio, through ALSA's pulse plugin to a
// PulseAudio daemon of its own with null sinks.
//
// Mouth to ear: a small full-duplex stream of this program plays clicks
// into sink M and records E.monitor; the engine captures M.monitor, encodes
// Speex wide band, and a player channel's jitter buffer and decoder play
// the packets into E. A click's latency is the capture time of its onset
// (the stream's ADC time) less its play time (DAC time). In the same run:
// the program's own loop (M into M.monitor), which is subtracted, and a
// bare PortAudio pair with the engine's settings copying M.monitor into E.
// Three rounds, each opening every stream anew; the figures are over the
// clicks of all rounds. Goal: a median of at most 60 ms (PulseAudio's
// buffering may exceed it); bound: the engine's median at most 60 ms above
// the bare pair's.
//
// Echo: the engine plays a speech-like far end into sink A and captures
// A.monitor for 20 s; ERLE over the last 10 s is the energy A.monitor
// carried (recorded by parec) over the energy of the processed capture,
// with the share of capture blocks that had a reference. Goal: 15 dB.
//
// Exit 1 when the latency bound is missed or a phase could not run; the
// goals are reported.
#include "AudioIOEngine.h"
#include "AudioPlayerChannel.h"
#include "CaptureBlockSink.h"
#include "PaBackend.h"
#include "audiotest/SpeechLike.h"
#include "codectest/CodecPeer.h"
#include "interfaces/AudioCtrl.h"
#include "nettest/ChildProcess.h"
#include "pulsetest/PulseDaemon.h"
#include "ClickLoop.h"

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

using namespace clickloop;

// The bare pair: what the capture stream hears goes to the playout stream
// through a FIFO, as little as the streams allow. A backlog (the capture
// running before the playout's first request, a stall of either stream)
// would otherwise stay for good and count as the streams' latency: what
// waited at every request of the last second beyond one request's worth is
// dropped.
class CBarePair : public IAudioCaptureSink, public IAudioPlayoutSource {
public:
    void OnCapturedPcm(const short* pcm, int bytes) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_queue.insert(m_queue.end(), pcm, pcm + bytes / 2);
        // More than 200 ms waiting: the playout stood still; catch up.
        if (m_queue.size() > kRate / 5)
            m_queue.erase(m_queue.begin(), m_queue.end() - kFrames);
    }
    void OnPlayoutRequest(short* pcm, int bytes) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const std::size_t samples = static_cast<std::size_t>(bytes / 2);
        m_leastWaiting = std::min(m_leastWaiting, m_queue.size());
        if (++m_requests == kRequestsPerSecond) {
            if (m_leastWaiting > samples)
                m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(m_leastWaiting - samples));
            m_requests = 0;
            m_leastWaiting = SIZE_MAX;
        }
        const std::size_t take = std::min(samples, m_queue.size());
        std::copy(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(take), pcm);
        std::fill(pcm + take, pcm + samples, static_cast<short>(0));
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<std::ptrdiff_t>(take));
    }

private:
    static constexpr int kRequestsPerSecond = kRate / kFrames;
    std::mutex m_mutex;
    std::vector<short> m_queue;
    std::size_t m_leastWaiting = SIZE_MAX;
    int m_requests = 0;
};

// Every capture channel packet straight into the player: the network
// between them is a function call.
class CLoopback : public IAudioCaptureChannelNotify {
public:
    void OnAudioCapEvent(int) override {}
    bool IsAudioCapEnable() override { return true; }
    void OnAudioCapData(const char* packet, int length) override
    {
        if (IAudioPlayerChannel* p = player.load())
            p->PlayAudioPacket(packet, length);
    }
    std::atomic<IAudioPlayerChannel*> player{nullptr};
};

class CQuietPlayer : public IAudioPlayerChannelNotify {
public:
    void OnAudioPlayerEvent(int) override {}
};

// Keeps the processed capture blocks.
class CTap : public ICaptureBlockSink {
public:
    bool IsCaptureWanted() override { return true; }
    void OnCaptureBlock(const short* pcm, int bytes) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_pcm.insert(m_pcm.end(), pcm, pcm + bytes / 2);
    }
    std::vector<short> Pcm()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_pcm;
    }

private:
    std::mutex m_mutex;
    std::vector<short> m_pcm;
};

double Energy(const std::vector<short>& s, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return sum / static_cast<double>(std::max<std::size_t>(1, std::min(to, s.size()) - from));
}

// The bare pair copies M.monitor into E while the clicks run.
Figures RunBarePair(pulsetest::CPulseDaemon& pulse, int measureSeconds)
{
    Figures figures;
    pulse.UseSink("E");
    pulse.UseSource("M.monitor");
    CBarePair pair;
    IAudioStream* capture = PortAudioBackend().OpenCapture(-1, pair);
    IAudioStream* playout = PortAudioBackend().OpenPlayout(kRate, 1, pair);
    if (capture && playout)
        figures = RunClicks(pulse, "E.monitor", measureSeconds);
    delete capture;
    delete playout;
    return figures;
}

// The engine captures M.monitor into a capture channel whose packets go
// straight into a player channel playing into E; queued gets the jitter
// buffer's waiting packets (ms) every 20 ms.
Figures RunEngine(pulsetest::CPulseDaemon& pulse, int measureSeconds, std::vector<double>& queued)
{
    Figures figures;
    pulse.UseSink("E");
    pulse.UseSource("M.monitor");
    InitAudioIO(false);
    // The processing works in place and costs no delay, but a canceller
    // hearing a click train every 600 ms finds each click in the one
    // played before it and takes it out as echo.
    EnableAec(false);
    EnableAns(false);
    CLoopback loopback;
    CQuietPlayer quiet;
    IAudioPlayerChannel* player = CreateAudioPlayerChannel(quiet);
    loopback.player = player;
    IAudioCaptureChannel* capture = CreateAudioCaptureChannel(loopback, 0, AUDIO_CODEC_SPEEX_WB);
    if (player && capture) {
        auto* inside = static_cast<CAudioPlayerChannel*>(player);
        figures =
            RunClicks(pulse, "E.monitor", measureSeconds, [&] { queued.push_back(20.0 * inside->QueuedPackets()); });
    }
    if (capture)
        capture->Release();
    loopback.player = nullptr;
    if (player)
        player->Release();
    UnInitAudioIO();
    return figures;
}

std::vector<Bytes> EncodeSpeech(std::size_t samples)
{
    const std::vector<short> pcm = audiotest::SpeechLike(samples);
    std::vector<Bytes> packets;
    IAudioEncoderMgr* encoder = CreateAudioEncoderMgr(AUDIO_CODEC_SPEEX_WB, false);
    CAudioPacketStream stream;
    std::vector<short> block(kFrames);
    for (std::size_t at = 0; at + kFrames <= pcm.size(); at += kFrames) {
        std::copy(pcm.begin() + static_cast<std::ptrdiff_t>(at),
                  pcm.begin() + static_cast<std::ptrdiff_t>(at + kFrames), block.begin());
        Bytes packet(1066 + kAudioPacketOverhead);
        int length = 1066;
        if (encoder->EncodeAudio(block.data(), kFrames * 2,
                                 reinterpret_cast<char*>(packet.data() + kAudioPacketHeadSize), &length)) {
            packet.resize(stream.Write(AUDIO_CODEC_SPEEX_WB, packet.data(), static_cast<std::size_t>(length), kFrames));
            packets.push_back(std::move(packet));
        }
    }
    encoder->Release();
    return packets;
}

struct EchoFigures {
    double erle = NAN;
    double withReference = NAN;
};

// The engine plays the far end into A and hears A.monitor for 20 s.
EchoFigures RunEcho(pulsetest::CPulseDaemon& pulse, const std::vector<Bytes>& far, bool denoise)
{
    EchoFigures figures;
    pulse.UseSink("A");
    pulse.UseSource("A.monitor");
    InitAudioIO(false);
    EnableAec(true);
    EnableAns(denoise);
    CAudioIOEngine& engine = *CurrentAudioEngine();
    CQuietPlayer quiet;
    IAudioPlayerChannel* player = CreateAudioPlayerChannel(quiet);
    std::atomic<bool> sending{true};
    std::thread sender([&] {
        auto next = Clock::now();
        for (std::size_t i = 0; sending && i < far.size(); ++i) {
            player->PlayAudioPacket(reinterpret_cast<const char*>(far[i].data()), static_cast<int>(far[i].size()));
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
    });
    // The played sound has reached the sink before capture starts.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    CTap tap;
    nettest::CChildProcess recorder;
    const std::string raw = pulse.Folder() + "/monitor.raw";
    recorder.Start({"parec", "--raw", "--format=s16le", "--rate=16000", "--channels=1", "-d", "A.monitor"}, raw);
    const bool capturing = engine.Capture().AddSink(&tap, -1);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const std::uint64_t captured10 = engine.CapturedFrames();
    const std::uint64_t cancelled10 = engine.CancelledFrames();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const std::uint64_t captured20 = engine.CapturedFrames();
    const std::uint64_t cancelled20 = engine.CancelledFrames();
    engine.Capture().RemoveSink(&tap);
    recorder.Stop();
    sending = false;
    sender.join();
    player->Release();
    UnInitAudioIO();

    const std::vector<short> out = tap.Pcm();
    const codectest::Bytes bytes = codectest::ReadFile(raw);
    std::vector<short> heard(bytes.size() / 2);
    std::memcpy(heard.data(), bytes.data(), heard.size() * 2);
    if (!capturing || out.size() < kRate * 15 || heard.size() < kRate * 15) {
        std::printf("  echo run too short: %zu processed, %zu recorded samples\n", out.size(), heard.size());
        return figures;
    }
    const double input = Energy(heard, heard.size() - kRate * 10, heard.size());
    const double output = Energy(out, out.size() - kRate * 10, out.size());
    figures.erle = 10 * std::log10(input / std::max(output, 1e-9));
    figures.withReference = 100.0 * static_cast<double>(cancelled20 - cancelled10) /
                            static_cast<double>(std::max<std::uint64_t>(1, captured20 - captured10));
    return figures;
}

}  // namespace

int main()
{
    if (!pulsetest::HavePulseAudio()) {
        std::printf("pulseaudio is not installed: nothing measured\n");
        return 1;
    }
    pulsetest::CPulseDaemon pulse({"M", "E", "A"});
    if (!pulse.Running()) {
        std::printf("%s\n", pulse.Error().c_str());
        return 1;
    }
    Pa_Initialize();
    // Each round opens its streams anew, in whatever phase the sound server
    // gives them: the medians are over the clicks of all rounds.
    constexpr int kRounds = 3;
    constexpr int kMeasureSeconds = 9;

    std::printf("Mouth to ear (16000 Hz, %d frames a block, the devices' default low latency), %d rounds:\n", kFrames,
                kRounds);
    Figures own;
    Figures bare;
    Figures engine;
    std::vector<double> queued;
    for (int round = 1; round <= kRounds; ++round) {
        const Figures ownRound = RunClicks(pulse, "M.monitor", kMeasureSeconds);
        const Figures bareRound = RunBarePair(pulse, kMeasureSeconds);
        const Figures engineRound = RunEngine(pulse, kMeasureSeconds, queued);
        std::printf("  round %d: own loop %6.1f ms, bare pair %6.1f ms, engine %6.1f ms (medians)\n", round,
                    ownRound.median, bareRound.median, engineRound.median);
        own.Add(ownRound.latencies);
        bare.Add(bareRound.latencies);
        engine.Add(engineRound.latencies);
    }
    Print("own loop, M into M.monitor", own, own.median);
    Print("bare PortAudio pair, M.monitor into E", bare, own.median);
    Print("engine: capture, Speex WB, jitter buffer", engine, own.median);
    std::printf("  jitter buffer: median %.0f ms, p95 %.0f ms of packets waiting\n", Percentile(queued, 0.5),
                Percentile(queued, 0.95));

    const double engineMs = engine.median - own.median;
    const double overBare = engine.median - bare.median;
    const bool latencyRan = own.clicks > 5 * kRounds && bare.clicks > 5 * kRounds && engine.clicks > 5 * kRounds;
    std::printf("  goal, engine median <= 60 ms: %.1f ms, %s\n", engineMs, engineMs <= 60 ? "met" : "NOT met");
    std::printf("  bound, engine median over the bare pair <= 60 ms: %.1f ms, %s\n", overBare,
                latencyRan && overBare <= 60 ? "met" : "NOT met");

    std::printf("Echo over one null sink, ERLE of the last 10 s of 20 s (goal 15 dB):\n");
    const std::vector<Bytes> far = EncodeSpeech(static_cast<std::size_t>(kRate) * 26);
    const EchoFigures echo = RunEcho(pulse, far, true);
    std::printf("  cancellation and noise suppression: ERLE %.1f dB, %.1f%% of capture blocks with a reference, %s\n",
                echo.erle, echo.withReference, echo.erle >= 15 ? "met" : "NOT met");
    const EchoFigures cancelOnly = RunEcho(pulse, far, false);
    std::printf("  cancellation alone:                 ERLE %.1f dB, %.1f%% of capture blocks with a reference\n",
                cancelOnly.erle, cancelOnly.withReference);
    Pa_Terminate();
    return latencyRan && overBare <= 60 && !std::isnan(echo.erle) && !std::isnan(cancelOnly.erle) ? 0 : 1;
}
