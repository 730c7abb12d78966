/*
 * Simulates a sound card with one thread per open stream, timed by the suite's clock. The playout
 * thread asks the engine for a block and files it on a timeline of sample numbers; the capture
 * thread mixes its block from the near-end function and older parts of that timeline, then hands
 * it to the engine. The backend's mutex guards the timeline and the counters, while each stream's
 * own mutex guards its stop flag. Step advances the clock and watches the counters to learn when
 * the threads are done. Streams must be deleted before the backend, because they call into it
 * until their destructor ends.
 */
#include "audiotest/VirtualAudioBackend.h"

#include "base/Clock.h"
#include "base/ClockWait.h"
#include "base/TestClock.h"
#include "base/Thread.h"
#include "base/testing/WaitUntil.h"

#include <algorithm>
#include <cmath>

namespace audiotest {

// One stream: a thread that calls back at the end of each block period.
class CVirtualStream : public IAudioStream, public CThread {
public:
    // At 16000 Hz, mono and 16 bits, a millisecond is 32 bytes: 640 bytes are 320 samples and a 20
    // ms period. Block sizes should be multiples of 32, as the period is in whole milliseconds.
    CVirtualStream(CVirtualAudioBackend& backend, bool capture, int blockBytes, IAudioCaptureSink* sink,
                   IAudioPlayoutSource* source)
        : m_backend(backend),
          m_capture(capture),
          m_blockSamples(blockBytes / 2),
          m_periodMs(static_cast<std::uint32_t>(blockBytes / 32)),
          m_sink(sink),
          m_source(source),
          m_start(GetTimestamp()),
          m_block(static_cast<std::size_t>(blockBytes / 2))
    {
        // Started in the body, when all members are initialised, since the thread uses them at
        // once.
        StartThread();
    }

    // The flag is set under the mutex so that the thread cannot miss it between its check and its
    // wait. The open count drops last, after the wait for the thread. Sink and source must stay
    // valid until the destructor returns.
    ~CVirtualStream() override
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_stop = true;
        }
        m_cond.notify_all();
        WaitForStop();
        m_backend.StreamClosed(m_capture);
    }

protected:
    void ThreadProcMain() override
    {
        // Turns the opening time into a sample number, 16 per millisecond since the backend's
        // creation, so that streams opened at different times share one timeline.
        const std::uint64_t epochSample = static_cast<std::uint64_t>(m_start - m_backend.m_epoch) * 16u;
        for (std::uint64_t k = 0;; ++k) {
            // Counted from the stream's start and not from the previous call, so delays do not add
            // up: a late thread makes the overdue calls one after another.
            const std::uint32_t due = static_cast<std::uint32_t>((k + 1) * m_periodMs);
            std::unique_lock<std::mutex> lock(m_mutex);
            for (;;) {
                if (m_stop)
                    return;
                // Unsigned subtraction stays right when the millisecond counter wraps round.
                const std::uint32_t passed = GetTimestamp() - m_start;
                if (passed >= due)
                    break;
                ClockWaitFor(m_cond, lock, due - passed, [this] { return m_stop; });
            }
            // Released before the callbacks, so that setting the stop flag need not wait for the
            // engine.
            lock.unlock();
            // The block number still advances, so after a hold playout resumes at the present time
            // and the gap stays silent on the timeline.
            if (!m_capture && m_backend.SkipHeldPlayout())
                continue;
            // A captured block holds the period before its call; a played
            // block sounds in the period after it.
            const std::uint64_t first =
                epochSample + (m_capture ? k : k + 1) * static_cast<std::uint64_t>(m_blockSamples);
            if (m_capture) {
                m_backend.MakeCapture(first, m_block.data(), m_blockSamples);
                m_sink->OnCapturedPcm(m_block.data(), m_blockSamples * 2);
                // Counted once handed over, so that a test stepping the
                // clock sees what the block produced.
                m_backend.CaptureDelivered();
            } else {
                m_source->OnPlayoutRequest(m_block.data(), m_blockSamples * 2);
                m_backend.KeepPlayed(first, m_block.data(), m_blockSamples);
            }
        }
    }

private:
    CVirtualAudioBackend& m_backend;
    const bool m_capture;
    const int m_blockSamples;
    const std::uint32_t m_periodMs;
    IAudioCaptureSink* m_sink;
    IAudioPlayoutSource* m_source;
    const std::uint32_t m_start;
    std::vector<short> m_block;
    std::mutex m_mutex;
    std::condition_variable_any m_cond;
    bool m_stop = false;
};

// The creation time becomes sample 0 of the timeline. Room for a minute of sound is reserved up
// front, and the backend is installed last, when it is ready for calls.
CVirtualAudioBackend::CVirtualAudioBackend() : m_epoch(GetTimestamp()), m_devices{{"virtual", "", 0}}
{
    m_captured.reserve(16000 * 60);
    m_played.reserve(16000 * 60);
    SetAudioBackendForTest(this);
}

CVirtualAudioBackend::~CVirtualAudioBackend()
{
    SetAudioBackendForTest(nullptr);
}

void CVirtualAudioBackend::SetDevices(std::vector<AudioCaptureDevice> devices)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_devices = std::move(devices);
}

void CVirtualAudioBackend::SetEchoPath(const EchoPath& path)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_path = path;
}

void CVirtualAudioBackend::SetNearEnd(std::function<double(std::uint64_t)> nearEnd)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_nearEnd = std::move(nearEnd);
}

void CVirtualAudioBackend::SetCaptureBlockBytes(int bytes)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_captureBlockBytes = bytes;
}

void CVirtualAudioBackend::SetPlayoutBlockBytes(int bytes)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_playoutBlockBytes = bytes;
}

void CVirtualAudioBackend::HoldPlayout(bool hold)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_holdPlayout = hold;
}

bool CVirtualAudioBackend::PlayoutHeld() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_holdPlayout;
}

// Checks and counts under one lock; Step relies on the count to see that a held stream has passed
// its period.
bool CVirtualAudioBackend::SkipHeldPlayout()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_holdPlayout)
        ++m_playoutSkips;
    return m_holdPlayout;
}

std::uint64_t CVirtualAudioBackend::PlayoutSkips() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_playoutSkips;
}

int CVirtualAudioBackend::OpenCaptureStreams() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_openCapture;
}

int CVirtualAudioBackend::OpenPlayoutStreams() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_openPlayout;
}

int CVirtualAudioBackend::CaptureOpens() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_captureOpens;
}

int CVirtualAudioBackend::LastCaptureDevice() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_lastCaptureDevice;
}

std::uint64_t CVirtualAudioBackend::CaptureBlocks() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_captureBlocks;
}

std::uint64_t CVirtualAudioBackend::PlayoutBlocks() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_playoutBlocks;
}

// Returns a copy made under the lock, as the capture thread may go on appending.
std::vector<short> CVirtualAudioBackend::Captured() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_captured;
}

std::vector<short> CVirtualAudioBackend::Played() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_played;
}

std::vector<AudioCaptureDevice> CVirtualAudioBackend::CaptureDevices()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_devices;
}

// A failed open still records the device asked for but counts as no open. The lock is released
// before the stream is built, so its new thread is not held up here. Deleting the stream lowers
// the open count again.
IAudioStream* CVirtualAudioBackend::OpenCapture(int device, IAudioCaptureSink& sink)
{
    int blockBytes = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_lastCaptureDevice = device;
        if (m_failCapture)
            return nullptr;
        ++m_openCapture;
        ++m_captureOpens;
        blockBytes = m_captureBlockBytes;
    }
    return new CVirtualStream(*this, true, blockBytes, &sink, nullptr);
}

// Rate and channel count are ignored; the stream is timed as 16000 Hz mono.
IAudioStream* CVirtualAudioBackend::OpenPlayout(int, int, IAudioPlayoutSource& source)
{
    int blockBytes = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_failPlayout)
            return nullptr;
        ++m_openPlayout;
        blockBytes = m_playoutBlockBytes;
    }
    return new CVirtualStream(*this, false, blockBytes, nullptr, &source);
}

void CVirtualAudioBackend::StreamClosed(bool capture)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    --(capture ? m_openCapture : m_openPlayout);
}

void CVirtualAudioBackend::KeepPlayed(std::uint64_t startSample, const short* block, int samples)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Grows with a second to spare, so that not every block resizes it: a first block ending at
    // sample 640 makes it 16640 long. The new part is zero, so times without playout are silent.
    if (m_playedTimeline.size() < startSample + static_cast<std::uint64_t>(samples))
        m_playedTimeline.resize(startSample + static_cast<std::uint64_t>(samples) + 16000, 0);
    std::copy(block, block + samples, m_playedTimeline.begin() + static_cast<std::ptrdiff_t>(startSample));
    m_played.insert(m_played.end(), block, block + samples);
    ++m_playoutBlocks;
}

// Mixes one block and keeps a copy of it. With delayMs 50 the delay is 800 samples, so sample 1000
// hears played sample 200 through the first tap and 199 through the second.
void CVirtualAudioBackend::MakeCapture(std::uint64_t startSample, short* block, int samples)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    const std::int64_t delay = static_cast<std::int64_t>(m_path.delayMs) * 16;
    for (int i = 0; i < samples; ++i) {
        const std::uint64_t n = startSample + static_cast<std::uint64_t>(i);
        // Called with the backend's mutex held, so the function must not call the backend's own
        // methods, which would lock it again.
        double value = m_nearEnd ? m_nearEnd(n) : 0.0;
        if (m_path.gain != 0.0) {
            double echo = 0.0;
            for (std::size_t t = 0; t < m_path.fir.size(); ++t) {
                // Signed, because the position is negative until the delay has passed; such
                // positions add nothing.
                const std::int64_t at = static_cast<std::int64_t>(n) - delay - static_cast<std::int64_t>(t);
                if (at >= 0 && at < static_cast<std::int64_t>(m_playedTimeline.size()))
                    echo += m_path.fir[t] * m_playedTimeline[static_cast<std::size_t>(at)];
            }
            value += m_path.gain * echo;
        }
        if (m_path.noise > 0.0) {
            // Sum of uniform draws: close enough to Gaussian for a noise floor.
            double sum = 0.0;
            for (int j = 0; j < 4; ++j) {
                m_noiseState = m_noiseState * 6364136223846793005ull + 1442695040888963407ull;
                sum += static_cast<double>(m_noiseState >> 11) / 9007199254740992.0 - 0.5;
            }
            // Each draw has variance 1/12 and four have 1/3, so the factor √3 brings the sum to a
            // standard deviation of 1.
            value += m_path.noise * sum * std::sqrt(3.0);
        }
        block[i] = static_cast<short>(std::clamp(std::lround(value), -32768l, 32767l));
    }
    m_captured.insert(m_captured.end(), block, block + samples);
}

void CVirtualAudioBackend::CaptureDelivered()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_captureBlocks;
}

bool CVirtualAudioBackend::Step(CTestClock& clock, int periods, int periodMs)
{
    for (int i = 0; i < periods; ++i) {
        const int streams = OpenCaptureStreams() + OpenPlayoutStreams();
        // Time moves only when there are as many timed waits as open streams, so that no stream is
        // still busy with the last step.
        if (!WaitUntil([&] { return static_cast<int>(clock.TimedWaits()) >= streams; }, 5000))
            return false;
        // Read before the clock moves; a block delivered in between would otherwise be missing
        // from the wait below.
        const std::uint64_t capture = CaptureBlocks();
        const std::uint64_t playout = PlayoutBlocks();
        const std::uint64_t skips = PlayoutSkips();
        const bool held = OpenPlayoutStreams() && PlayoutHeld();
        // A 20 ms step is 640 bytes, so 320-byte blocks need two calls. At least one call is
        // expected, so a step must not be shorter than a block: 1920 bytes need a periodMs of 60.
        const int captureCalls = OpenCaptureStreams() ? std::max(1, periodMs * 32 / m_captureBlockBytes) : 0;
        const int playoutCalls = OpenPlayoutStreams() && !held ? std::max(1, periodMs * 32 / m_playoutBlockBytes) : 0;
        clock.Advance(static_cast<std::uint32_t>(periodMs));
        if (!WaitUntil(
                [&] {
                    return CaptureBlocks() >= capture + static_cast<std::uint64_t>(captureCalls) &&
                           PlayoutBlocks() >= playout + static_cast<std::uint64_t>(playoutCalls) &&
                           (!held || PlayoutSkips() > skips);
                },
                5000))
            return false;
    }
    return true;
}

}  // namespace audiotest
