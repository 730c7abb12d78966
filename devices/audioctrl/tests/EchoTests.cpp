// Echo cancellation, noise suppression and gain control: the reference
// timing rows on the processor itself, and the echo removed from the
// microphone of the engine on the virtual sound system, whose microphone
// hears the speakers through a delayed short FIR.
#include "EngineFixture.h"

#include "CaptureBlockSink.h"
#include "EchoProcessor.h"
#include "audiotest/SpeechLike.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

using namespace enginetest;

namespace {

// Keeps every processed block the capture manager hands out.
class CTap : public ICaptureBlockSink {
public:
    bool IsCaptureWanted() override { return true; }
    void OnCaptureBlock(const short* pcm, int bytes) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_out.insert(m_out.end(), pcm, pcm + bytes / 2);
    }
    std::vector<short> Out()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_out;
    }

private:
    std::mutex m_mutex;
    std::vector<short> m_out;
};

double Energy(const std::vector<short>& s, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return sum;
}

}  // namespace

class EchoEngineTest : public EngineTest {
protected:
    // Plays seconds of the far end through a player channel while the
    // microphone hears its echo; returns the ERLE in dB over the last 5 s:
    // the microphone's energy over the processed output's. The canceller's
    // 1.28 s tail takes some 15 s of speech to converge.
    double RunErle(int delayMs, int seconds, std::vector<short>* raw = nullptr, std::vector<short>* processed = nullptr)
    {
        audiotest::EchoPath path;
        path.delayMs = delayMs;
        path.fir = {0.55, 0.3, -0.12, 0.06, -0.02};
        path.gain = 0.7;
        path.noise = 2.0;
        backend.SetEchoPath(path);
        CQuietPlayer quiet;
        IAudioPlayerChannel* player = CreateAudioPlayerChannel(quiet);
        CAudioPacketStream stream;
        const std::vector<Bytes> far = Encode(
            AUDIO_CODEC_SPEEX_WB, audiotest::SpeechLike(16000 * static_cast<std::size_t>(seconds) + 320 * 4), stream);
        CTap tap;
        Engine().Capture().AddSink(&tap, 0);
        for (std::size_t i = 0; i < static_cast<std::size_t>(seconds) * 50; ++i) {
            Play(player, far[i]);
            if (!backend.Step(clock, 1))
                ADD_FAILURE() << "streams stalled at " << i;
        }
        Engine().Capture().RemoveSink(&tap);
        player->Release();
        const std::vector<short> mic = backend.Captured();
        const std::vector<short> out = tap.Out();
        EXPECT_EQ(mic.size(), out.size());
        if (raw)
            *raw = mic;
        if (processed)
            *processed = out;
        const std::size_t from = out.size() > 16000 * 5 ? out.size() - 16000 * 5 : 0;
        return 10 * std::log10(Energy(mic, from, mic.size()) / std::max(1.0, Energy(out, from, out.size())));
    }
};

class EchoDelayTest : public EchoEngineTest, public ::testing::WithParamInterface<int> {};

TEST_P(EchoDelayTest, CancelsTheEcho)
{
    const double erle = RunErle(GetParam(), 25);
    RecordProperty("erle_db", std::to_string(erle));
    EXPECT_GE(erle, 20.0);
    // Every block but the first few has its reference.
    EXPECT_GE(Engine().CancelledFrames(), Engine().CapturedFrames() - 3);
}

INSTANTIATE_TEST_SUITE_P(Delays, EchoDelayTest, ::testing::Values(100, 250, 500));

TEST_F(EchoEngineTest, CancellationOffLeavesTheEcho)
{
    EnableAec(false);
    const double erle = RunErle(250, 10);
    EXPECT_LT(std::fabs(erle), 3.0);
    EXPECT_EQ(Engine().CancelledFrames(), 0u);
}

TEST_F(EchoEngineTest, AllSwitchesOffPassSamplesUnchanged)
{
    EnableAec(false);
    EnableAns(false);
    EnableAGC(false);
    std::vector<short> raw;
    std::vector<short> processed;
    RunErle(100, 2, &raw, &processed);
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(raw, processed);
}

class EchoProcessorTest : public ::testing::Test {
protected:
    CTestClock clock;
    CEchoProcessor processor{16000, 20, 640};
    std::vector<short> frame = Sine(300, 320, 3000);

    void Play() { processor.AddReference(frame.data(), 640); }
    void Capture()
    {
        std::vector<short> block = frame;
        processor.ProcessCapture(block.data(), 640);
    }
};

TEST_F(EchoProcessorTest, ReferenceRows)
{
    // Before the first played frame nothing is cancelled.
    Capture();
    EXPECT_EQ(processor.CancelledFrames(), 0u);
    // A reference played this millisecond is not due (under 20 ms since the
    // last used one, the creation); 20 ms later it is used.
    Play();
    Capture();
    EXPECT_EQ(processor.CancelledFrames(), 0u);
    EXPECT_EQ(processor.ReferenceFrames(), 1);
    clock.Advance(20);
    Capture();
    EXPECT_EQ(processor.CancelledFrames(), 1u);
    EXPECT_EQ(processor.ReferenceFrames(), 0);
    // 20 ms after the used one: due at once; then one played at the same
    // millisecond as the last used one waits.
    Play();
    Capture();
    EXPECT_EQ(processor.CancelledFrames(), 2u);
    Play();
    Capture();
    EXPECT_EQ(processor.CancelledFrames(), 2u);
    EXPECT_EQ(processor.ReferenceFrames(), 1);
}

TEST_F(EchoProcessorTest, FullRingAndStaleReferences)
{
    // 21 frames fill the ring; the 22nd is dropped.
    for (int i = 0; i < 22; ++i) {
        Play();
        clock.Advance(20);
    }
    EXPECT_EQ(processor.ReferenceFrames(), 21);
    // Capture starting late reads and drops the stale ones (older than
    // 80 ms) and cancels against the first that is not.
    Capture();
    EXPECT_EQ(processor.CancelledFrames(), 1u);
    EXPECT_LE(processor.ReferenceFrames(), 3);
    EXPECT_GE(processor.ReferenceFrames(), 1);
}

TEST_F(EchoProcessorTest, ReferenceOfTheCapturesOwnMillisecondWaitsWithItsFrame)
{
    clock.Advance(100);
    Play();
    Capture();
    EXPECT_EQ(processor.CancelledFrames(), 0u);
    EXPECT_EQ(processor.ReferenceFrames(), 1);
    clock.Advance(20);
    Capture();
    EXPECT_EQ(processor.CancelledFrames(), 1u);
    EXPECT_EQ(processor.ReferenceFrames(), 0);
}

TEST_F(EchoProcessorTest, SwitchesReachTheCaptureThread)
{
    // Cancellation off: played frames are not kept.
    processor.SetEchoCancel(false);
    Play();
    EXPECT_EQ(processor.ReferenceFrames(), 0);
    // Everything off: samples pass unchanged.
    processor.SetDenoise(false);
    std::vector<short> block = Sine(300, 320, 500);
    const std::vector<short> original = block;
    processor.ProcessCapture(block.data(), 640);
    EXPECT_EQ(block, original);
    // Gain control on: a quiet voice is raised toward its target level,
    // once the capture side has applied the request.
    processor.SetGainControl(true);
    EXPECT_TRUE(processor.IsGainControl());
    double last = 0;
    for (int i = 0; i < 150; ++i) {
        std::vector<short> quiet = Sine(300, 320, 500, static_cast<std::size_t>(i) * 320);
        processor.ProcessCapture(quiet.data(), 640);
        last = Rms(quiet);
    }
    EXPECT_GT(last, 2 * Rms(original));
    processor.SetGainControl(false);
    EXPECT_FALSE(processor.IsGainControl());
    std::vector<short> again = original;
    processor.ProcessCapture(again.data(), 640);
    EXPECT_EQ(again, original);
}
