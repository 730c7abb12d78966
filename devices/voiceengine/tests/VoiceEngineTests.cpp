// The voice layer: packet layout, the player's checks, the switches, voice
// activity detection and the level scale on the virtual sound system; and
// a voice loop through a PulseAudio daemon of the test's own.
#include "../src/VoiceCaptureChannel.h"
#include "audiotest/SpeechLike.h"
#include "audiotest/VirtualAudioBackend.h"
#include "base/TestClock.h"
#include "base/testing/WaitUntil.h"
#include "codectest/CodecPeer.h"
#include "codectest/SignalMeasures.h"
#include "interfaces/AudioCtrl.h"
#include "interfaces/VoiceEngine.h"
#include "nettest/ChildProcess.h"
#include "pulsetest/PulseDaemon.h"

#include <gtest/gtest.h>
#include <speex/speex.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

class CVoiceLog : public IVoiceCaptureChannelNotify {
public:
    void OnVoiceCaptureData(const char* data, int length) override
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_packets.emplace_back(data, data + length);
        }
        if (IVoicePlayerChannel* player = loop.load())
            player->PlayPacket(data, length);
    }
    std::vector<Bytes> Packets()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_packets;
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_packets.size();
    }
    std::atomic<IVoicePlayerChannel*> loop{nullptr};

private:
    std::mutex m_mutex;
    std::vector<Bytes> m_packets;
};

double Tone(std::uint64_t n)
{
    return 8000 * std::sin(2 * M_PI * 700 * static_cast<double>(n) / 16000.0);
}

class VoiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitVoiceEngine();
        InitAudioIO(false);
    }
    void TearDown() override
    {
        UnInitAudioIO();
        UnInitVoiceEngine();
        EnableAudioVAD(false);
    }
    CTestClock clock;
    audiotest::CVirtualAudioBackend backend;
};

}  // namespace

TEST(VoiceLevel, ScaleRows)
{
    struct Row {
        int peak;
        int level;
    };
    const auto at = [](double db) { return static_cast<int>(std::floor(32767 * std::pow(10.0, db / 20))); };
    for (const Row row :
         {Row{0, 0}, Row{1, 0}, Row{32767, 9}, Row{at(-4.9), 9}, Row{at(-5.0), 8}, Row{at(-9.9), 8}, Row{at(-10.0), 7},
          Row{at(-40.0), 1}, Row{at(-44.0), 1}, Row{at(-45.0), 0}, Row{at(-60.0), 0}}) {
        SCOPED_TRACE(row.peak);
        EXPECT_EQ(CVoiceCaptureChannel::LevelOfPeak(row.peak), row.level);
    }
}

TEST_F(VoiceTest, PacketLayout)
{
    backend.SetNearEnd(Tone);
    EnableAudioNS(false);
    EnableAudioAEC(false);
    CVoiceLog log;
    IVoiceCaptureChannel* channel = CreateVoiceCaptureChannel(log);
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(backend.Step(clock, 1));
    channel->SetSourceKey(0x12345678);
    ASSERT_TRUE(backend.Step(clock, 2));
    const std::vector<Bytes> packets = log.Packets();
    ASSERT_EQ(packets.size(), 3u);
    struct Row {
        std::uint16_t sequence;
        std::uint32_t timestamp;
        Bytes key;
    };
    const Row rows[] = {{1, 0, {0, 0, 0, 0}}, {2, 320, {0x78, 0x56, 0x34, 0x12}}, {3, 640, {0x78, 0x56, 0x34, 0x12}}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Bytes& p = packets[i];
        ASSERT_GT(p.size(), kVoicePacketOverhead);
        EXPECT_EQ(p[0] << 8 | p[1], rows[i].sequence);
        EXPECT_EQ(p[2], AUDIO_CODEC_SPEEX_WB);
        EXPECT_EQ(static_cast<std::uint32_t>(p[3] << 24 | p[4] << 16 | p[5] << 8 | p[6]), rows[i].timestamp);
        EXPECT_EQ(Bytes(p.end() - 5, p.end() - 1), rows[i].key);
        EXPECT_EQ(p.back(), kVoicePacketTrailer);
    }
    EXPECT_GE(channel->GetInputLevel(), 7);
    EXPECT_EQ(channel->GetInputLevel(), 0);
    clock.Advance(20);
    EXPECT_GT(channel->GetBitrate(), 0.0);
    channel->Release();
    EXPECT_EQ(backend.OpenCaptureStreams(), 0);
}

TEST_F(VoiceTest, PlayerChecksTrailerAndLength)
{
    backend.SetNearEnd(Tone);
    EnableAudioNS(false);
    EnableAudioAEC(false);
    CVoiceLog log;
    IVoiceCaptureChannel* channel = CreateVoiceCaptureChannel(log);
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(backend.Step(clock, 10));
    channel->Release();
    const std::vector<Bytes> packets = log.Packets();
    ASSERT_EQ(packets.size(), 10u);

    IVoicePlayerChannel* player = CreateVoicePlayerChannel();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(backend.OpenPlayoutStreams(), 1);
    // Not voice packets: an audio engine trailer, too short, nothing.
    Bytes audio = packets[0];
    audio.back() = kAudioPacketTrailer;
    player->PlayPacket(reinterpret_cast<const char*>(audio.data()), static_cast<int>(audio.size()));
    const Bytes shortOne(packets[0].end() - 11, packets[0].end());
    player->PlayPacket(reinterpret_cast<const char*>(shortOne.data()), static_cast<int>(shortOne.size()));
    player->PlayPacket(nullptr, 40);
    ASSERT_TRUE(backend.Step(clock, 5));
    std::vector<short> played = backend.Played();
    EXPECT_EQ(codectest::Rms(played), 0.0);
    // Voice packets play.
    for (const Bytes& packet : packets) {
        player->PlayPacket(reinterpret_cast<const char*>(packet.data()), static_cast<int>(packet.size()));
        ASSERT_TRUE(backend.Step(clock, 1));
    }
    played = backend.Played();
    EXPECT_GT(codectest::Rms(played, played.size() - 320 * 5), 2000);
    player->Release();
    EXPECT_EQ(backend.OpenPlayoutStreams(), 0);
}

// The microphone's gain scales what is sent; the player's gain and mute
// scale what is heard. Figures are the RMS of the decoded tone.
TEST_F(VoiceTest, GainsAndMute)
{
    backend.SetNearEnd(Tone);
    EnableAudioNS(false);
    EnableAudioAEC(false);
    EnableAudioAGC(false);
    auto capture = [this](float gain) {
        CVoiceLog log;
        IVoiceCaptureChannel* channel = CreateVoiceCaptureChannel(log);
        EXPECT_NE(channel, nullptr);
        if (!channel)
            return std::vector<Bytes>{};
        EXPECT_EQ(channel->GetInputGain(), 1.0f);
        channel->SetInputGain(gain);
        EXPECT_EQ(channel->GetInputGain(), std::clamp(gain, 0.0f, 1.0f));
        EXPECT_TRUE(backend.Step(clock, 12));
        channel->Release();
        return log.Packets();
    };
    auto heard = [this](const std::vector<Bytes>& packets, float gain, bool mute) {
        IVoicePlayerChannel* player = CreateVoicePlayerChannel();
        EXPECT_NE(player, nullptr);
        if (!player)
            return 0.0;
        EXPECT_EQ(player->GetGain(), 1.0f);
        EXPECT_FALSE(player->IsMute());
        player->SetGain(gain);
        player->SetMute(mute);
        for (const Bytes& packet : packets) {
            player->PlayPacket(reinterpret_cast<const char*>(packet.data()), static_cast<int>(packet.size()));
            EXPECT_TRUE(backend.Step(clock, 1));
        }
        EXPECT_EQ(player->IsMute(), mute);
        player->Release();
        const std::vector<short> played = backend.Played();
        return codectest::Rms(played, played.size() - 320 * 5);
    };
    const std::vector<Bytes> full = capture(1.0f);
    const double reference = heard(full, 1.0f, false);
    ASSERT_GT(reference, 2000);
    struct Row {
        const char* note;
        float captureGain;
        float playGain;
        bool mute;
        // Of the reference; Speex keeps a quiet tone louder than the factor
        // says (its coding noise grows as the level falls): a quarter comes
        // out near 0.47 of full in the last five blocks played.
        double low, high;
    } rows[] = {
        {"player at half", 1.0f, 0.5f, false, 0.4, 0.6},
        {"player muted", 1.0f, 1.0f, true, 0.0, 0.01},
        {"microphone at a quarter", 0.25f, 1.0f, false, 0.2, 0.5},
        {"microphone at 0", 0.0f, 1.0f, false, 0.0, 0.02},
        {"microphone above full is full", 3.0f, 1.0f, false, 0.9, 1.1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        const double rms = heard(capture(row.captureGain), row.playGain, row.mute);
        EXPECT_GE(rms, row.low * reference);
        EXPECT_LE(rms, row.high * reference);
    }
}

TEST_F(VoiceTest, SwitchesReachTheEngine)
{
    struct Row {
        void (*set)(bool);
        bool (*voice)();
        bool (*engine)();
    };
    const Row rows[] = {{EnableAudioNS, IsEnableAudioNS, IsEnableAns},
                        {EnableAudioAGC, IsEnableAudioAGC, IsEnableAGC},
                        {EnableAudioAEC, IsEnableAudioAEC, IsEnableAec}};
    for (const Row& row : rows) {
        for (bool on : {true, false, true}) {
            row.set(on);
            EXPECT_EQ(row.voice(), on);
            EXPECT_EQ(row.engine(), on);
        }
    }
    EXPECT_FALSE(IsEnableAudioVAD());
    EnableAudioVAD(true);
    EXPECT_TRUE(IsEnableAudioVAD());
    // Without an audio engine: no channels, and the engine's switches read
    // false.
    UnInitAudioIO();
    CVoiceLog log;
    EXPECT_EQ(CreateVoiceCaptureChannel(log), nullptr);
    EXPECT_EQ(CreateVoicePlayerChannel(), nullptr);
    EXPECT_FALSE(IsEnableAudioNS());
}

TEST_F(VoiceTest, SilenceSendsNothingWithVoiceActivityDetection)
{
    EnableAudioVAD(true);
    CVoiceLog log;
    IVoiceCaptureChannel* channel = CreateVoiceCaptureChannel(log);
    ASSERT_NE(channel, nullptr);
    ASSERT_TRUE(backend.Step(clock, 50));
    EXPECT_EQ(log.Count(), 0u);
    // Voice goes out.
    backend.SetNearEnd(Tone);
    ASSERT_TRUE(backend.Step(clock, 50));
    EXPECT_GE(log.Count(), 25u);
    // Switched off, silence is sent too.
    backend.SetNearEnd(nullptr);
    EnableAudioVAD(false);
    const std::size_t before = log.Count();
    ASSERT_TRUE(backend.Step(clock, 20));
    // A frame a period; a block the capture thread had not yet handed on
    // when the switch was made may add one.
    EXPECT_GE(log.Count(), before + 20);
    EXPECT_LE(log.Count(), before + 21);
    channel->Release();
}

namespace {

// Voice packets as the player should play them: their payloads through
// libspeex itself.
codectest::Samples DecodeVoice(const std::vector<Bytes>& packets)
{
    void* state = speex_decoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
    int on = 1;
    speex_decoder_ctl(state, SPEEX_SET_ENH, &on);
    SpeexBits bits;
    speex_bits_init(&bits);
    codectest::Samples out;
    std::vector<short> frame(320);
    for (const Bytes& packet : packets) {
        speex_bits_read_from(&bits, reinterpret_cast<const char*>(packet.data() + kAudioPacketHeadSize),
                             static_cast<int>(packet.size() - kVoicePacketOverhead));
        speex_decode_int(state, &bits, frame.data());
        out.insert(out.end(), frame.begin(), frame.end());
    }
    speex_bits_destroy(&bits);
    speex_decoder_destroy(state);
    return out;
}

// Where reference lies in signal (lags 0 to maxLag): first at a quarter of
// the rate, then at the full rate around that.
codectest::Alignment AlignQuickly(const codectest::Samples& reference, const codectest::Samples& signal, int maxLag)
{
    codectest::Samples reference4;
    codectest::Samples signal4;
    for (std::size_t i = 0; i < reference.size(); i += 4)
        reference4.push_back(reference[i]);
    for (std::size_t i = 0; i < signal.size(); i += 4)
        signal4.push_back(signal[i]);
    const codectest::Alignment coarse = codectest::Align(reference4, signal4, maxLag / 4);
    const int from = std::max(0, coarse.lag * 4 - 8);
    const codectest::Samples near(signal.begin() + from, signal.end());
    codectest::Alignment fine = codectest::Align(reference, near, 16);
    fine.lag += from;
    return fine;
}

// Blocks of 200 ms of heard that are sent's sound, each at its best lag
// near the whole's (the jitter buffer may have moved by a frame); blocks
// quiet in both count as matching.
int MatchingBlocks(const codectest::Samples& heard, const codectest::Samples& sent, int lag)
{
    constexpr std::size_t kBlock = 3200;
    constexpr std::size_t kSlack = 640;
    int matching = 0;
    for (std::size_t at = 0; at + kBlock <= heard.size(); at += kBlock) {
        const codectest::Samples block(heard.begin() + static_cast<std::ptrdiff_t>(at),
                                       heard.begin() + static_cast<std::ptrdiff_t>(at + kBlock));
        const std::size_t centre = at + static_cast<std::size_t>(lag);
        const std::size_t from = std::min(sent.size(), centre > kSlack ? centre - kSlack : 0);
        const std::size_t to = std::min(sent.size(), centre + kBlock + kSlack);
        const codectest::Samples near(sent.begin() + static_cast<std::ptrdiff_t>(from),
                                      sent.begin() + static_cast<std::ptrdiff_t>(to));
        if (codectest::Rms(block) < 50 && codectest::Rms(near) < 50)
            ++matching;
        else if (codectest::Align(block, near, static_cast<int>(2 * kSlack)).correlation > 0.9)
            ++matching;
    }
    return matching;
}

}  // namespace

TEST(VoicePulse, VoiceLoopOverNullSinks)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"M", "E"});
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    // Speech-like sound into M from outside (at its variable bit rate Speex
    // would send a steady tone as comfort noise); the voice capture hears
    // M.monitor, its packets go straight into a voice player that plays
    // into E.
    const std::vector<short> voice = audiotest::SpeechLike(16000 * 20);
    const std::string raw = pulse.Folder() + "/voice.raw";
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(voice.data()), static_cast<std::streamsize>(voice.size() * 2));
    }
    nettest::CChildProcess source;
    ASSERT_TRUE(source.Start({"pacat", "--raw", "--format=s16le", "--rate=16000", "--channels=1", "-d", "M", raw},
                             pulse.Folder() + "/pacat.log"));
    pulse.UseSink("E");
    pulse.UseSource("M.monitor");
    InitVoiceEngine();
    InitAudioIO(false);
    EnableAudioNS(false);
    EnableAudioAEC(false);
    CVoiceLog log;
    IVoicePlayerChannel* player = CreateVoicePlayerChannel();
    ASSERT_NE(player, nullptr);
    log.loop = player;
    IVoiceCaptureChannel* capture = CreateVoiceCaptureChannel(log);
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return log.Count() >= 50; }, 10000));

    // The recorder asks for a short latency: a null sink renders in blocks
    // as long as the shortest latency its streams ask for (two seconds when
    // none asks), and after an underrun the sound server's ALSA plugin
    // makes the player a new stream; with the recorder alone on E meanwhile
    // at its default latency, the new stream would get nothing taken for up
    // to two seconds.
    nettest::CChildProcess recorder;
    const std::string heard = pulse.Folder() + "/heard.raw";
    ASSERT_TRUE(recorder.Start({"parec", "--raw", "--format=s16le", "--rate=16000", "--channels=1", "-d", "E.monitor",
                                "--latency-msec=20", "--file-format=raw"},
                               heard));
    ASSERT_TRUE(WaitUntil([&] { return codectest::FileBytes(heard) >= 16000 * 2 * 5; }, 15000));
    recorder.Stop();
    const std::size_t sentWhileRecording = log.Count();
    capture->Release();
    log.loop = nullptr;
    player->Release();
    UnInitAudioIO();
    source.Stop();

    const codectest::Bytes bytes = codectest::ReadFile(heard);
    codectest::Samples samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    const codectest::Samples last(samples.end() - 16000 * 4, samples.end());
    // The last four seconds E played are the packets' sound as libspeex
    // decodes them, from within a second before the recording stopped: the
    // same waveform at the same level. A packet the capture thread hands
    // over late (a loaded machine) is concealed, and the jitter buffer then
    // waits a frame longer; those few blocks may differ, no more.
    std::vector<Bytes> packets = log.Packets();
    packets.resize(sentWhileRecording);
    const codectest::Samples sent = DecodeVoice(packets);
    ASSERT_GE(sent.size(), 16000u * 5);
    const codectest::Samples tail(sent.end() - 16000 * 5, sent.end());
    const codectest::Alignment match = AlignQuickly(last, tail, 16000);
    ASSERT_GT(match.correlation, 0.5) << "at lag " << match.lag;
    EXPECT_GE(MatchingBlocks(last, tail, match.lag), 16) << "of 20";
    const codectest::Samples lined(tail.begin() + match.lag, tail.begin() + match.lag + 16000 * 4);
    EXPECT_NEAR(20 * std::log10(codectest::Rms(last) / codectest::Rms(lined)), 0.0, 1.0);
    // And the packets carry what M played, at its level (over five of its
    // phrases).
    const codectest::Samples played(voice.begin(), voice.begin() + 16000 * 11);
    EXPECT_NEAR(20 * std::log10(codectest::Rms(tail) / codectest::Rms(played)), 0.0, 3.0);
}
