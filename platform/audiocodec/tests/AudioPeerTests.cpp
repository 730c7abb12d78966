// The ffmpeg command line as the outside peer: it reads the files our
// encoders' payloads make, and our AAC decoder reads what it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "AudioCoders.h"
#include "codectest/CodecPeer.h"
#include "nettest/ChildProcess.h"

using namespace audiotest;
using codectest::Align;

namespace {

[[maybe_unused]] const bool kQuiet = codectest::QuietFFmpegLog();

constexpr std::size_t kTwoSeconds = 32000;

// Copies the samples in the machine's byte order, which matches the s16le that ffmpeg is told to
// expect on little-endian machines.
Bytes ToBytes(const Samples& s)
{
    Bytes b(s.size() * 2);
    std::memcpy(b.data(), s.data(), b.size());
    return b;
}

Samples ToSamples(const Bytes& b)
{
    // The division drops an odd last byte, so the copy stays within both buffers.
    Samples s(b.size() / 2);
    std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
}

// What ffmpeg decodes from a file, as 16 kHz mono PCM.
Samples FFmpegDecode(const std::string& file)
{
    const std::string raw = file + ".pcm";
    const codectest::RunResult r = codectest::Run(
        {"ffmpeg", "-v", "error", "-y", "-i", file, "-f", "s16le", "-ar", "16000", "-ac", "1", raw});
    // An empty result makes the caller's comparison fail, so the exit code needs no check of its
    // own there.
    if (r.exitCode != 0)
        return {};
    return ToSamples(codectest::ReadFile(raw));
}

// What ffprobe must find in a file of our payloads.
void ExpectOurStream(const std::string& file, const char* codec, std::size_t frames)
{
    const codectest::ProbedStream probed = codectest::Probe(file);
    EXPECT_EQ(probed.codec, codec);
    EXPECT_EQ(probed.sampleRate, 16000);
    EXPECT_EQ(probed.channels, 1);
    // One frame found per payload means that ffmpeg split the file exactly where our encoder did.
    EXPECT_EQ(probed.frames.size(), frames);
}

// Skipping in SetUp keeps the test body from running, so a machine without the tools reports
// skipped tests and no failures.
class AudioPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!codectest::HaveFFmpeg())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    }
    // gtest builds a new fixture for each test, so each has its own m_dir.
    nettest::CTempDir m_dir;
};

}  // namespace

TEST_F(AudioPeer, FFmpegReadsOurAmrWbFile)
{
    const Samples chirp = codectest::Chirp(200, 6000, kTwoSeconds);
    const std::vector<Bytes> payloads = EncodeAmrWb(chirp);
    ASSERT_EQ(payloads.size(), 100u);
    // The storage format of RFC 4867: the magic line, then the frames.
    const std::string file = m_dir.File("ours.awb");
    const std::string magic = "#!AMR-WB\n";
    // The magic goes in front of the payloads once; each payload already starts with its own
    // header byte and needs no other framing.
    ASSERT_TRUE(codectest::WriteFile(file, payloads, Bytes(magic.begin(), magic.end())));

    ExpectOurStream(file, "amr_wb", payloads.size());

    const Samples theirs = FFmpegDecode(file);
    const Samples ours = DecodeAmrWb(payloads);
    // Both decoders get 100 frames of 320 samples, so the lengths must be equal.
    ASSERT_EQ(theirs.size(), ours.size());
    const auto a = Align(ours, theirs, 100, 1600);
    std::printf("AMR-WB file: ffmpeg against our decoder %.3f (lag %d)\n", a.correlation, a.lag);
    EXPECT_GE(a.correlation, 0.9);
    // Agreement between the decoders shows only that they read the payloads alike; this compares
    // with the source, so an encoder that garbled the sound would fail.
    EXPECT_GE(Align(chirp, theirs, 400, 1600).correlation, 0.9);
}

TEST_F(AudioPeer, FFmpegReadsOurAacFile)
{
    const Samples chirp = codectest::Chirp(200, 6000, kTwoSeconds);
    const std::vector<Bytes> payloads = EncodeAac(chirp);
    ASSERT_FALSE(payloads.empty());
    // ADTS frames one after another are an .aac file as they are.
    const std::string file = m_dir.File("ours.aac");
    ASSERT_TRUE(codectest::WriteFile(file, payloads));

    ExpectOurStream(file, "aac", payloads.size());

    const Samples theirs = FFmpegDecode(file);
    const Samples ours = DecodeAac(payloads);
    // Fails if our decoder refused even one payload, because DecodeAac leaves those out.
    ASSERT_EQ(ours.size(), payloads.size() * 1024);
    const auto a = Align(ours, theirs, 2048, 1024);
    std::printf("AAC file: ffmpeg against our decoder %.3f (lag %d)\n", a.correlation, a.lag);
    EXPECT_GE(a.correlation, 0.9);
    EXPECT_GE(Align(chirp, theirs, 4096, 1024).correlation, 0.9);
}

TEST_F(AudioPeer, OurDecoderReadsFFmpegAac)
{
    const Samples chirp = codectest::Chirp(200, 6000, kTwoSeconds);
    const std::string raw = m_dir.File("input.pcm");
    const std::string file = m_dir.File("theirs.aac");
    ASSERT_TRUE(codectest::WriteFile(raw, ToBytes(chirp)));
    // ffmpeg applies options to the file that follows them: format, rate and channels before -i
    // describe the raw input, which has no header to say so, and the rest set up the output.
    const codectest::RunResult r =
        codectest::Run({"ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", "16000", "-ac", "1", "-i", raw, "-c:a",
                        "aac", "-b:a", "32k", "-f", "adts", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // Cut into its ADTS frames by their length fields.
    const Bytes stream = codectest::ReadFile(file);
    std::vector<Bytes> frames;
    // The bound keeps at + 5, the last header byte read below, inside the stream; fewer than seven
    // bytes at the end are left over.
    for (std::size_t at = 0; at + 7 <= stream.size();) {
        const std::size_t length = static_cast<std::size_t>((stream[at + 3] & 3) << 11 | stream[at + 4] << 3 |
                                                            stream[at + 5] >> 5);
        // A length of 0 would keep at in place and loop forever.
        ASSERT_GE(length, 7u);
        // Keeps the end iterator below within the stream if the last frame is cut short.
        ASSERT_LE(at + length, stream.size());
        frames.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    // 32000 / 1024 = 31 whole frames at least; the encoder may add more for its delay and the
    // padded end.
    ASSERT_GE(frames.size(), kTwoSeconds / 1024);
    const Samples ours = DecodeAac(frames);
    // Each of ffmpeg's frames must decode, the first and last included.
    ASSERT_EQ(ours.size(), frames.size() * 1024);
    const auto a = Align(chirp, ours, 4096, 1024);
    std::printf("ffmpeg's AAC through our decoder: %.3f (lag %d)\n", a.correlation, a.lag);
    EXPECT_GE(a.correlation, 0.9);
}
