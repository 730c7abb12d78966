// The system mixer on a real device: ALSA's "default" control device, which
// Debian's pulse plugin points at a PulseAudio daemon of the test's own
// (null sink "A" the default sink, sink "B"'s monitor the default source).
#include "base/testing/WaitUntil.h"
#include "interfaces/AudioCtrl.h"
#include "pulsetest/PulseDaemon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace {

// The server tells the mixer of a change made elsewhere by an event that
// arrives after pactl has returned: such values are waited for.
bool Reads(const std::function<float()>& read, float want)
{
    return WaitUntil([&] { return std::fabs(read() - want) < 0.01f; });
}

// The first "NN%" of pactl's volume line.
int Percent(const codectest::RunResult& result)
{
    std::smatch match;
    if (result.exitCode != 0 || !std::regex_search(result.out, match, std::regex("([0-9]+)%")))
        return -1;
    return std::stoi(match[1]);
}

class MixerPulse : public testing::Test {
protected:
    void SetUp() override
    {
        KV_REQUIRE_PULSEAUDIO();
        pulse = std::make_unique<pulsetest::CPulseDaemon>(std::vector<std::string>{"A", "B"});
        ASSERT_TRUE(pulse->Running()) << pulse->Error();
        ASSERT_EQ(pulse->Pactl({"set-default-source", "B.monitor"}).exitCode, 0);
        mixer = CreateAudioMixer();
        ASSERT_NE(mixer, nullptr) << "the pulse plugin's mixer did not open";
    }
    void TearDown() override
    {
        if (mixer)
            mixer->Release();
    }
    int SinkPercent() const { return Percent(pulse->Pactl({"get-sink-volume", "A"})); }
    int SourcePercent() const { return Percent(pulse->Pactl({"get-source-volume", "B.monitor"})); }

    std::unique_ptr<pulsetest::CPulseDaemon> pulse;
    IAudioMixer* mixer = nullptr;
};

}  // namespace

TEST_F(MixerPulse, SpeakerVolumeReachesTheDefaultSink)
{
    mixer->SetSpeakerVolume(0.5f);
    EXPECT_TRUE(WaitUntil([&] { return std::abs(SinkPercent() - 50) <= 1; })) << SinkPercent();
    EXPECT_NEAR(mixer->GetSpeakerVolume(), 0.5f, 0.01f);

    ASSERT_EQ(pulse->Pactl({"set-sink-volume", "A", "30%"}).exitCode, 0);
    EXPECT_TRUE(Reads([&] { return mixer->GetSpeakerVolume(); }, 0.3f)) << mixer->GetSpeakerVolume();
    // The other sink is not the speakers.
    EXPECT_EQ(Percent(pulse->Pactl({"get-sink-volume", "B"})), 100);
}

TEST_F(MixerPulse, MuteShowsOnBothSides)
{
    EXPECT_FALSE(mixer->IsSpeakerMute());
    mixer->SetSpeakerMute(true);
    EXPECT_TRUE(WaitUntil([&] { return pulse->Pactl({"get-sink-mute", "A"}).out.find("yes") != std::string::npos; }));
    EXPECT_TRUE(mixer->IsSpeakerMute());
    ASSERT_EQ(pulse->Pactl({"set-sink-mute", "A", "0"}).exitCode, 0);
    EXPECT_TRUE(WaitUntil([&] { return !mixer->IsSpeakerMute(); }));
}

TEST_F(MixerPulse, MicrophoneVolumeIsTheDefaultSource)
{
    ASSERT_EQ(pulse->Pactl({"set-source-volume", "B.monitor", "40%"}).exitCode, 0);
    EXPECT_TRUE(Reads([&] { return mixer->GetMicrophoneVolume(); }, 0.4f)) << mixer->GetMicrophoneVolume();
    mixer->SetMicrophoneVolume(1.0f);
    EXPECT_TRUE(WaitUntil([&] { return SourcePercent() == 100; })) << SourcePercent();
    EXPECT_NEAR(mixer->GetMicrophoneVolume(), 1.0f, 0.01f);
    // The speakers' monitor is no microphone.
    EXPECT_EQ(Percent(pulse->Pactl({"get-source-volume", "A.monitor"})), 100);
}

TEST(MixerNoDevice, NoServerAndNoCardGivesNull)
{
    if (std::filesystem::exists("/dev/snd"))
        GTEST_SKIP() << "this machine has a sound card: the mixer opens it";
    // A server address that answers nobody, so that a desktop's server is
    // not reached either.
    ::setenv("PULSE_SERVER", "unix:/nonexistent/kv-mixer-test", 1);
    ::setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
    EXPECT_EQ(CreateAudioMixer(), nullptr);
}
