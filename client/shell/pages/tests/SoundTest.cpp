/*
 * Builds small wave files in memory, writes them to a scratch folder and checks which of them
 * CSoundPlayer accepts and how playing them ends. Playback finishes apart from the call that
 * requests it, so the tests wait for FinishedCount to rise before they read LastOutcome. A made-up
 * device name forces the silent case, while tests on the default device accept a machine with or
 * without sound.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "FakeOwner.h"
#include "base/testing/WaitUntil.h"
#include "sound/SoundPlayer.h"

namespace {

// Low byte first, as RIFF wants it: 8000 is 0x1F40 and is written as 40 1F.
void Put16(std::string& s, unsigned v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, unsigned v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Builds a whole wave file. Wave(1, 1, 8000, 16, 1600) holds 800 samples, a tenth of a second, at
// 16000 bytes per second. dataFirst swaps the two chunks; dataLengthExtra changes only the length
// the data chunk claims, not the bytes that follow.
std::string Wave(unsigned format, unsigned channels, unsigned rate, unsigned bits, unsigned dataBytes,
                 bool dataFirst = false, int dataLengthExtra = 0)
{
    std::string fmt = "fmt ";
    Put32(fmt, 16);
    Put16(fmt, format);
    Put16(fmt, channels);
    Put32(fmt, rate);
    Put32(fmt, rate * channels * bits / 8);
    Put16(fmt, channels * bits / 8);
    Put16(fmt, bits);
    std::string data = "data";
    Put32(data, dataBytes + static_cast<unsigned>(dataLengthExtra));
    data += std::string(dataBytes, '\x10');
    std::string body = "WAVE" + (dataFirst ? data + fmt : fmt + data);
    std::string riff = "RIFF";
    // The RIFF length counts what follows it, "WAVE" included: 4 + 24 + 8 + 1600 = 1636 for 1600
    // data bytes.
    Put32(riff, static_cast<unsigned>(body.size()));
    return riff + body;
}

struct WaveCase {
    const char* name;
    std::string bytes;
    bool ok;
};

class WaveFiles : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveFiles, ReadOnlyIntegerPcm)
{
    ScratchAppFolder folder;
    folder.Write("s.wav", GetParam().bytes);
    CSoundPlayer::tagWave w;
    EXPECT_EQ(CSoundPlayer::ReadWave((folder.Path() / "s.wav").string(), w), GetParam().ok);
}

// The refused rows mostly differ from a good file in one respect. DataLongerThanFile claims 1700
// bytes but holds 1600; NotRiff changes only the leading tag; TooShort ends before any length
// field.
const WaveCase kWaves[] = {
    {"Mono16", Wave(1, 1, 8000, 16, 1600), true},
    {"Stereo8", Wave(1, 2, 22050, 8, 882), true},
    {"FloatIsRefused", Wave(3, 1, 8000, 32, 1600), false},
    {"TwentyFourBits", Wave(1, 1, 8000, 24, 1200), false},
    {"SixChannels", Wave(1, 6, 8000, 16, 1200), false},
    {"DataBeforeFormat", Wave(1, 1, 8000, 16, 1600, true), false},
    {"DataLongerThanFile", Wave(1, 1, 8000, 16, 1600, false, 100), false},
    {"NotRiff", "RIFX" + Wave(1, 1, 8000, 16, 16).substr(4), false},
    {"TooShort", "RIFF", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, WaveFiles, ::testing::ValuesIn(kWaves),
                         [](const ::testing::TestParamInfo<WaveCase>& i) { return std::string(i.param.name); });

TEST(SoundPlayer, NoDeviceIsSilentAndPlayReturnsAtOnce)
{
    ScratchAppFolder folder;
    folder.Write("ding.wav", Wave(1, 1, 8000, 16, 16000));  // one second
    CSoundPlayer player("kv_no_such_device");
    const auto start = std::chrono::steady_clock::now();
    player.Play(folder.Wide() + L"ding.wav");
    // The sound lasts a second, so a Play that waited for its length would miss this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    ASSERT_TRUE(WaitUntil([&] { return player.FinishedCount() == 1; }));
    EXPECT_EQ(player.LastOutcome(), CSoundPlayer::OUTCOME::NO_DEVICE);
}

TEST(SoundPlayer, FileThatIsNoSoundPlaysNothing)
{
    ScratchAppFolder folder;
    folder.Write("bad.wav", "not a sound at all, just text padding it out to size....");
    CSoundPlayer player;
    player.Play(folder.Wide() + L"bad.wav");
    ASSERT_TRUE(WaitUntil([&] { return player.FinishedCount() == 1; }));
    EXPECT_EQ(player.LastOutcome(), CSoundPlayer::OUTCOME::BAD_FILE);
    // A missing file ends like an unreadable one, and the count going from 1 to 2 shows that
    // failed requests are counted too.
    player.Play(folder.Wide() + L"missing.wav");
    ASSERT_TRUE(WaitUntil([&] { return player.FinishedCount() == 2; }));
    EXPECT_EQ(player.LastOutcome(), CSoundPlayer::OUTCOME::BAD_FILE);
}

TEST(SoundPlayer, DefaultDeviceEitherPlaysOrStaysSilent)
{
    ScratchAppFolder folder;
    folder.Write("short.wav", Wave(1, 1, 8000, 16, 800));  // 50 ms
    CSoundPlayer player;
    player.Play(folder.Wide() + L"short.wav");
    ASSERT_TRUE(WaitUntil([&] { return player.FinishedCount() == 1; }));
    const auto outcome = player.LastOutcome();
    // Either outcome is fine, but BAD_FILE would mean that a valid file was refused.
    EXPECT_TRUE(outcome == CSoundPlayer::OUTCOME::PLAYED || outcome == CSoundPlayer::OUTCOME::NO_DEVICE);
}

// A ring loops until it is stopped; one that cannot be played is not
// tried again and again.
TEST(SoundPlayer, LoopedSoundEndsOnStopOnly)
{
    ScratchAppFolder folder;
    folder.Write("ring.wav", Wave(1, 1, 8000, 16, 800));  // 50 ms
    CSoundPlayer player;
    player.PlayLooped(folder.Wide() + L"ring.wav");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Read before Stop, to tell a loop that was still running from one that had ended by itself.
    const unsigned before = player.FinishedCount();
    player.Stop();
    ASSERT_TRUE(WaitUntil([&] { return player.FinishedCount() == 1; }));
    const auto outcome = player.LastOutcome();
    if (outcome == CSoundPlayer::OUTCOME::NO_DEVICE) {
        // Without a device the loop has already given up, so the request was finished before the
        // stop.
        EXPECT_EQ(before, 1u);
    } else {
        // Still ringing after six lengths of the sound: the stop ended it.
        EXPECT_EQ(before, 0u);
        EXPECT_EQ(outcome, CSoundPlayer::OUTCOME::STOPPED);
    }
    CSoundPlayer silent("kv_no_such_device");
    silent.PlayLooped(folder.Wide() + L"ring.wav");
    ASSERT_TRUE(WaitUntil([&] { return silent.FinishedCount() == 1; }));
    // Twice the length of the sound: a loop that kept trying would have raised the count by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(silent.FinishedCount(), 1u);
    silent.Stop();
}

// Destroying the player must cut the sound short: three seconds are allowed for a sound of ten.
TEST(SoundPlayer, EndsWhileASoundIsRequested)
{
    ScratchAppFolder folder;
    folder.Write("long.wav", Wave(1, 1, 8000, 16, 160000));  // ten seconds
    const auto start = std::chrono::steady_clock::now();
    {
        // The inner scope puts the destructor inside the measured time.
        CSoundPlayer player;
        player.Play(folder.Wide() + L"long.wav");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

}  // namespace
