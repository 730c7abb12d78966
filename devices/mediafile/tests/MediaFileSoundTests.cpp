// What is heard: a file's 1 kHz tone played on a PulseAudio daemon of the
// test's own and recorded from its null sink's monitor, at each volume,
// balance, mute and pause.
#include <algorithm>
#include <cmath>
#include <vector>

#include "MediaFixture.h"
#include "base/testing/WaitUntil.h"
#include "codectest/SignalMeasures.h"

using namespace mftest;

namespace {

constexpr int kRate = 16000;
// Stereo 16-bit frames.
constexpr std::size_t kFrameBytes = 4;

struct Channels {
    codectest::Samples left;
    codectest::Samples right;
};

double Db(double ratio)
{
    return 20 * std::log10(std::max(ratio, 1e-9));
}

class MediaFileSound : public MediaSoundTest {
protected:
    void SetUp() override
    {
        MediaSoundTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MediaSpec spec;
        spec.name = "tone.mkv";
        spec.seconds = 30;
        spec.sampleRate = 44100;
        spec.toneHz = 1000;
        spec.audioArgs = {"-c:a", "libmp3lame"};
        m_path = Make(spec);
        ASSERT_FALSE(m_path.empty());
        m_heard = m_pulse->Folder() + "/heard.raw";
        // A short latency: a null sink renders in blocks as long as the
        // shortest latency its streams ask for, and a playout stream that
        // underruns is made anew by the sound server's ALSA plugin; with
        // the recorder alone on the sink meanwhile at its default latency,
        // the new stream would get nothing taken for up to two seconds.
        ASSERT_TRUE(m_recorder.Start({"parec", "--raw", "--format=s16le", "--rate=16000", "--channels=2", "-d",
                                      "A.monitor", "--latency-msec=20", "--file-format=raw"},
                                     m_heard));
    }

    void TearDown() override
    {
        m_recorder.Stop();
        MediaTest::TearDown();
    }

    mediafile::CMediaFileCapture* Open(CRecordingNotify& notify) { return OpenCapture(m_path, notify, m_env); }

    // Lets what the output still holds of the old setting play out, then
    // takes the next half second of what the sink played.
    Channels Listen()
    {
        Channels heard;
        const std::size_t settle = kRate * kFrameBytes * 6 / 10;
        const std::size_t take = kRate * kFrameBytes / 2;
        const std::size_t from = codectest::FileBytes(m_heard) / kFrameBytes * kFrameBytes + settle;
        if (!WaitUntil([&] { return codectest::FileBytes(m_heard) >= from + take; }, 10000)) {
            ADD_FAILURE() << "the recorder got nothing";
            return heard;
        }
        const Bytes bytes = codectest::ReadFile(m_heard);
        for (std::size_t i = from; i + kFrameBytes <= from + take; i += kFrameBytes) {
            heard.left.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
            heard.right.push_back(static_cast<std::int16_t>(bytes[i + 2] | bytes[i + 3] << 8));
        }
        return WithoutGaps(heard);
    }

    // A loaded machine may let the playout stream underrun, and the sink
    // then renders silence for a few blocks: the level of what was played is
    // taken over the 10 ms blocks in which the louder channel is at least
    // half its median, so that a gap does not read as a wrong volume. A
    // wrong volume still moves every block.
    static Channels WithoutGaps(const Channels& heard)
    {
        constexpr std::size_t kBlock = kRate / 100;
        std::vector<double> louder;
        for (std::size_t i = 0; i + kBlock <= heard.left.size(); i += kBlock) {
            const codectest::Samples l(heard.left.begin() + i, heard.left.begin() + i + kBlock);
            const codectest::Samples r(heard.right.begin() + i, heard.right.begin() + i + kBlock);
            louder.push_back(std::max(codectest::Rms(l), codectest::Rms(r)));
        }
        if (louder.empty())
            return heard;
        std::vector<double> sorted = louder;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double median = sorted[sorted.size() / 2];
        Channels kept;
        for (std::size_t b = 0; b < louder.size(); ++b) {
            if (louder[b] < median / 2)
                continue;
            kept.left.insert(kept.left.end(), heard.left.begin() + b * kBlock, heard.left.begin() + (b + 1) * kBlock);
            kept.right.insert(kept.right.end(), heard.right.begin() + b * kBlock,
                              heard.right.begin() + (b + 1) * kBlock);
        }
        return kept;
    }

    std::string m_path;
    std::string m_heard;
    nettest::CChildProcess m_recorder;
};

}  // namespace

TEST_F(MediaFileSound, VolumeBalanceAndMuteAreHeard)
{
    CRecordingNotify notify;
    mediafile::CMediaFileCapture* capture = Open(notify);
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(capture->HasAudio());

    capture->SetVolume(100);
    const Channels full = Listen();
    const double fullLevel = codectest::Rms(full.left);
    ASSERT_GT(fullLevel, 1000.0) << "the tone is not heard";
    EXPECT_NEAR(Db(codectest::Rms(full.right) / fullLevel), 0.0, 0.5);
    int crossings = 0;
    for (std::size_t i = 1; i < full.left.size(); ++i)
        crossings += (full.left[i - 1] < 0) != (full.left[i] < 0);
    EXPECT_NEAR(crossings / 2.0 * kRate / static_cast<double>(full.left.size()), 1000.0, 15.0);

    capture->SetVolume(50);
    const Channels half = Listen();
    EXPECT_NEAR(Db(codectest::Rms(half.left) / fullLevel), -15.06, 0.5);
    EXPECT_NEAR(Db(codectest::Rms(half.right) / fullLevel), -15.06, 0.5);

    capture->SetVolume(100);
    const struct {
        int balance;
        bool leftDown;
    } balances[] = {{1, true}, {-1, false}};
    for (const auto& row : balances) {
        SCOPED_TRACE(row.balance);
        capture->SetBalance(row.balance);
        const Channels heard = Listen();
        const double down = codectest::Rms(row.leftDown ? heard.left : heard.right);
        const double up = codectest::Rms(row.leftDown ? heard.right : heard.left);
        EXPECT_NEAR(Db(up / fullLevel), 0.0, 0.5);
        EXPECT_LE(Db(down / fullLevel), -40.0);
    }
    capture->SetBalance(0);

    capture->SetMute(true);
    const Channels muted = Listen();
    EXPECT_LT(codectest::Rms(muted.left), 2.0);
    EXPECT_LT(codectest::Rms(muted.right), 2.0);
    capture->SetMute(false);
    EXPECT_NEAR(Db(codectest::Rms(Listen().left) / fullLevel), 0.0, 0.5);
    capture->Release();
}

TEST_F(MediaFileSound, PauseStopsSoundAndPacketsAndPlayResumesBoth)
{
    CRecordingNotify notify;
    mediafile::CMediaFileCapture* capture = Open(notify);
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return notify.AudioCount() >= 25; }, 5000));
    const double playing = codectest::Rms(Listen().left);
    ASSERT_GT(playing, 1000.0);

    EXPECT_TRUE(capture->Pause());
    const std::size_t sent = notify.AudioCount();
    const int position = capture->GetCurrentPosition();
    const Channels paused = Listen();
    EXPECT_LT(codectest::Rms(paused.left), 2.0);
    EXPECT_EQ(notify.AudioCount(), sent);
    EXPECT_EQ(capture->GetCurrentPosition(), position);

    EXPECT_TRUE(capture->Play());
    EXPECT_NEAR(Db(codectest::Rms(Listen().left) / playing), 0.0, 0.5);
    EXPECT_GT(notify.AudioCount(), sent + 25);
    // The stream goes on where it stopped: one sequence, one timeline.
    const std::vector<Received> packets = notify.Audio();
    for (std::size_t i = 1; i < packets.size(); ++i) {
        AudioPacketView a, b;
        ASSERT_TRUE(ReadAudioPacket(packets[i - 1].data.data(), packets[i - 1].data.size(), a));
        ASSERT_TRUE(ReadAudioPacket(packets[i].data.data(), packets[i].data.size(), b));
        ASSERT_EQ(static_cast<std::uint16_t>(a.head.sequence + 1), b.head.sequence) << i;
        ASSERT_EQ(a.head.timestamp + 320, b.head.timestamp) << i;
    }
    capture->Release();
}
