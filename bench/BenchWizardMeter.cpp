// The audio wizard's level meter on an X server (run it under Xvfb) and a
// PulseAudio daemon of its own: sink "M" is the microphone (the wizard's
// capture hears M.monitor), sink "S" the speakers. A tone burst of 200 ms
// is played into M, and the time from its request until the meter shows
// level 5 or more is measured; in the same run a bare PortAudio capture of
// M.monitor with the engine's settings notes when it first hears the same
// burst. The figure of a burst is the meter's time less the bare capture's,
// which takes out the playing and the sound server; it is held against the
// wizard's 200 ms feed period. The bursts' starts walk across the feed
// period so that its phase is sampled evenly.
//
// Exit 1 when p95 is above 300 ms or fewer than half the bursts were seen.
//
// bench_wizard_meter [bursts]   (50 by default)
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/wizard.h>

#include <portaudio.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "BenchFigures.h"
#include "BenchWizard.h"
#include "avwizard/LevelSliderCtrl.h"
#include "interfaces/AVWizard.h"
#include "interfaces/AudioCtrl.h"
#include "interfaces/VoiceEngine.h"
#include "pulsetest/PulseDaemon.h"

namespace {

using bench::Clock;

constexpr int kRate = 16000;
constexpr int kFrames = 320;
constexpr int kBurstSamples = kRate / 5;
constexpr double kAmplitude = 12000;
// The first sample above this is the burst's onset in the bare capture.
constexpr int kThreshold = 3000;
constexpr int kLevel = 5;
constexpr double kPeriodMs = 200;
constexpr double kLimitMs = 300;

// A mono 16-bit stream on ALSA's default capture or playback device with
// the engine's rate, block and the device's default low latency, started;
// null when it cannot be.
PaStream* OpenDefault(bool input, PaStreamCallback* callback, void* user)
{
    const PaHostApiInfo* api = Pa_GetHostApiInfo(Pa_HostApiTypeIdToHostApiIndex(paALSA));
    const PaDeviceIndex device = !api ? paNoDevice : input ? api->defaultInputDevice : api->defaultOutputDevice;
    if (device < 0)
        return nullptr;
    PaStreamParameters params{};
    params.device = device;
    params.channelCount = 1;
    params.sampleFormat = paInt16;
    params.suggestedLatency =
        input ? Pa_GetDeviceInfo(device)->defaultLowInputLatency : Pa_GetDeviceInfo(device)->defaultLowOutputLatency;
    PaStream* stream = nullptr;
    if (Pa_OpenStream(&stream, input ? &params : nullptr, input ? nullptr : &params, kRate, kFrames, paClipOff,
                      callback, user) != paNoError)
        return nullptr;
    if (Pa_StartStream(stream) != paNoError) {
        Pa_CloseStream(stream);
        return nullptr;
    }
    return stream;
}

void CloseStream(PaStream*& stream)
{
    if (!stream)
        return;
    Pa_StopStream(stream);
    Pa_CloseStream(stream);
    stream = nullptr;
}

// Plays silence into the default sink, and one burst of 700 Hz on request.
// The burst's samples are written on PortAudio's callback thread.
class CBurstPlayer {
public:
    bool Open() { return (m_stream = OpenDefault(false, &CBurstPlayer::Callback, this)) != nullptr; }
    void Close() { CloseStream(m_stream); }
    void Play() { m_request = true; }

private:
    static int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* user)
    {
        auto* self = static_cast<CBurstPlayer*>(user);
        auto* out = static_cast<short*>(output);
        for (unsigned long i = 0; i < frames; ++i) {
            if (self->m_at < 0 && self->m_request.exchange(false))
                self->m_at = 0;
            if (self->m_at >= 0) {
                out[i] = static_cast<short>(kAmplitude * std::sin(2 * M_PI * 700.0 * self->m_at / kRate));
                if (++self->m_at == kBurstSamples)
                    self->m_at = -1;
            } else {
                out[i] = 0;
            }
        }
        return paContinue;
    }

    PaStream* m_stream = nullptr;
    std::atomic<bool> m_request{false};
    int m_at = -1;
};

// A capture of the default source as the engine opens it; notes when a
// sample above the threshold first arrives after Arm (callback thread).
class CBareCapture {
public:
    bool Open() { return (m_stream = OpenDefault(true, &CBareCapture::Callback, this)) != nullptr; }
    void Close() { CloseStream(m_stream); }
    void Arm()
    {
        m_heard = 0;
        m_armed = true;
    }
    // When the armed burst was first heard; 0 while not yet.
    Clock::rep Heard() const { return m_heard; }

private:
    static int Callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* user)
    {
        auto* self = static_cast<CBareCapture*>(user);
        const auto* in = static_cast<const short*>(input);
        if (!in || !self->m_armed)
            return paContinue;
        for (unsigned long i = 0; i < frames; ++i) {
            if (std::abs(static_cast<int>(in[i])) > kThreshold) {
                self->m_heard = Clock::now().time_since_epoch().count();
                self->m_armed = false;
                break;
            }
        }
        return paContinue;
    }

    PaStream* m_stream = nullptr;
    std::atomic<bool> m_armed{false};
    std::atomic<Clock::rep> m_heard{0};
};

using benchwizard::Press;
using benchwizard::RunUntil;

struct Figures {
    std::vector<double> meter, bare, net;
};

void Measure(int bursts, CBurstPlayer& player, CBareCapture& bare, Figures& figures)
{
    wxWizard* wizard = nullptr;
    if (!RunUntil([&] { return (wizard = benchwizard::FindWizard(kAudioWizardTitle)) != nullptr; }, 10000)) {
        std::printf("  the wizard did not show\n");
        return;
    }
    Press(wizard, wxID_FORWARD);
    CLevelSliderCtrl* meter = nullptr;
    const auto findMeter = [&] {
        wxWizardPage* page = wizard->GetCurrentPage();
        meter = page ? dynamic_cast<CLevelSliderCtrl*>(page->FindWindow(9009)) : nullptr;
        return meter != nullptr;
    };
    if (!RunUntil(findMeter, 10000)) {
        std::printf("  the test page did not show\n");
        return;
    }
    // The capture settles before the first burst.
    RunUntil([] { return false; }, 2000);
    for (int i = 0; i < bursts; ++i) {
        if (!RunUntil([&] { return meter->GetLevel() < kLevel; }, 3000)) {
            std::printf("  the meter does not fall below %d between bursts (level %d)\n", kLevel, meter->GetLevel());
            break;
        }
        // 800 ms of quiet and a step of 37 ms across the feed period.
        RunUntil([] { return false; }, 800 + i * 37 % static_cast<int>(kPeriodMs));
        bare.Arm();
        const auto start = Clock::now();
        player.Play();
        if (!RunUntil([&] { return meter->GetLevel() >= kLevel; }, 3000))
            continue;
        const auto lit = Clock::now();
        if (!RunUntil([&] { return bare.Heard() != 0; }, 1000))
            continue;
        const Clock::time_point heard{Clock::duration(bare.Heard())};
        figures.meter.push_back(bench::Ms(lit - start));
        figures.bare.push_back(bench::Ms(heard - start));
        figures.net.push_back(bench::Ms(lit - heard));
    }
    Press(wizard, wxID_CANCEL);
}

}  // namespace

int main(int argc, char** argv)
{
    const int bursts = argc > 1 ? std::atoi(argv[1]) : 50;
    if (!pulsetest::HavePulseAudio()) {
        std::printf("pulseaudio is not installed: nothing measured\n");
        return 1;
    }
    pulsetest::CPulseDaemon pulse({"M", "S"});
    if (!pulse.Running()) {
        std::printf("%s\n", pulse.Error().c_str());
        return 1;
    }
    pulse.Pactl({"set-default-source", "M.monitor"});
    pulse.Pactl({"set-default-sink", "S"});
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    Pa_Initialize();
    CBurstPlayer player;
    pulse.UseSink("M");
    const bool playing = player.Open();
    pulse.UseSink("S");
    pulse.UseSource("M.monitor");
    CBareCapture bare;
    const bool capturing = bare.Open();
    Figures figures;
    if (playing && capturing) {
        InitVoiceEngine();
        InitAudioIO(false);
        // The tone as it is: neither gain control nor noise suppression or
        // echo cancellation reshape it, and no silence is dropped.
        EnableAudioAGC(false);
        EnableAudioNS(false);
        EnableAudioAEC(false);
        EnableAudioVAD(false);
        int device = 0, codec = 1;
        bool ns = false, agc = false, aec = false, vad = false;
        wxTheApp->CallAfter([&] { Measure(bursts, player, bare, figures); });
        DoAudioSettingWizard(device, codec, ns, agc, aec, vad, nullptr);
        UnInitAudioIO();
        UnInitVoiceEngine();
    } else {
        std::printf("cannot open the burst player or the bare capture\n");
    }
    bare.Close();
    player.Close();
    Pa_Terminate();
    wxEntryCleanup();

    std::printf("Tone burst (200 ms, 700 Hz) into the microphone sink to meter level >= %d, %zu of %d bursts:\n",
                kLevel, figures.net.size(), bursts);
    std::printf("  meter after the request:        p50 %6.1f ms  p95 %6.1f ms\n", bench::Percentile(figures.meter, 0.5),
                bench::Percentile(figures.meter, 0.95));
    std::printf("  bare PortAudio capture hears:   p50 %6.1f ms  p95 %6.1f ms\n", bench::Percentile(figures.bare, 0.5),
                bench::Percentile(figures.bare, 0.95));
    const double p50 = bench::Percentile(figures.net, 0.5), p95 = bench::Percentile(figures.net, 0.95);
    std::printf(
        "  meter less the bare capture:    p50 %6.1f ms  p95 %6.1f ms  (%.2f and %.2f feed periods of %.0f ms)\n", p50,
        p95, p50 / kPeriodMs, p95 / kPeriodMs, kPeriodMs);
    bench::Check(static_cast<int>(figures.net.size()) * 2 >= bursts, "at least half the bursts measured");
    bench::Check(!figures.net.empty() && p95 <= kLimitMs, "p95 <= 300 ms");
    return bench::Failures() ? 1 : 0;
}
