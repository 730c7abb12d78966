#pragma once
// The engine's own echo cancellation, noise suppression and gain control
// over SpeexDSP. Every mixed playout frame is kept as far-end reference
// with the time it was played; each captured frame is cancelled against
// the oldest reference that is due: none while the last one used is under
// one frame old, the oldest when it is at most four frames old, else the
// oldest not older than that, staler ones dropped.
//
// Threads: AddReference on the playout thread, ProcessCapture on the
// capture thread; the switches from any thread. SpeexDSP's states belong
// to the capture thread: the noise and gain switches are requests that it
// applies at its next frame.
#include "MediaClock.h"
#include "MediaSync.h"
#include "ReferenceRing.h"

#include <atomic>
#include <cstdint>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>
#include <vector>

class CEchoProcessor {
public:
    // Reference frames kept (420 ms of 20 ms frames).
    static constexpr int kReferenceFrames = 21;
    static constexpr float kAgcLevel = 8000.0f;

    CEchoProcessor(int sampleRate, int frameMs, int frameBytes);
    virtual ~CEchoProcessor();
    CEchoProcessor(const CEchoProcessor&) = delete;
    CEchoProcessor& operator=(const CEchoProcessor&) = delete;

    // One or more whole frames just played; a remainder is ignored.
    void AddReference(const short* pcm, int bytes);
    // Whole frames in place; a remainder passes unchanged.
    void ProcessCapture(short* pcm, int bytes);

    void SetEchoCancel(bool on) { m_echoCancel = on; }
    bool IsEchoCancel() const { return m_echoCancel; }
    void SetDenoise(bool on) { m_denoise = on; }
    bool IsDenoise() const { return m_denoise; }
    void SetGainControl(bool on) { m_gainControl = on; }
    bool IsGainControl() const { return m_gainControl; }
    bool AnyProcessing() const { return m_echoCancel || m_denoise || m_gainControl; }

    // Counters since creation: frames given to ProcessCapture, and those
    // cancelled against a reference.
    std::uint64_t CapturedFrames() const { return m_capturedFrames; }
    std::uint64_t CancelledFrames() const { return m_cancelledFrames; }
    // Reference frames waiting.
    int ReferenceFrames();

protected:
    const int m_sampleRate;
    const int m_frameMs;
    const int m_frameBytes;

private:
    void ProcessFrame(short* frame);
    // Pairs the due reference with now into m_far; false when none is due.
    bool TakeReference(std::int64_t now, std::int64_t& time);
    void ApplySwitches();

    CMediaClock m_clock;
    CMediaLock m_lock;
    CReferenceRing m_ring;
    SpeexEchoState* m_echo = nullptr;
    SpeexPreprocessState* m_preprocess = nullptr;
    const std::int64_t m_nominalDelay;
    const std::int64_t m_lowerBound;
    const std::int64_t m_upperBound;

    // The reference times, one per frame in the ring, in the same order
    // (under m_lock, together with the ring's reads and writes).
    std::int64_t m_times[kReferenceFrames] = {};
    int m_timeHead = 0;
    int m_timeCount = 0;
    std::int64_t m_lastReferenceTime;
    std::atomic<bool> m_referenceSeen{false};

    std::vector<short> m_near;
    std::vector<short> m_far;
    std::vector<short> m_out;

    std::atomic<bool> m_echoCancel{true};
    std::atomic<bool> m_denoise{true};
    std::atomic<bool> m_gainControl{false};
    // What the preprocessor was last set to (capture thread).
    bool m_appliedDenoise = true;
    bool m_appliedGain = false;

    std::atomic<std::uint64_t> m_capturedFrames{0};
    std::atomic<std::uint64_t> m_cancelledFrames{0};
};
