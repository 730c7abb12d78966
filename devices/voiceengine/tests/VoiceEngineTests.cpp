// The voice layer: packet layout, the player's checks, the switches, voice
// activity detection and the level scale on the virtual sound system; and
// a voice loop through a PulseAudio daemon of the test's own.
#include "../src/VoiceCaptureChannel.h"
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
    for (const Row row : {Row{0, 0}, Row{1, 0}, Row{32767, 9}, Row{at(-4.9), 9}, Row{at(-5.0), 8}, Row{at(-9.9), 8},
                          Row{at(-10.0), 7}, Row{at(-40.0), 1}, Row{at(-44.0), 1}, Row{at(-45.0), 0},
                          Row{at(-60.0), 0}}) {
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
    EXPECT_EQ(log.Count(), before + 20);
    channel->Release();
}

// Disabled with the engine's tone loop: the player drops out on PulseAudio.
TEST(VoicePulse, DISABLED_VoiceLoopOverNullSinks)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"M", "E"});
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    // A 1 kHz tone into M from outside; the voice capture hears M.monitor,
    // its packets go straight into a voice player that plays into E.
    const codectest::Samples tone = codectest::Tone(1000, 16000 * 20, 8000);
    const std::string raw = pulse.Folder() + "/tone.raw";
    {
        std::ofstream out(raw, std::ios::binary);
        out.write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size() * 2));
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

    nettest::CChildProcess recorder;
    const std::string heard = pulse.Folder() + "/heard.raw";
    ASSERT_TRUE(recorder.Start(
        {"parec", "--raw", "--format=s16le", "--rate=16000", "--channels=1", "-d", "E.monitor", "--file-format=raw"},
        heard));
    ASSERT_TRUE(WaitUntil([&] { return codectest::ReadFile(heard).size() >= 16000 * 2 * 2; }, 15000));
    recorder.Stop();
    capture->Release();
    log.loop = nullptr;
    player->Release();
    UnInitAudioIO();
    source.Stop();

    const codectest::Bytes bytes = codectest::ReadFile(heard);
    codectest::Samples samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    const codectest::Samples last(samples.end() - 16000, samples.end());
    int crossings = 0;
    for (std::size_t i = 1; i < last.size(); ++i)
        crossings += (last[i - 1] < 0) != (last[i] < 0);
    EXPECT_NEAR(crossings / 2.0, 1000.0, 15.0);
    EXPECT_NEAR(20 * std::log10(codectest::Rms(last) / codectest::Rms(tone)), 0.0, 2.0);
}
