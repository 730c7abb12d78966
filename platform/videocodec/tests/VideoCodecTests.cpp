// The factories, the calls the layer refuses, and input no decoder must
// trust. No outside program needed.
#include <gtest/gtest.h>

#include <functional>

#include "VideoCoders.h"
#include "codectest/CodecPeer.h"
#include "videocodec/VideoCodec.h"

using namespace videotest;

namespace {

// Initialising this constant is what makes the call, ahead of the tests; nothing reads the value,
// hence maybe_unused.
[[maybe_unused]] const bool kQuiet = codectest::QuietFFmpegLog();

// Fills output buffers before a call, so a changed byte shows a write. A write of this same value
// would go unnoticed.
constexpr std::uint8_t kGuard = 0xEE;

// A picture with some structure, so that encoders produce real frames.
Bytes Gradient(int w, int h, int shift = 0)
{
    // One full-size luma plane and two quarter-size chroma planes: 352 x 288 gives 101376 + 50688
    // = 152064 bytes.
    Bytes p(static_cast<std::size_t>(w * h * 3 / 2));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>((x + y + shift) * 3);
    // Both chroma planes in one run, with values cycling through 128 to 144, close to neutral
    // grey.
    for (std::size_t i = static_cast<std::size_t>(w * h); i < p.size(); ++i)
        p[i] = static_cast<std::uint8_t>(128 + (i % 17));
    return p;
}

Bytes Noise(std::size_t n, std::uint32_t seed)
{
    Bytes b(n);
    for (auto& v : b) {
        // A linear congruential generator that relies on unsigned wraparound. The same seed gives
        // the same bytes, so a failure can be repeated; the top byte is taken because the low bits
        // of such a generator repeat quickly.
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<std::uint8_t>(seed >> 24);
    }
    return b;
}

// What a decoder wrote into a guarded buffer stays within the capacity.
bool GuardIntact(const Bytes& buffer, std::size_t capacity)
{
    // Checks only the bytes from capacity on, so the caller must allocate more than the capacity
    // it announces; with no spare bytes the result is true whatever happened.
    for (std::size_t i = capacity; i < buffer.size(); ++i)
        if (buffer[i] != kGuard)
            return false;
    return true;
}

}  // namespace

TEST(VideoCodecFactories, WhatExists)
{
    // FFmpeg has no WMV9 encoder.
    EXPECT_EQ(CreateWMV9Encoder(), nullptr);

    // Every other coder exists and opens at the sizes the suite uses.
    const std::pair<int, int> sizes[] = {{160, 120}, {176, 144}, {240, 176}, {320, 240}, {352, 288}, {640, 480}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        // Each coder is a temporary that lives only for its own check, so its destructor releases
        // it before the next one is made.
        for (Codec c : kCodecs) {
            EXPECT_TRUE(Encoder(c, w, h).IsOpen()) << Name(c);
            EXPECT_TRUE(Decoder(c, w, h).IsOpen()) << Name(c);
        }
        IMJPGDecoder* mjpg = CreateMJPGDecoder(w, h);
        EXPECT_NE(mjpg, nullptr);
        // EXPECT_NE lets the test go on after a failure, so a null pointer still has to be kept
        // from Release.
        if (mjpg)
            mjpg->Release();
    }
}

TEST(VideoCodecFactories, OpenRefusesBadSizesAndSettings)
{
    // Zero, negative and odd values are tried, and a width beyond the 8192 that IsPictureSize
    // allows. Every pair keeps one good dimension, so the bad one alone must cause the refusal.
    for (const auto& [w, h] : {std::pair{0, 288}, std::pair{352, 0}, std::pair{-352, 288}, std::pair{351, 288},
                               std::pair{352, 287}, std::pair{100000, 288}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        for (Codec c : kCodecs) {
            EXPECT_FALSE(Encoder(c, w, h).IsOpen()) << Name(c);
            EXPECT_FALSE(Decoder(c, w, h).IsOpen()) << Name(c);
        }
        // This factory opens the decoder itself and releases it when that fails, so there is
        // nothing to release here.
        EXPECT_EQ(CreateMJPGDecoder(w, h), nullptr);
        IWMV9Decoder* wmv9 = CreateWMV9Deocder();
        // The WMV9 factory returns an unopened object, so the refusal shows in Open and the object
        // must still be released.
        EXPECT_FALSE(wmv9->Open(w, h, 0, 0));
        wmv9->Release();
    }
    IX264Encoder* x264 = CreateX264Encoder();
    EXPECT_FALSE(x264->Open(352, 288, 100, 5, 52));  // beyond x264's rate factors
    // The rate factor 26 is in range here, so the refusal has to come from the maximum key
    // interval of 0.
    EXPECT_FALSE(x264->Open(352, 288, 0, 5, 26));
    x264->Release();
    IMpeg4Encoder* mpeg4 = CreateMpeg4Encoder();
    // Just below the accepted quantiser range of 1 to 31; the Xvid call below uses 32, just above
    // it.
    EXPECT_FALSE(mpeg4->Open(352, 288, 100, 5, 0));
    mpeg4->Release();
    IXvidEncoder* xvid = CreateXvidEncoder();
    EXPECT_FALSE(xvid->Open(352, 288, 32));
    xvid->Release();
}

TEST(VideoCodecFactories, ReopenAfterClose)
{
    IMpeg4Encoder* encoder = CreateMpeg4Encoder();
    ASSERT_TRUE(encoder->Open(176, 144, 100, 5, 8));
    encoder->Close();
    // Sized for the second Open, not the first: the picture is 352 x 288 while the closed encoder
    // had been opened at 176 x 144.
    Bytes picture = Gradient(352, 288), out(1 << 20);
    // outLength carries the capacity in and the frame's size out. Both variables are used again
    // for the second Encode without a reset, so the refused call has to leave them usable.
    std::int32_t length = static_cast<std::int32_t>(picture.size()), outLength = static_cast<std::int32_t>(out.size());
    bool key = true;
    EXPECT_FALSE(encoder->Encode(picture.data(), &length, out.data(), &outLength, &key));
    // The same object is opened at another size, which shows that Close leaves nothing behind that
    // ties it to the old one.
    ASSERT_TRUE(encoder->Open(352, 288, 100, 5, 8));
    EXPECT_TRUE(encoder->Encode(picture.data(), &length, out.data(), &outLength, &key));
    EXPECT_TRUE(key);
    encoder->Close();
    encoder->Release();
}

TEST(VideoCodecCalls, EncoderRefusals)
{
    const int w = 352, h = 288;
    const Bytes picture = Gradient(w, h);
    for (Codec c : kCodecs) {
        SCOPED_TRACE(Name(c));
        // One encoder takes every refused call in turn, so the successful encode at the end also
        // proves that none of them spoiled its state.
        Encoder encoder(c, w, h);
        ASSERT_TRUE(encoder.IsOpen());
        struct Call {
            const char* what;
            std::int32_t length;
            std::int32_t capacity;
            bool nullPicture;
            bool nullOut;
            bool nullKey;
        };
        const std::int32_t size = w * h * 3 / 2;
        // Each row departs from a good call in one respect. The right length is 152064 bytes; the
        // row for another size passes 38016, a valid I420 length for 176 x 144 but not for this
        // encoder.
        const Call calls[] = {
            {"short picture", size - 1, 1 << 20, false, false, false},
            {"long picture", size + 1, 1 << 20, false, false, false},
            {"picture of another size", 176 * 144 * 3 / 2, 1 << 20, false, false, false},
            {"no length", 0, 1 << 20, false, false, false},
            {"no capacity", size, 0, false, false, false},
            {"a key frame does not fit 16 bytes", size, 16, false, false, false},
            {"null picture", size, 1 << 20, true, false, false},
            {"null output", size, 1 << 20, false, true, false},
            {"null key flag", size, 1 << 20, false, false, true},
        };
        for (const Call& call : calls) {
            SCOPED_TRACE(call.what);
            // The 64 bytes past the announced capacity are the guard. For the 16-byte row the
            // buffer holds 80 bytes, and bytes 16 to 79 must stay as they were.
            Bytes out(static_cast<std::size_t>(call.capacity) + 64, kGuard);
            std::int32_t length = call.length, outLength = call.capacity;
            bool key = true;
            EXPECT_FALSE(encoder.Encode(call.nullPicture ? nullptr : picture.data(), &length,
                                        call.nullOut ? nullptr : out.data(), &outLength,
                                        call.nullKey ? nullptr : &key));
            EXPECT_TRUE(GuardIntact(out, static_cast<std::size_t>(call.capacity)));
        }
        // Null length pointers.
        Bytes out(1 << 20);
        std::int32_t length = size, outLength = static_cast<std::int32_t>(out.size());
        bool key = true;
        EXPECT_FALSE(encoder.Encode(picture.data(), nullptr, out.data(), &outLength, &key));
        EXPECT_FALSE(encoder.Encode(picture.data(), &length, out.data(), nullptr, &key));
        // The encoder is still good after all that.
        Bytes frame;
        // Set again because the calls above were given its address; true asks for a key frame,
        // which the check below expects.
        key = true;
        EXPECT_TRUE(encoder.Encode(picture, frame, key));
        EXPECT_TRUE(key);
    }
}

TEST(VideoCodecCalls, DecoderRefusals)
{
    const int w = 352, h = 288;
    const std::int32_t size = w * h * 3 / 2;
    for (Codec c : kCodecs) {
        SCOPED_TRACE(Name(c));
        Encoder encoder(c, w, h);
        Bytes keyFrame;
        bool key = true;
        // The refusals below need a frame that would decode if all else were right, so the test
        // stops here if none was made.
        ASSERT_TRUE(encoder.Encode(Gradient(w, h), keyFrame, key));

        Decoder decoder(c, w, h);
        ASSERT_TRUE(decoder.IsOpen());
        struct Call {
            const char* what;
            std::int32_t length;
            std::int32_t capacity;
            bool nullFrame;
            bool nullOut;
        };
        const std::int32_t n = static_cast<std::int32_t>(keyFrame.size());
        const Call calls[] = {
            {"capacity one byte short", n, size - 1, false, false},
            {"no capacity", n, 0, false, false},
            {"empty frame", 0, size, false, false},
            {"negative length", -5, size, false, false},
            {"null frame", n, size, true, false},
            {"null output", n, size, false, true},
        };
        for (const Call& call : calls) {
            SCOPED_TRACE(call.what);
            // The clamp keeps a negative capacity from turning into a huge size when cast to
            // size_t.
            Bytes out(static_cast<std::size_t>(std::max(call.capacity, 0)) + 64, kGuard);
            std::int32_t outLength = call.capacity;
            EXPECT_FALSE(decoder.Decode(call.nullFrame ? nullptr : keyFrame.data(), call.length,
                                        call.nullOut ? nullptr : out.data(), &outLength));
            // Stricter than the encoder test: a refused decode may not write even within the
            // capacity, so the whole buffer is compared.
            EXPECT_EQ(out, Bytes(out.size(), kGuard));
        }
        Bytes out(static_cast<std::size_t>(size));
        EXPECT_FALSE(decoder.Decode(keyFrame.data(), n, out.data(), nullptr));

        // A key frame that announces another size than the decoder was
        // opened with writes nothing.
        Decoder smaller(c, 176, 144);
        // Room for the full 352 x 288 picture is given and announced, so the refusal cannot come
        // from a short buffer; it has to come from the mismatch with 176 x 144.
        Bytes small(static_cast<std::size_t>(size) + 64, kGuard);
        std::int32_t outLength = size;
        EXPECT_FALSE(smaller.Decode(keyFrame.data(), n, small.data(), &outLength));
        EXPECT_EQ(small, Bytes(small.size(), kGuard));

        // And the decoder that was refused all that still decodes.
        Bytes picture;
        // Uses the same key frame as the refused calls, so a failure here points to state they
        // left in the decoder.
        EXPECT_TRUE(decoder.Decode(keyFrame, picture));
        EXPECT_EQ(picture.size(), static_cast<std::size_t>(size));
    }
}

TEST(VideoCodecCalls, GarbageNeverWritesPastTheCapacity)
{
    const int w = 176, h = 144;
    const std::size_t size = static_cast<std::size_t>(w * h * 3 / 2);
    std::vector<std::pair<const char*, Bytes>> inputs;
    // Lengths grow with the square of the seed, from 37 bytes for seed 1 to 2368 for seed 8.
    for (std::uint32_t seed = 1; seed <= 8; ++seed)
        inputs.emplace_back("random", Noise(37 * seed * seed, seed));
    inputs.emplace_back("start codes and noise", [] {
        Bytes b = Noise(400, 99);
        // Puts the 00 00 01 start code of H.264 and MPEG-4 at offsets 0, 50 and so on to 350, so
        // that those decoders find units to parse in the noise.
        for (std::size_t i = 0; i + 4 < b.size(); i += 50) {
            b[i] = 0;
            b[i + 1] = 0;
            b[i + 2] = 1;
        }
        return b;
    }());
    inputs.emplace_back("one byte", Bytes{0x00});
    inputs.emplace_back("zeros", Bytes(1000, 0));
    inputs.emplace_back("ones", Bytes(1000, 0xFF));

    std::vector<std::pair<const char*, std::function<bool(const Bytes&, std::uint8_t*, std::int32_t*)>>> decoders;
    for (Codec c : kCodecs) {
        // Shared because std::function needs a copyable callable; the captured pointer also keeps
        // the decoder alive after this loop pass.
        auto decoder = std::make_shared<Decoder>(c, w, h);
        decoders.emplace_back(Name(c), [decoder](const Bytes& in, std::uint8_t* out, std::int32_t* n) {
            return decoder->Decode(in.data(), static_cast<std::int32_t>(in.size()), out, n);
        });
    }
    // The deleter returns the object through its own slots, also when the ASSERT below leaves the
    // test early.
    std::shared_ptr<IWMV9Decoder> wmv9(CreateWMV9Deocder(), [](IWMV9Decoder* d) {
        d->Close();
        d->Release();
    });
    ASSERT_TRUE(wmv9->Open(w, h, 0, 0));
    decoders.emplace_back("WMV9", [wmv9](const Bytes& in, std::uint8_t* out, std::int32_t* n) {
        // This slot takes the length by pointer, so it gets a local copy in place of the const
        // input's size.
        std::int32_t length = static_cast<std::int32_t>(in.size());
        return wmv9->Decode(in.data(), &length, out, n);
    });
    std::shared_ptr<IMJPGDecoder> mjpg(CreateMJPGDecoder(w, h), [](IMJPGDecoder* d) { d->Release(); });
    decoders.emplace_back("MJPG", [mjpg](const Bytes& in, std::uint8_t* out, std::int32_t* n) {
        return mjpg->Decode(in.data(), static_cast<std::int32_t>(in.size()), out, n);
    });

    for (auto& [name, decode] : decoders) {
        SCOPED_TRACE(name);
        // Each decoder takes all inputs without being reopened, so whatever one input leaves in it
        // is carried into the next.
        for (const auto& [what, input] : inputs) {
            Bytes out(size + 256, kGuard);
            std::int32_t n = static_cast<std::int32_t>(size);
            const bool ok = decode(input, out.data(), &n);
            EXPECT_TRUE(GuardIntact(out, size)) << what;
            // Garbage may decode to a picture; that is no failure as long as the reported length
            // is exactly 38016 bytes, one 176 x 144 picture.
            if (ok) {
                EXPECT_EQ(n, static_cast<std::int32_t>(size)) << what;
            }
        }
    }
}

TEST(VideoCodecCalls, WMV9DecoderOpensAtEveryTableSizeAndRefusesGarbage)
{
    const std::pair<int, int> sizes[] = {{160, 120}, {176, 144}, {240, 176}, {320, 240}, {352, 288}, {640, 480}};
    IWMV9Decoder* decoder = CreateWMV9Deocder();
    ASSERT_NE(decoder, nullptr);
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        ASSERT_TRUE(decoder->Open(w, h, 0, 0));
        const std::size_t size = static_cast<std::size_t>(w * h * 3 / 2);
        for (std::uint32_t seed : {3u, 4u, 5u}) {
            // Gives 48, 61 and 74 bytes for seeds 3, 4 and 5.
            const Bytes garbage = Noise(9 + seed * 13, seed);
            Bytes out(size + 64, kGuard);
            std::int32_t length = static_cast<std::int32_t>(garbage.size());
            std::int32_t n = static_cast<std::int32_t>(size);
            // Unlike the test above, success is a failure here: the WMV9 decoder is opened with
            // refuseDamaged, so noise must not pass for a picture.
            EXPECT_FALSE(decoder->Decode(garbage.data(), &length, out.data(), &n)) << seed;
            EXPECT_TRUE(GuardIntact(out, size));
        }
        // The one decoder goes through Open and Close for every size, so reopening is tested along
        // with the sizes.
        decoder->Close();
    }
    decoder->Release();
}
