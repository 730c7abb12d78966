// The sound road: decoded sound becomes audio packets as a microphone's
// would, checked against ffmpeg's own decode of the file through the audio
// library's Speex decoder; played on a PulseAudio daemon of the test's own.
#include "MediaFixture.h"
#include "SpeexDecoder.h"
#include "base/testing/WaitUntil.h"
#include "codectest/SignalMeasures.h"
#include "interfaces/AudioTypes.h"
#include "mediafile/AudioGrabber.h"
#include "pulsetest/PulseDaemon.h"

using namespace mftest;

namespace {

class MediaFileAudio : public MediaSoundTest {
protected:
    // A file of a 500 Hz tone with a 2 kHz beep every second: 44.1 kHz
    // stereo AAC beside H.264 at 30 frames per second.
    std::string ToneClip(double seconds)
    {
        MediaSpec spec;
        spec.name = "tone.mp4";
        spec.width = 320;
        spec.height = 240;
        spec.seconds = seconds;
        spec.sampleRate = 44100;
        spec.toneHz = 500;
        spec.beepFactor = 4;
        return Make(spec);
    }
};

codectest::Samples DecodeSpeexPackets(const std::vector<Received>& packets)
{
    CSpeexDecoder decoder;
    codectest::Samples out;
    if (!decoder.Open(false))
        return out;
    std::vector<short> frame(static_cast<std::size_t>(decoder.GetFrameSize()));
    for (const Received& p : packets) {
        AudioPacketView view;
        if (!ReadAudioPacket(p.data.data(), p.data.size(), view))
            continue;
        int length = 0;
        decoder.Decode(reinterpret_cast<const char*>(view.payload), static_cast<int>(view.payloadLength), frame.data(),
                       &length);
        out.insert(out.end(), frame.begin(), frame.begin() + length / 2);
    }
    return out;
}

codectest::Samples FFmpegMono16k(const std::string& path, const std::string& out)
{
    const codectest::RunResult run = codectest::Run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", path,
                                                     "-vn", "-ac", "1", "-ar", "16000", "-f", "s16le", out});
    codectest::Samples samples;
    if (run.exitCode != 0)
        return samples;
    const Bytes raw = codectest::ReadFile(out);
    samples.resize(raw.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
    return samples;
}

}  // namespace

TEST_F(MediaFileAudio, EveryTwentyMillisecondsOfSoundIsOnePacketThatDecodesToTheFile)
{
    const std::string path = ToneClip(3);
    ASSERT_FALSE(path.empty());
    CRecordingNotify notify;
    mediafile::CMediaFileCapture* capture = OpenCapture(path, notify, m_env);
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(capture->HasAudio());
    EXPECT_TRUE(WaitUntil([&] { return notify.Ends() == 1; }, 10000));
    capture->Release();

    const std::vector<Received> packets = notify.Audio();
    const codectest::Samples reference = FFmpegMono16k(path, m_dir.File("reference.raw"));
    ASSERT_GT(reference.size(), 16000u * 2);
    // 640 bytes of 16 kHz mono make a packet: all of the file but the last
    // part-frame, give or take the resampler's edges.
    const auto expected = static_cast<long>(reference.size() / 320);
    EXPECT_NEAR(static_cast<long>(packets.size()), expected, 2);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        AudioPacketView view;
        ASSERT_TRUE(ReadAudioPacket(packets[i].data.data(), packets[i].data.size(), view));
        ASSERT_EQ(view.head.sequence, i + 1) << i;
        ASSERT_EQ(view.head.timestamp, i * 320) << i;
        ASSERT_EQ(view.head.codec, AUDIO_CODEC_SPEEX_WB);
        ASSERT_EQ(packets[i].data.back(), kAudioPacketTrailer);
    }

    const codectest::Samples decoded = DecodeSpeexPackets(packets);
    const codectest::Alignment a = codectest::Align(reference, decoded, 800, 1600);
    EXPECT_GE(a.correlation, 0.9) << "lag " << a.lag;
}

TEST_F(MediaFileAudio, DeclinedBlocksAreNotSentButPlay)
{
    const std::string path = ToneClip(4);
    ASSERT_FALSE(path.empty());
    CRecordingNotify notify;
    notify.audioEnable = false;
    mediafile::CMediaFileCapture* capture = OpenCapture(path, notify, m_env);
    ASSERT_NE(capture, nullptr);
    // The sound plays on: its clock moves the pictures along.
    EXPECT_TRUE(WaitUntil([&] { return notify.VideoCount() >= 30; }, 5000));
    EXPECT_EQ(notify.AudioCount(), 0u);
    notify.audioEnable = true;
    EXPECT_TRUE(WaitUntil([&] { return notify.AudioCount() >= 10; }, 5000));
    capture->Release();
    // The stream starts where it was asked for: numbered from 1.
    AudioPacketView first;
    ASSERT_TRUE(ReadAudioPacket(notify.Audio()[0].data.data(), notify.Audio()[0].data.size(), first));
    EXPECT_EQ(first.head.sequence, 1);
    EXPECT_EQ(first.head.timestamp, 0u);
}

// A block larger than the FIFO (a decoder may hand over seconds at once)
// loses no sample: it goes in in pieces, whole frames encoded in between.
TEST(MediaFileAudioGrabber, ABlockLargerThanTheFifoLosesNoSample)
{
    mediafile::CAudioGrabber grabber;
    ASSERT_TRUE(grabber.Open(CreateAudioEncoderMgr(AUDIO_CODEC_SPEEX_WB, true), AUDIO_CODEC_SPEEX_WB));
    const codectest::Samples tone = codectest::Tone(440, 3 * 16000 + 100);
    ASSERT_GT(tone.size() * 2, static_cast<std::size_t>(mediafile::CAudioGrabber::kFifoBytes));
    CRecordingNotify notify;
    grabber.OnBlock(notify, reinterpret_cast<const std::uint8_t*>(tone.data()), static_cast<int>(tone.size() * 2));
    // 150 whole frames; the last 100 samples wait for the next block.
    const std::vector<Received> packets = notify.Audio();
    ASSERT_EQ(packets.size(), 150u);
    AudioPacketView last;
    ASSERT_TRUE(ReadAudioPacket(packets.back().data.data(), packets.back().data.size(), last));
    EXPECT_EQ(last.head.sequence, 150);
    EXPECT_EQ(last.head.timestamp, 149u * 320);
    const codectest::Samples decoded = DecodeSpeexPackets(packets);
    const codectest::Alignment a = codectest::Align(tone, decoded, 800, 1600);
    EXPECT_GE(a.correlation, 0.9) << "lag " << a.lag;

    const codectest::Samples rest(220, 0);
    grabber.OnBlock(notify, reinterpret_cast<const std::uint8_t*>(rest.data()), static_cast<int>(rest.size() * 2));
    EXPECT_EQ(notify.AudioCount(), 151u);
}
