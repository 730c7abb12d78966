// The voice-mail recorder on real devices: the audio engine on PortAudio,
// through ALSA's pulse plugin, to a PulseAudio daemon of the test's own. A
// tone played into the null sink "mic" is what the microphone hears (its
// monitor is the capture source); the recorder's monitoring plays into the
// sink "spk", whose monitor the test records.
#include <gtest/gtest.h>

#include <speex/speex.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "AVMediaFactory.h"
#include "RecordReadBack.h"
#include "TempFolder.h"
#include "VoiceMailRecorder.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "base/testing/WaitUntil.h"
#include "codectest/SignalMeasures.h"
#include "interfaces/AudioCtrl.h"
#include "interfaces/IKVCRead.h"
#include "nettest/ChildProcess.h"
#include "pulsetest/PulseDaemon.h"

namespace {

constexpr int kRate = 16000;

class CCountingRecorder : public CVoiceMailRecorder {
public:
    using CVoiceMailRecorder::CVoiceMailRecorder;
    void OnAudioCapData(const char* packet, int length) override
    {
        ++packets;
        CVoiceMailRecorder::OnAudioCapData(packet, length);
    }
    std::atomic<int> packets{0};
};

struct tagStreams {
    bool opened = false;
    int video = 0;
    std::vector<std::vector<std::uint8_t>> audio;
};

tagStreams ReadStreams(const std::string& path)
{
    tagStreams out;
    out.opened = ForEachRecord(path, [&](int kind, const std::uint8_t* data, int n) {
        if (kind == 0)
            ++out.video;
        if (kind == 1)
            out.audio.emplace_back(data, data + n);
    });
    return out;
}

// The Speex wide-band frames of the engine's packets (a 7-byte head, the
// frames, the closing 0xF0).
codectest::Samples DecodeSpeexWb(const std::vector<std::vector<std::uint8_t>>& packets)
{
    codectest::Samples out;
    void* decoder = speex_decoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
    SpeexBits bits;
    speex_bits_init(&bits);
    std::vector<spx_int16_t> frame(320);
    for (const auto& packet : packets) {
        if (packet.size() <= 8)
            continue;
        speex_bits_read_from(&bits, reinterpret_cast<const char*>(packet.data() + 7),
                             static_cast<int>(packet.size() - 8));
        for (int k = 0; k < 8 && speex_bits_remaining(&bits) > 8; ++k) {
            if (speex_decode_int(decoder, &bits, frame.data()) != 0)
                break;
            out.insert(out.end(), frame.begin(), frame.end());
        }
    }
    speex_bits_destroy(&bits);
    speex_decoder_destroy(decoder);
    return out;
}

// Blocks of 100 ms that are loud and mostly of that frequency.
int ToneBlocks(const codectest::Samples& s, double hz)
{
    int blocks = 0;
    for (std::size_t at = 0; at + kRate / 10 <= s.size(); at += kRate / 10)
        if (codectest::Rms(s, at, at + kRate / 10) > 300 && codectest::ToneShare(s, at, kRate / 10, hz) > 0.5)
            ++blocks;
    return blocks;
}

}  // namespace

TEST(VoiceMailPulse, ToneRecordedForThreeSecondsAndHeardWhileMonitoring)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"spk", "mic"});
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    pulse.UseSink("spk");
    pulse.UseSource("mic.monitor");
    InitAudioIO(false);
    // The suppressor learns a steady tone as noise, the canceller would take
    // the monitoring for an echo.
    EnableAns(false);
    EnableAec(false);

    CTempFolder dir;
    // Pulsed four times a second: the encoder's variable bit rate with
    // silence detection sends a steady tone as comfort noise after half a
    // second.
    codectest::Samples tone = codectest::Tone(1000, kRate * 20);
    for (std::size_t n = 0; n < tone.size(); ++n)
        tone[n] = static_cast<std::int16_t>(
            tone[n] * std::pow(std::sin(std::numbers::pi * 4 * static_cast<double>(n) / kRate), 2));
    ASSERT_TRUE(codectest::WriteRawSamples(dir / "tone.raw", tone));
    nettest::CChildProcess player, listener;
    ASSERT_TRUE(
        listener.Start({"parec", "--raw", "--device=spk.monitor", "--format=s16le", "--rate=" + std::to_string(kRate),
                        "--channels=1", "--latency-msec=20", dir / "heard.raw"},
                       dir / "parec.log"));
    ASSERT_TRUE(player.Start({"pacat", "--playback", "--raw", "--device=mic", "--format=s16le",
                              "--rate=" + std::to_string(kRate), "--channels=1", dir / "tone.raw"},
                             dir / "pacat.log"));

    CHeadlessLoop loop;
    int full = 0;
    const std::wstring path = UTF82WCS(dir / "mail.kva");
    {
        CCountingRecorder recorder(AVMediaFactory(), loop, [&full] { ++full; });
        ASSERT_TRUE(recorder.Start(path));
        recorder.SetMonitoring(true);
        // 3 s of 20 ms packets.
        EXPECT_TRUE(WaitUntil([&] { return recorder.packets >= 150; }, 10000)) << recorder.packets;
        const bool heard =
            WaitUntil(codectest::WhenGrown(dir / "heard.raw",
                                           [](const codectest::Samples& s) { return ToneBlocks(s, 1000) >= 3; }),
                      5000);
        recorder.Stop();
        EXPECT_TRUE(heard) << "the speaker's monitor did not hear the tone";
    }
    player.Stop();
    listener.Stop();

    const tagStreams streams = ReadStreams(WCS2FSPath(path));
    ASSERT_TRUE(streams.opened);
    EXPECT_EQ(streams.video, 0);
    ASSERT_GE(streams.audio.size(), 150u);
    const codectest::Samples decoded = DecodeSpeexWb(streams.audio);
    ASSERT_GE(decoded.size(), static_cast<std::size_t>(kRate * 3 - 320));
    // The tone starts a little after the recording; most of the last two
    // seconds hold it.
    const codectest::Samples last(decoded.end() - kRate * 2, decoded.end());
    EXPECT_GE(ToneBlocks(last, 1000), 12) << "of 20 blocks; level " << codectest::Rms(last);
    EXPECT_LT(ToneBlocks(last, 600), 2);
    EXPECT_EQ(full, 0);
    UnInitAudioIO();
}

TEST(VoiceMailPulse, FileFullFromTheWriterThreadLeavesAReadableFile)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"mic"});
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    pulse.UseSink("mic");
    pulse.UseSource("mic.monitor");
    InitAudioIO(false);
    CTempFolder dir;
    CHeadlessLoop loop;
    int full = 0;
    const std::wstring path = UTF82WCS(dir / "full.kva");
    CCountingRecorder recorder(AVMediaFactory(), loop, [&full] { ++full; });
    ASSERT_TRUE(recorder.Start(path));
    EXPECT_TRUE(WaitUntil([&] { return recorder.packets >= 10; }, 10000));
    std::thread writer([&recorder] { recorder.OnRecordFileFull(); });
    writer.join();
    EXPECT_TRUE(WaitUntil(
        loop, [&] { return full == 1; }, 5000));
    EXPECT_FALSE(recorder.IsCapturing());
    const int written = recorder.packets;
    const tagStreams streams = ReadStreams(WCS2FSPath(path));
    ASSERT_TRUE(streams.opened);
    EXPECT_GE(static_cast<int>(streams.audio.size()), 10);
    EXPECT_LE(static_cast<int>(streams.audio.size()), written);
    UnInitAudioIO();
}
