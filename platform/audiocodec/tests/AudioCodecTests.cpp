// The codec objects on their own: factories, signals through them and back,
// loss, and the input they refuse.
#include <gtest/gtest.h>

#include <cstdio>

#include "AudioCoders.h"
#include "codectest/CodecPeer.h"

using namespace audiotest;
using codectest::Align;
using codectest::Chirp;
using codectest::Rms;
using codectest::Tone;

namespace {

// Nothing reads the value; the call runs while statics are initialised, before the first test.
[[maybe_unused]] const bool kQuiet = codectest::QuietFFmpegLog();

// Fills output buffers beforehand, so a byte that no longer holds it shows a write.
constexpr std::uint8_t kGuard = 0xEE;
// At 16 kHz this is 100 whole AMR-WB frames of 320 samples, but 31 AAC frames of 1024 with 256
// samples left over.
constexpr std::size_t kTwoSeconds = 32000;

struct SignalRow {
    const char* what;
    Samples signal;
};

std::vector<SignalRow> Signals()
{
    // The tone repeats every 16 samples, so the lag found for it can be off by multiples of 16;
    // the chirp has no such repeat.
    return {{"1 kHz tone", Tone(1000, kTwoSeconds)}, {"chirp 200 Hz to 6 kHz", Chirp(200, 6000, kTwoSeconds)}};
}

}  // namespace

TEST(AudioCodecFactories, WhatExists)
{
    // No library on this platform for G.722.1 and iLBC.
    EXPECT_EQ(CreateG7221Encoder(16000, 320, 24000), nullptr);
    EXPECT_EQ(CreateG7221Decoder(16000, 320, 24000), nullptr);
    EXPECT_EQ(CreateiLbcEncoder(), nullptr);
    EXPECT_EQ(CreateiLbcDecoder(), nullptr);

    Owned<IAMRWBEncoder> amrEncoder(CreateAMR_WB_Encoder());
    Owned<IAMRWBDecoder> amrDecoder(CreateAMR_WB_Decoder());
    // Stops the test here on a null object, since the lines below dereference both.
    ASSERT_TRUE(amrEncoder && amrDecoder);
    EXPECT_TRUE(amrEncoder->Init());
    EXPECT_TRUE(amrDecoder->Init());
    EXPECT_EQ(amrEncoder->GetFrameSize(), 320);
    EXPECT_EQ(amrDecoder->GetFrameSize(), 320);

    Owned<IFaacEncoder> aacEncoder(CreateFaacEncoder());
    Owned<IFaacDecoder> aacDecoder(CreateFaacDecoder());
    ASSERT_TRUE(aacEncoder && aacDecoder);
    EXPECT_EQ(aacEncoder->GetFrameSize(), 1024);
    EXPECT_EQ(aacDecoder->GetFrameSize(), 1024);
}

TEST(AudioCodecRoundTrip, AmrWb)
{
    for (const SignalRow& row : Signals()) {
        SCOPED_TRACE(row.what);
        const std::vector<Bytes> payloads = EncodeAmrWb(row.signal);
        ASSERT_EQ(payloads.size(), kTwoSeconds / 320);
        for (const Bytes& p : payloads) {
            // Mode 8, quality bit set, 60 bytes of speech.
            ASSERT_EQ(p.size(), 61u);
            // 0x44 is mode 8 in bits 3 to 6 (8 << 3 = 0x40) plus the quality bit 0x04.
            EXPECT_EQ(p[0], 0x44);
        }
        const Samples decoded = DecodeAmrWb(payloads);
        // The codec delay moves the sound within the output but not its length: each payload gives
        // 320 samples.
        ASSERT_EQ(decoded.size(), row.signal.size());
        // Decoded samples come out later than the input and are not bit exact, so the two are
        // compared by their best correlation over a range of shifts.
        const auto a = Align(row.signal, decoded, 400, 1600);
        std::printf("AMR-WB %s: correlation %.3f at a delay of %d samples\n", row.what, a.correlation, a.lag);
        EXPECT_GE(a.correlation, 0.9);
    }
}

TEST(AudioCodecRoundTrip, Aac)
{
    for (const SignalRow& row : Signals()) {
        SCOPED_TRACE(row.what);
        const std::vector<Bytes> payloads = EncodeAac(row.signal);
        // The first frame only primes the encoder.
        ASSERT_EQ(payloads.size(), kTwoSeconds / 1024 - 1);
        for (const Bytes& p : payloads) {
            // One ADTS frame each: AAC-LC, 16000 Hz, mono, its own length.
            ASSERT_GT(p.size(), 7u);
            EXPECT_EQ(p[0], 0xFF);
            EXPECT_EQ(p[1], 0xF1);
            // Profile 1 (AAC-LC less one) << 6, rate index 8 << 2 and a zero high channel bit make
            // 0x60.
            EXPECT_EQ(p[2], 0x60);
            // The low two bits of the channel count, 1 for mono, sit on top of this byte.
            EXPECT_EQ(p[3] >> 6, 1);
            EXPECT_EQ(static_cast<std::size_t>((p[3] & 3) << 11 | p[4] << 3 | p[5] >> 5), p.size());
        }
        const Samples decoded = DecodeAac(payloads);
        // 30 payloads give 30720 samples, fewer than the 32000 that went in, because of the
        // priming frame and the rest that fills no frame.
        ASSERT_EQ(decoded.size(), payloads.size() * 1024);
        const auto a = Align(row.signal, decoded, 4096, 1024);
        std::printf("AAC %s: correlation %.3f at a delay of %d samples\n", row.what, a.correlation, a.lag);
        EXPECT_GE(a.correlation, 0.9);
    }
}

TEST(AudioCodecLoss, AmrWbConcealsWhatIsMissing)
{
    const Samples tone = Tone(1000, kTwoSeconds);
    std::vector<Bytes> payloads = EncodeAmrWb(tone);
    ASSERT_EQ(payloads.size(), 100u);
    const double toneRms = Rms(tone);

    // A decoder that never had data gives 320 quiet samples.
    {
        Owned<IAMRWBDecoder> decoder(CreateAMR_WB_Decoder());
        ASSERT_TRUE(decoder->Init());
        // Eight samples more than a frame, so that a write past the 320th shows in out[320].
        std::int16_t out[320 + 8];
        std::fill(std::begin(out), std::end(out), static_cast<std::int16_t>(0x7EEE));
        std::int32_t outLength = 640;
        // A null payload of length 0 stands for a lost frame and still succeeds; outLength counts
        // bytes, so 640 is 320 samples.
        EXPECT_TRUE(decoder->Decode(nullptr, 0, out, &outLength));
        EXPECT_EQ(outLength, 640);
        EXPECT_EQ(out[320], 0x7EEE);
        EXPECT_LT(Rms(Samples(out, out + 320)), 100);
    }

    // Frames gone, cut, or naming another mode than their length, within a
    // tone: concealed, 320 samples each, never louder than the signal.
    struct Damage {
        const char* what;
        // Gets the good payload and returns the damaged one; an empty result becomes a lost frame
        // in DecodeAmrWb.
        std::function<Bytes(const Bytes&)> apply;
    };
    const Damage damages[] = {
        {"lost", [](const Bytes&) { return Bytes{}; }},
        {"cut", [](const Bytes& p) { return Bytes(p.begin(), p.begin() + 30); }},
        {"names mode 0", [](const Bytes& p) {
             Bytes d = p;
             // Mode 0 has 18-byte frames, yet the payload keeps its 61 bytes, so header and length
             // disagree.
             d[0] = 0 << 3 | 0x04;
             return d;
         }},
        {"names a reserved type", [](const Bytes& p) {
             Bytes d = p;
             // 12 << 3 | 0x04 = 0x64; the length stays at 61 bytes, so only the type is wrong.
             d[0] = 12 << 3 | 0x04;
             return d;
         }},
        {"padding bit set", [](const Bytes& p) {
             Bytes d = p;
             // Turns the header 0x44 into 0xC4; mode and length stay right.
             d[0] |= 0x80;
             return d;
         }},
        {"quality bit clear", [](const Bytes& p) {
             Bytes d = p;
             // Turns 0x44 into 0x40, which marks the frame as damaged although its bytes are
             // whole.
             d[0] &= ~0x04;
             return d;
         }},
        {"one byte longer", [](const Bytes& p) {
             Bytes d = p;
             // 62 bytes, one more than a mode 8 frame has.
             d.push_back(0);
             return d;
         }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        // A new copy for each kind of damage, so that the kinds do not add up.
        std::vector<Bytes> damaged = payloads;
        // Five frames in a row, 40 to 44, are 100 ms that start 0.8 s into the tone.
        for (std::size_t i = 40; i < 45; ++i)
            damaged[i] = damage.apply(payloads[i]);
        const Samples decoded = DecodeAmrWb(damaged);
        // A decoder that skipped a damaged frame instead of filling it would come out 320 samples
        // short for each.
        ASSERT_EQ(decoded.size(), tone.size());
        // Samples 12800 to 14400 belong to the damaged frames; the factor leaves some room but
        // catches a burst of noise.
        EXPECT_LT(Rms(decoded, 40 * 320, 45 * 320), toneRms * 1.5);
        // Good frames bring the tone back.
        const Samples tail(tone.begin() + 60 * 320, tone.end());
        // Frame 60 comes 15 good frames after the last damaged one, which gives the decoder's
        // state time to settle. Both sides start at the same sample, so the lag is still the codec
        // delay alone.
        const auto a = Align(tail, Samples(decoded.begin() + 60 * 320, decoded.end()), 400);
        EXPECT_GE(a.correlation, 0.9);
    }
}

TEST(AudioCodecCalls, AmrWbRefusals)
{
    const Samples pcm = Tone(1000, 320);
    Owned<IAMRWBEncoder> fresh(CreateAMR_WB_Encoder());
    std::int32_t bytes = 640, outLength = 100;
    std::uint8_t out[100];
    EXPECT_FALSE(fresh->Encode(8, pcm.data(), &bytes, out, &outLength)) << "before Init";

    Owned<IAMRWBEncoder> encoder(CreateAMR_WB_Encoder());
    ASSERT_TRUE(encoder->Init());
    // One refused call each; capacity goes in through outLength.
    struct Call {
        const char* what;
        int mode;
        std::int32_t bytes;
        std::int32_t capacity;
    };
    // The rows sit right at the limits: 638 and 642 bytes are one sample off a frame, and 60 is
    // one byte less than mode 8 needs.
    const Call calls[] = {
        {"mode 9", 9, 640, 100},       {"mode -1", -1, 640, 100},       {"short frame", 8, 638, 100},
        {"long frame", 8, 642, 100},   {"capacity 60 for 61", 8, 640, 60}, {"no capacity", 8, 640, 0},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.what);
        // The 16 extra bytes show a write past the capacity. They also keep the buffer from being
        // empty at capacity 0, so that row is refused for its capacity and not for a null pointer.
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(call.capacity) + 16, kGuard);
        // Encode takes both through pointers it may write to, while the row is const.
        std::int32_t b = call.bytes, n = call.capacity;
        EXPECT_FALSE(encoder->Encode(call.mode, pcm.data(), &b, buffer.data(), &n));
        // Not even the bytes within the capacity may change on a refusal.
        EXPECT_EQ(buffer, std::vector<std::uint8_t>(buffer.size(), kGuard));
    }
    bytes = 640;
    outLength = 100;
    // One null argument at a time, with the others valid, so each check is tested by itself.
    EXPECT_FALSE(encoder->Encode(8, nullptr, &bytes, out, &outLength));
    EXPECT_FALSE(encoder->Encode(8, pcm.data(), nullptr, out, &outLength));
    EXPECT_FALSE(encoder->Encode(8, pcm.data(), &bytes, nullptr, &outLength));
    EXPECT_FALSE(encoder->Encode(8, pcm.data(), &bytes, out, nullptr));
    // Every mode of the standard has its size.
    const std::int32_t sizes[] = {18, 24, 33, 37, 41, 47, 51, 59, 61};
    // One encoder goes through the modes without a new Init, since the mode is chosen call by
    // call.
    for (int mode = 0; mode <= 8; ++mode) {
        bytes = 640;
        // Must be set again each round, because Encode replaced it with the frame size: the 18
        // left by mode 0 would be too small for the 24 of mode 1.
        outLength = 100;
        ASSERT_TRUE(encoder->Encode(mode, pcm.data(), &bytes, out, &outLength)) << mode;
        EXPECT_EQ(outLength, sizes[mode]) << mode;
        // Mode 2, for example, gives 2 << 3 | 0x04 = 0x14.
        EXPECT_EQ(out[0], mode << 3 | 0x04) << mode;
    }

    Owned<IAMRWBDecoder> decoder(CreateAMR_WB_Decoder());
    std::int16_t pcmOut[320];
    std::int32_t pcmLength = 640;
    EXPECT_FALSE(decoder->Decode(nullptr, 0, pcmOut, &pcmLength)) << "before Init";
    ASSERT_TRUE(decoder->Init());
    // Room for 319 samples, one too few. The loop above left a valid mode 8 frame in out and its
    // 61 bytes in outLength, so the input is not the reason to refuse.
    pcmLength = 638;
    EXPECT_FALSE(decoder->Decode(out, outLength, pcmOut, &pcmLength)) << "no room for a frame";
    EXPECT_FALSE(decoder->Decode(out, outLength, nullptr, &pcmLength));
    EXPECT_FALSE(decoder->Decode(out, outLength, pcmOut, nullptr));
}

TEST(AudioCodecCalls, AacRefusals)
{
    // Eight frames give seven payloads after the priming one, enough for payloads[3] and
    // payloads[4] used below.
    const Samples signal = Chirp(300, 3000, 8 * 1024);
    const std::vector<Bytes> payloads = EncodeAac(signal);
    ASSERT_GE(payloads.size(), 5u);
    const Bytes& good = payloads[3];

    Owned<IFaacEncoder> encoder(CreateFaacEncoder());
    // Twice the capacity of 32 given to the encoder, so the rest of the buffer can serve as a
    // guard.
    std::vector<std::uint8_t> out(64, kGuard);
    std::int32_t n = 32;
    EXPECT_FALSE(encoder->Encode(signal.data(), 2046, out.data(), &n)) << "short frame";
    EXPECT_FALSE(encoder->Encode(nullptr, 2048, out.data(), &n));
    EXPECT_FALSE(encoder->Encode(signal.data(), 2048, nullptr, &n));
    EXPECT_FALSE(encoder->Encode(signal.data(), 2048, out.data(), nullptr));
    // A frame that does not fit the capacity is not written.
    encoder->Encode(signal.data(), 2048, out.data(), &n);
    // The call above primed the encoder, so the next frame has output to give, and 16 bytes is too
    // little for it.
    n = 16;
    EXPECT_FALSE(encoder->Encode(signal.data() + 1024, 2048, out.data(), &n));
    EXPECT_TRUE(std::all_of(out.begin() + 16, out.end(), [](std::uint8_t b) { return b == kGuard; }));

    // The rate index lies in bits 2 to 5, the mask 0x3C: index 3 turns 0x60 into 0x4C. The length
    // field stays true, so only the rate can be the reason to refuse.
    auto withRate = [&](int index) {
        Bytes d = good;
        d[2] = static_cast<std::uint8_t>((d[2] & ~0x3C) | index << 2);
        return d;
    };
    // Replaces the low two channel bits with 2; the high bit in the byte before is already 0 for
    // mono.
    auto stereo = [&] {
        Bytes d = good;
        d[3] = static_cast<std::uint8_t>((d[3] & 0x3F) | 2 << 6);
        return d;
    };
    // Cut, doubled and header-only payloads keep the first frame's length field, which then no
    // longer equals the payload size. The wrong rate and channel count keep a matching length.
    const std::pair<const char*, Bytes> bad[] = {
        {"raw AAC without ADTS", Bytes(good.begin() + 7, good.end())},
        {"cut", Bytes(good.begin(), good.end() - 5)},
        {"two frames in one payload", [&] {
             Bytes d = good;
             d.insert(d.end(), payloads[4].begin(), payloads[4].end());
             return d;
         }()},
        {"48000 Hz", withRate(3)},
        {"two channels", stereo()},
        {"header only", Bytes(good.begin(), good.begin() + 7)},
        {"random", Bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11}},
    };
    Owned<IFaacDecoder> decoder(CreateFaacDecoder());
    for (const auto& [what, payload] : bad) {
        SCOPED_TRACE(what);
        // One frame fills 1024 samples. The check below starts there, so it proves no write past
        // one frame but allows changes within it.
        std::vector<std::int16_t> pcm(2048 + 16, 0x7EEE);
        std::int32_t length = 4096;
        EXPECT_FALSE(decoder->Decode(payload.data(), static_cast<std::int32_t>(payload.size()), pcm.data(), &length));
        EXPECT_TRUE(std::all_of(pcm.begin() + 1024, pcm.end(), [](std::int16_t s) { return s == 0x7EEE; }));
    }
    std::int16_t pcm[1024];
    // One sample short of the 2048 bytes a frame needs.
    std::int32_t length = 2046;
    EXPECT_FALSE(decoder->Decode(good.data(), static_cast<std::int32_t>(good.size()), pcm, &length)) << "no room";
    EXPECT_FALSE(decoder->Decode(nullptr, 10, pcm, &length));
    // After all that the decoder still decodes.
    length = 2048;
    // This is the decoder that refused all the payloads above, so none of them may have left it
    // unusable.
    EXPECT_TRUE(decoder->Decode(good.data(), static_cast<std::int32_t>(good.size()), pcm, &length));
    EXPECT_EQ(length, 2048);
}
