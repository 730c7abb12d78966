// The engine's building blocks on their own: the PCM FIFO, the Speex
// wrappers, the resampler, the jitter buffer's timing and the bit-rate
// meter.
#include "AudioEncoderMgr.h"
#include "JitterBuffer.h"
#include "MediaSync.h"
#include "SpeexDecoder.h"
#include "SpeexEncoder.h"
#include "SpeexResampler.h"
#include "audioctrl/PcmFifo.h"
#include "base/TestClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

std::vector<std::uint8_t> Counting(int from, int n)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((from + i) % 251);
    return bytes;
}

std::vector<short> Sine(double hz, int samples, int rate, double amplitude = 8000)
{
    std::vector<short> pcm(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i)
        pcm[static_cast<std::size_t>(i)] = static_cast<short>(amplitude * std::sin(2 * M_PI * hz * i / rate));
    return pcm;
}

}  // namespace

TEST(PcmFifo, Rows)
{
    // 8000 bytes in steps of 640 into 6400: the newest 6400, oldest first.
    CPcmFifo fifo;
    ASSERT_TRUE(fifo.Alloc(6400));
    const std::vector<std::uint8_t> all = Counting(0, 8000);
    for (int at = 0; at < 8000; at += 640)
        fifo.Write(all.data() + at, std::min(640, 8000 - at));
    EXPECT_EQ(fifo.Used(), 6400);
    EXPECT_EQ(fifo.FreeSpace(), 0);
    std::vector<std::uint8_t> out(8000);
    EXPECT_EQ(fifo.Read(out.data(), 8000), 6400);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 6400),
              std::vector<std::uint8_t>(all.begin() + 1600, all.end()));
    EXPECT_EQ(fifo.Used(), 0);
    EXPECT_EQ(fifo.Read(out.data(), 10), 0);

    // Written full to the last byte: Used is the capacity, not 0.
    CPcmFifo full;
    ASSERT_TRUE(full.Alloc(640));
    full.Write(all.data(), 300);
    full.Read(out.data(), 300);
    full.Write(all.data(), 640);
    EXPECT_EQ(full.Used(), 640);
    EXPECT_EQ(full.FreeSpace(), 0);

    // One write longer than the capacity (a decoder's 8192 bytes into the
    // player's 6400) keeps its newest bytes.
    CPcmFifo player;
    ASSERT_TRUE(player.Alloc(6400));
    player.Write(all.data(), 100);
    const std::vector<std::uint8_t> big = Counting(7, 8192);
    player.Write(big.data(), 8192);
    EXPECT_EQ(player.Used(), 6400);
    ASSERT_EQ(player.Read(out.data(), 6400), 6400);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 6400),
              std::vector<std::uint8_t>(big.end() - 6400, big.end()));

    // Reads across the end of the storage come out in order.
    CPcmFifo wrap;
    ASSERT_TRUE(wrap.Alloc(10));
    wrap.Write(all.data(), 7);
    wrap.Read(out.data(), 7);
    wrap.Write(all.data() + 7, 6);
    ASSERT_EQ(wrap.Read(out.data(), 10), 6);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 6),
              std::vector<std::uint8_t>(all.begin() + 7, all.begin() + 13));
}

TEST(SpeexParts, ResamplerAndDecoderRows)
{
    // 16000 -> 8000 Hz: 640 bytes into a capacity of 320 give 320.
    CSpeexResampler down;
    ASSERT_TRUE(down.Init(16000, 8000));
    const std::vector<short> wide = Sine(440, 320, 16000);
    short narrow[160];
    int length = 320;
    ASSERT_TRUE(down.Process(wide.data(), 640, narrow, &length));
    EXPECT_EQ(length, 320);
    CSpeexResampler none;
    EXPECT_FALSE(none.Process(wide.data(), 640, narrow, &length));

    // A narrow-band decoder: a corrupt frame gives 160 samples of silence,
    // no data a concealed frame of 160 samples.
    CSpeexEncoder encoder;
    ASSERT_TRUE(encoder.Open(true, false));
    ASSERT_EQ(encoder.GetFrameSize(), 160);
    CSpeexDecoder decoder;
    ASSERT_TRUE(decoder.Open(true));
    const std::vector<short> tone = Sine(500, 160 * 20, 8000);
    char bits[200];
    short out[400];
    int outLength = 0;
    for (int f = 0; f < 20; ++f) {
        int bitsLength = sizeof(bits);
        ASSERT_TRUE(encoder.Encode(tone.data() + f * 160, bits, &bitsLength));
        decoder.Decode(bits, bitsLength, out, &outLength);
        EXPECT_EQ(outLength, 320);
    }
    std::fill(std::begin(out), std::end(out), static_cast<short>(1234));
    decoder.Decode(nullptr, 0, out, &outLength);
    EXPECT_EQ(outLength, 320);
    const long concealed = std::accumulate(out, out + 160, 0L, [](long s, short v) { return s + std::abs(v); });
    EXPECT_GT(concealed, 0);
    EXPECT_NE(out[0], 1234);
    // Mode 15 (terminator) then garbage: the decoder refuses the frame.
    const char corrupt[] = {static_cast<char>(0xFF), static_cast<char>(0xFF), static_cast<char>(0xFF),
                            static_cast<char>(0xFF)};
    std::fill(std::begin(out), std::end(out), static_cast<short>(1234));
    decoder.Decode(corrupt, sizeof(corrupt), out, &outLength);
    EXPECT_EQ(outLength, 320);
    EXPECT_TRUE(std::all_of(out, out + 160, [](short v) { return v == 0; }));
}

TEST(EncoderMgr, AccumulatesAndRefusesUnknownCodecs)
{
    IAudioEncoderMgr* encoder = CreateAudioEncoderMgr(AUDIO_CODEC_SPEEX_WB, false);
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(encoder->GetFrameSize(), 320);
    // 100 bytes at a time: true once per complete 640-byte frame.
    std::vector<short> pcm = Sine(300, 16000, 16000);
    int frames = 0;
    for (int at = 0; at + 50 <= 6400 / 2; at += 50) {
        char out[1066];
        int length = sizeof(out);
        if (encoder->EncodeAudio(pcm.data() + at, 100, out, &length)) {
            ++frames;
            EXPECT_GT(length, 0);
        }
    }
    EXPECT_EQ(frames, 10);
    encoder->Release();

    for (AUDIO_CODEC_TYPE codec : {static_cast<AUDIO_CODEC_TYPE>(5), AUDIO_CODEC_NONE, AUDIO_CODEC_G7221,
                                   AUDIO_CODEC_ILBC, static_cast<AUDIO_CODEC_TYPE>(200)})
        EXPECT_EQ(CreateAudioEncoderMgr(codec, false), nullptr) << codec;
    IAudioEncoderMgr* narrow = CreateAudioEncoderMgr(AUDIO_CODEC_SPEEX_NB, true);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrow->GetFrameSize(), 160);
    char out[1066];
    int length = sizeof(out);
    EXPECT_TRUE(narrow->EncodeAudio(pcm.data(), 640, out, &length));
    narrow->Release();
}

TEST(JitterBufferTime, SequenceUnwrapsIntoARunningCount)
{
    struct Row {
        const char* what;
        std::vector<std::uint16_t> sequences;
        std::uint32_t position;
    };
    const Row rows[] = {
        {"first packet", {1}, 1},
        {"in order", {1, 2, 3}, 3},
        {"across the wrap", {65534, 65535, 0, 1}, 65537},
        {"late packet", {10, 12, 11}, 11},
        {"late across the wrap", {65535, 1, 0}, 65536},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CJitterBuffer jitter;
        ASSERT_TRUE(jitter.Init(320));
        for (std::uint16_t sequence : row.sequences)
            ASSERT_TRUE(jitter.Put("x", 1, sequence));
        EXPECT_EQ(jitter.LastPosition(), row.position);
    }
    CJitterBuffer jitter;
    ASSERT_TRUE(jitter.Init(320));
    const std::vector<char> big(CJitterBuffer::kMaxPacket + 1, 'x');
    EXPECT_FALSE(jitter.Put(big.data(), static_cast<int>(big.size()), 1));
    EXPECT_TRUE(jitter.Put(big.data(), CJitterBuffer::kMaxPacket, 1));
}

// The buffer sets its own delay: a backlog (packets that came while the
// playout stood still) is worked off once packets and pulls go in step
// again, also after a pull found nothing and was concealed.
TEST(JitterBufferTime, DelayShrinksAgainAfterABacklog)
{
    CJitterBuffer jitter;
    ASSERT_TRUE(jitter.Init(320));
    char out[CJitterBuffer::kMaxPacket];
    int length = 0;
    std::uint16_t sequence = 0;
    ASSERT_TRUE(jitter.Put("x", 1, ++sequence));
    EXPECT_TRUE(jitter.Get(out, &length));
    EXPECT_FALSE(jitter.Get(out, &length));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(jitter.Put("x", 1, ++sequence));
    EXPECT_GE(jitter.Queued(), 49);
    for (int i = 0; i < 1500; ++i) {
        ASSERT_TRUE(jitter.Put("x", 1, ++sequence));
        jitter.Get(out, &length);
    }
    EXPECT_EQ(jitter.Queued(), 0);
}

TEST(BitrateMeter, CountsOnTheSuitesClock)
{
    CTestClock clock;
    CBitrateMeter meter;
    meter.Add(1000);
    clock.Advance(100);
    EXPECT_DOUBLE_EQ(meter.Kbps(), 80.0);
    // Twice within one millisecond: 0, and the count goes on.
    meter.Add(500);
    EXPECT_DOUBLE_EQ(meter.Kbps(), 0.0);
    meter.Add(500);
    clock.Advance(10);
    EXPECT_DOUBLE_EQ(meter.Kbps(), 800.0);
}
