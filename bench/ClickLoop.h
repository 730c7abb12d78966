#pragma once
// Mouth-to-ear latency over null sinks of a PulseAudio daemon: a small
// full-duplex PortAudio stream of the benchmark plays clicks into sink M and
// records a monitor source; a click's latency is the capture time of its
// onset (the stream's ADC time) less its play time (DAC time). What lies
// between M and the monitor recorded is what is measured; recording
// M.monitor itself gives the program's own loop, which is subtracted.
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pulsetest/PulseDaemon.h"

namespace clickloop {

using Clock = std::chrono::steady_clock;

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

inline double Percentile(std::vector<double> values, double share)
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
inline Figures RunClicks(pulsetest::CPulseDaemon& pulse, const std::string& source, int measureSeconds,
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

inline void Print(const char* what, const Figures& f, double own)
{
    std::printf("  %-38s median %6.1f ms  p95 %6.1f ms  (%zu clicks; less the own loop: median %6.1f ms)\n", what,
                f.median, f.p95, f.clicks, f.median - own);
}

}  // namespace clickloop
