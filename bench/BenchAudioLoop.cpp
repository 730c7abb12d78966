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

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr int kRate = 16000;
constexpr int kFrames = 320;
// A click every 600 ms: 10 ms of 1 kHz under a Hann window.
constexpr int kClickPeriod = kRate * 6 / 10;
constexpr int kClickSamples = 160;
constexpr double kClickAmplitude = 20000;
// Its onset on either side: the first sample above this.
constexpr int kThreshold = 3000;
// Quiet before an onset counts as a new click.
constexpr int kQuietSamples = kRate / 5;

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t at =
        std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())));
    return values[at];
}

// The program's own stream: clicks out, onsets in; all on its callback.
class CClickLoop {
public:
    CClickLoop()
    {
        for (int i = 0; i < kClickSamples; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2 * M_PI * i / (kClickSamples - 1));
            m_click[i] = static_cast<short>(kClickAmplitude * window * std::sin(2 * M_PI * 1000.0 * i / kRate));
        }
        m_onset = 0;
        while (m_onset < kClickSamples && std::abs(m_click[m_onset]) <= kThreshold)
            ++m_onset;
    }

    // Full duplex on the default devices with the engine's settings; the
    // routing is the environment's at the time of the call.
    bool Open()
    {
        const PaHostApiInfo* api = Pa_GetHostApiInfo(Pa_HostApiTypeIdToHostApiIndex(paALSA));
        if (!api)
            return false;
        PaStreamParameters in{};
        in.device = api->defaultInputDevice;
        in.channelCount = 1;
        in.sampleFormat = paInt16;
        in.suggestedLatency = Pa_GetDeviceInfo(in.device)->defaultLowInputLatency;
        PaStreamParameters out{};
        out.device = api->defaultOutputDevice;
        out.channelCount = 1;
        out.sampleFormat = paInt16;
        out.suggestedLatency = Pa_GetDeviceInfo(out.device)->defaultLowOutputLatency;
        if (Pa_OpenStream(&m_stream, &in, &out, kRate, kFrames, paClipOff, &CClickLoop::Callback, this) != paNoError)
            return false;
        return Pa_StartStream(m_stream) == paNoError;
    }

    void Close()
    {
        if (!m_stream)
            return;
        Pa_StopStream(m_stream);
        Pa_CloseStream(m_stream);
        m_stream = nullptr;
    }

    // Starts counting latencies from now on.
    void Measure() { m_measuring = true; }

    std::vector<double> Latencies()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_latencies;
    }

private:
    static int Callback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                        PaStreamCallbackFlags, void* user)
    {
        static_cast<CClickLoop*>(user)->Run(static_cast<const short*>(input), static_cast<short*>(output),
                                            static_cast<int>(frames), *time);
        return paContinue;
    }

    void Run(const short* in, short* out, int frames, const PaStreamCallbackTimeInfo& time)
    {
        for (int i = 0; i < frames; ++i) {
            const std::int64_t n = m_played++;
            const int phase = static_cast<int>(n % kClickPeriod);
            out[i] = phase < kClickSamples ? m_click[phase] : 0;
            if (phase == m_onset)
                m_onsets[m_onsetCount++ % kOnsets] = time.outputBufferDacTime + static_cast<double>(i) / kRate;
        }
        if (!in)
            return;
        for (int i = 0; i < frames; ++i) {
            if (std::abs(static_cast<int>(in[i])) <= kThreshold) {
                ++m_quiet;
                continue;
            }
            if (m_quiet >= kQuietSamples && m_onsetCount > 0 && m_measuring) {
                const double heard = time.inputBufferAdcTime + static_cast<double>(i) / kRate;
                // The click this onset belongs to is the last one played
                // before it. The stream's input and output times come from
                // two estimates that need not agree: the own loop can come
                // out a little below zero, so "before" allows for that much.
                double played = NAN;
                for (std::uint64_t k = 0; k < std::min<std::uint64_t>(m_onsetCount, kOnsets); ++k) {
                    const double t = m_onsets[(m_onsetCount - 1 - k) % kOnsets];
                    if (t <= heard + kSkew) {
                        played = t;
                        break;
                    }
                }
                if (!std::isnan(played)) {
                    std::lock_guard<std::mutex> guard(m_mutex);
                    m_latencies.push_back((heard - played) * 1000.0);
                }
            }
            m_quiet = 0;
        }
    }

    PaStream* m_stream = nullptr;
    short m_click[kClickSamples];
    int m_onset = 0;
    std::int64_t m_played = 0;
    // The newest onsets played (stream times, seconds).
    static constexpr std::uint64_t kOnsets = 4;
    static constexpr double kSkew = 0.1;
    double m_onsets[kOnsets] = {};
    std::uint64_t m_onsetCount = 0;
    int m_quiet = 0;
    std::atomic<bool> m_measuring{false};
    std::mutex m_mutex;
    std::vector<double> m_latencies;
};

struct Figures {
    double median = NAN;
    double p95 = NAN;
    std::size_t clicks = 0;
    std::vector<double> latencies;

    void Add(const std::vector<double>& more)
    {
        latencies.insert(latencies.end(), more.begin(), more.end());
        median = Percentile(latencies, 0.5);
        p95 = Percentile(latencies, 0.95);
        clicks = latencies.size();
    }
};

// Runs the click loop: a few seconds to settle, then the clicks of
// measureSeconds. Routing: plays into M, records `source`.
Figures RunClicks(pulsetest::CPulseDaemon& pulse, const std::string& source, int measureSeconds,
                  const std::function<void()>& whileMeasuring = nullptr)
{
    pulse.UseSink("M");
    pulse.UseSource(source);
    CClickLoop loop;
    Figures figures;
    if (!loop.Open()) {
        std::printf("  cannot open the click stream\n");
        return figures;
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    loop.Measure();
    const auto end = Clock::now() + std::chrono::seconds(measureSeconds);
    while (Clock::now() < end) {
        if (whileMeasuring)
            whileMeasuring();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    loop.Close();
    figures.Add(loop.Latencies());
    return figures;
}

void Print(const char* what, const Figures& f, double own)
{
    std::printf("  %-38s median %6.1f ms  p95 %6.1f ms  (%zu clicks; less the own loop: median %6.1f ms)\n", what,
                f.median, f.p95, f.clicks, f.median - own);
}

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
