// The notification player against a real sound server: a PulseAudio daemon
// of the test's own with a null sink, whose monitor records what was played.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FakeOwner.h"
#include "base/testing/WaitUntil.h"
#include "codectest/SignalMeasures.h"
#include "pulsetest/PulseDaemon.h"
#include "sound/SoundPlayer.h"

namespace {

constexpr int kRate = 16000;

void PutLe(std::string& s, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A mono 16-bit RIFF "WAVE" file holding these samples.
std::string WaveOf(const codectest::Samples& samples)
{
    std::string data;
    for (std::int16_t v : samples)
        PutLe(data, static_cast<std::uint16_t>(v), 2);
    std::string wave = "RIFF";
    PutLe(wave, static_cast<std::uint32_t>(36 + data.size()), 4);
    wave += "WAVEfmt ";
    PutLe(wave, 16, 4);
    PutLe(wave, 1, 2);  // integer PCM
    PutLe(wave, 1, 2);  // mono
    PutLe(wave, kRate, 4);
    PutLe(wave, kRate * 2, 4);
    PutLe(wave, 2, 2);
    PutLe(wave, 16, 2);
    wave += "data";
    PutLe(wave, static_cast<std::uint32_t>(data.size()), 4);
    return wave + data;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::uintmax_t SizeOf(const std::string& path)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

}  // namespace

// A one-second 1 kHz tone played on the default device comes out of the
// sound server whole: at its frequency, at its level, for its length.
TEST(SoundPlayerPulse, ToneReachesTheSoundServerWhole)
{
    KV_REQUIRE_PULSEAUDIO();
    pulsetest::CPulseDaemon pulse({"A"}, kRate, 1);
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    pulse.UseSink("A");

    ScratchAppFolder folder;
    const codectest::Samples tone = codectest::Tone(1000, kRate, 10000);
    folder.Write("ding.wav", WaveOf(tone));
    const std::string heardPath = (folder.Path() / "heard.raw").string();

    nettest::CChildProcess recorder;
    ASSERT_TRUE(recorder.Start({"parec", "--raw", "--device=A.monitor", "--format=s16le",
                                "--rate=" + std::to_string(kRate), "--channels=1", "--latency-msec=20", heardPath},
                               (folder.Path() / "parec.log").string()));
    // Recording, not only connected: the monitor's silence reaches the file.
    ASSERT_TRUE(WaitUntil([&] { return SizeOf(heardPath) >= kRate / 5; }, 10000));

    CSoundPlayer player;
    player.Play(folder.Wide() + L"ding.wav");
    ASSERT_TRUE(WaitUntil([&] { return player.FinishedCount() == 1; }, 10000));
    EXPECT_EQ(player.LastOutcome(), CSoundPlayer::OUTCOME::PLAYED);
    // A tenth of a second of silence after the tone has been recorded too.
    const std::uintmax_t played = SizeOf(heardPath);
    const bool tail = WaitUntil([&] { return SizeOf(heardPath) >= played + kRate / 5; }, 20000);
    recorder.Stop();
    ASSERT_TRUE(tail) << "the recording stood at " << played
                      << " bytes; parec said: " << ReadText((folder.Path() / "parec.log").string())
                      << "the daemon said: " << pulse.Log();

    const codectest::Samples heard = codectest::ReadRawSamples(heardPath);
    std::size_t first = heard.size(), last = 0;
    for (std::size_t i = 0; i < heard.size(); ++i)
        if (std::abs(heard[i]) > 1000) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, last) << "nothing was heard in " << heard.size() << " samples";
    // The whole second, never more; the pulse plug-in's drain may return
    // while the null sink still renders its last block, so up to 30 ms of
    // the tail can be missing from its monitor.
    EXPECT_LE(last - first, static_cast<std::size_t>(kRate));
    EXPECT_GE(last - first, static_cast<std::size_t>(kRate * 97 / 100));

    const codectest::Samples middle(heard.begin() + static_cast<std::ptrdiff_t>(first + 1600),
                                    heard.begin() + static_cast<std::ptrdiff_t>(last - 1600));
    int crossings = 0;
    for (std::size_t i = 1; i < middle.size(); ++i)
        if ((middle[i - 1] < 0) != (middle[i] < 0))
            ++crossings;
    EXPECT_NEAR(crossings / 2.0 / (static_cast<double>(middle.size()) / kRate), 1000.0, 5.0);
    const double db = 20 * std::log10(codectest::Rms(middle) / codectest::Rms(tone));
    EXPECT_NEAR(db, 0.0, 0.5);
    // No drop-out inside the tone: every 10 ms holds its share of the level.
    for (std::size_t at = 0; at + 160 <= middle.size(); at += 160)
        ASSERT_GT(codectest::Rms(middle, at, at + 160), 0.9 * codectest::Rms(tone)) << "at sample " << at;
}
