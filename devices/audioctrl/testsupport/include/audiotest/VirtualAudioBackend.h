#pragma once
// A sound system for tests of the audio engine and its users: while it
// exists it replaces PortAudio in the process. A capture stream and a
// playout stream each run a thread that calls back once per block period
// of the suite's clock (20 ms for 640-byte blocks), so a CTestClock drives
// them. What the microphone hears is the near-end signal plus the echo of
// what was played: played sound delayed, through a short FIR, scaled, plus
// noise. Every played and captured sample is kept for the test to measure.
//
// Threads: configure before the streams open; the readings from any thread.
#include "audioctrl/AudioBackend.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CTestClock;

namespace audiotest {

struct EchoPath {
    int delayMs = 0;
    std::vector<double> fir{1.0};  // taps after the delay, one per sample
    double gain = 0.0;             // 0: the microphone hears no echo
    double noise = 0.0;            // standard deviation of added noise
};

class CVirtualAudioBackend : public IAudioBackend {
public:
    CVirtualAudioBackend();
    ~CVirtualAudioBackend() override;

    // The device list (default: one device "virtual").
    void SetDevices(std::vector<AudioCaptureDevice> devices);
    void SetEchoPath(const EchoPath& path);
    // The near-end sound by sample number since the backend's creation.
    void SetNearEnd(std::function<double(std::uint64_t sample)> nearEnd);
    // Bytes per capture block (640 by default; 320 calls back each 10 ms).
    void SetCaptureBlockBytes(int bytes);
    // Bytes per playout request (640 by default; 1920 asks each 60 ms).
    void SetPlayoutBlockBytes(int bytes);
    // While held, the playout stream stands still (its time passes without
    // a call, as in an underrun); released, it goes on at the present time.
    void HoldPlayout(bool hold);
    void FailCapture(bool fail) { m_failCapture = fail; }
    void FailPlayout(bool fail) { m_failPlayout = fail; }

    int OpenCaptureStreams() const;
    int OpenPlayoutStreams() const;
    int CaptureOpens() const;
    int LastCaptureDevice() const;
    std::uint64_t CaptureBlocks() const;
    std::uint64_t PlayoutBlocks() const;
    // Samples captured (as handed to the engine) and played, in order.
    std::vector<short> Captured() const;
    std::vector<short> Played() const;

    // With a test clock: moves it one block period at a time, each step once
    // both streams (those open) wait, until each open stream has made its
    // calls for the time passed. False when the streams did not keep up
    // within a few seconds.
    bool Step(CTestClock& clock, int periods, int periodMs = 20);

    std::vector<AudioCaptureDevice> CaptureDevices() override;
    IAudioStream* OpenCapture(int device, IAudioCaptureSink& sink) override;
    IAudioStream* OpenPlayout(int sampleRate, int channels, IAudioPlayoutSource& source) override;

private:
    friend class CVirtualStream;
    void MakeCapture(std::uint64_t startSample, short* block, int samples);
    void CaptureDelivered();
    void KeepPlayed(std::uint64_t startSample, const short* block, int samples);
    void StreamClosed(bool capture);
    bool PlayoutHeld() const;
    // The playout stream's check each period: true (counted) while held.
    bool SkipHeldPlayout();
    std::uint64_t PlayoutSkips() const;

    mutable std::mutex m_mutex;
    std::uint32_t m_epoch;
    std::vector<AudioCaptureDevice> m_devices;
    EchoPath m_path;
    std::function<double(std::uint64_t)> m_nearEnd;
    int m_captureBlockBytes = 640;
    int m_playoutBlockBytes = 640;
    bool m_holdPlayout = false;
    std::uint64_t m_playoutSkips = 0;
    bool m_failCapture = false;
    bool m_failPlayout = false;
    int m_openCapture = 0;
    int m_openPlayout = 0;
    int m_captureOpens = 0;
    int m_lastCaptureDevice = -2;
    std::uint64_t m_captureBlocks = 0;
    std::uint64_t m_playoutBlocks = 0;
    std::vector<short> m_captured;
    std::vector<short> m_playedTimeline;  // by sample number since the epoch
    std::vector<short> m_played;
    std::uint64_t m_noiseState = 0x9E3779B97F4A7C15ull;
};

}  // namespace audiotest
