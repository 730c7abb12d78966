/*
 * Feeds small generated pictures to encode managers and checks which codec numbers get an encoder,
 * when key frames appear, and that quality leaves MPEG-4 output unchanged. Pictures depend on
 * their number alone, so two encoders can be given identical input. Encoder state carries over
 * from call to call, which makes the order of the encodes part of each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "codectest/CodecPeer.h"
#include "interfaces/IVideoEncodeMgr.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

[[maybe_unused]] const bool g_quiet = codectest::QuietFFmpegLog();

struct MgrDeleter {
    void operator()(IVideoEncodeMgr* m) const { m->Release(); }
};
using MgrPtr = std::unique_ptr<IVideoEncodeMgr, MgrDeleter>;

constexpr int kW = 176, kH = 144;

// A diagonal luma ramp that moves by 3 per picture, with neutral chroma of 128. The cast wraps at
// 256: x 175, y 143, n 0 sum to 318 and store 62.
Bytes Picture(int n)
{
    Bytes p(kW * kH * 3 / 2, 128);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p[y * kW + x] = static_cast<std::uint8_t>(x + y + n * 3);
    return p;
}

struct Encoded {
    bool ok = false;
    bool key = false;
    Bytes bytes;
};

Encoded Encode(IVideoEncodeMgr& m, const Bytes& picture)
{
    Encoded e;
    std::int32_t length = static_cast<std::int32_t>(picture.size());
    // 262144 bytes, far above the 38016 of a raw picture.
    e.bytes.resize(1 << 18);
    std::int32_t outLength = static_cast<std::int32_t>(e.bytes.size());
    e.ok = m.EncodeFrame(picture.data(), &length, e.bytes.data(), &outLength, &e.key);
    // Cut to the bytes written, or to nothing on failure, so that results can be compared as whole
    // vectors.
    e.bytes.resize(e.ok ? static_cast<std::size_t>(outLength) : 0);
    return e;
}

}  // namespace

TEST(VideoEncodeMgr, CodecsWithoutAnEncoder)
{
    for (int codec : {0, 4, 5, -1, 7})
        EXPECT_EQ(CreateVideoEncodeMgr(static_cast<KVVIDEO_CODEC_TYPE>(codec), kW, kH, VIDEO_QUALITY_3), nullptr)
            << codec;
    // H.264 has an encoder, so the zero width alone makes this fail.
    EXPECT_EQ(CreateVideoEncodeMgr(VIDEO_CODEC_H264, 0, kH, VIDEO_QUALITY_3), nullptr);
}

TEST(VideoEncodeMgr, KeyFramesOnRequest)
{
    for (int codec : {1, 2, 3}) {
        SCOPED_TRACE(codec);
        MgrPtr m(CreateVideoEncodeMgr(static_cast<KVVIDEO_CODEC_TYPE>(codec), kW, kH, VIDEO_QUALITY_3));
        ASSERT_TRUE(m);
        int n = 0;
        // The first picture is a key frame, the second is not.
        EXPECT_TRUE(Encode(*m, Picture(n++)).key);
        EXPECT_FALSE(Encode(*m, Picture(n++)).key);
        EXPECT_FALSE(Encode(*m, Picture(n++)).key);
        // Two requests give one key frame.
        m->RequestKeyFrame();
        m->RequestKeyFrame();
        EXPECT_TRUE(Encode(*m, Picture(n++)).key);
        EXPECT_FALSE(Encode(*m, Picture(n++)).key);
        // A failed encode keeps the request: a picture of the wrong length.
        m->RequestKeyFrame();
        // 100 bytes instead of 38016.
        const Bytes wrong(100, 0);
        EXPECT_FALSE(Encode(*m, wrong).ok);
        // The request made before the failure is still pending and makes this a key frame; the
        // next picture shows it was then used up.
        const Encoded after = Encode(*m, Picture(n++));
        EXPECT_TRUE(after.ok);
        EXPECT_TRUE(after.key);
        EXPECT_FALSE(Encode(*m, Picture(n++)).key);
    }
}

TEST(VideoEncodeMgr, QualityDoesNotChangeMpeg4)
{
    MgrPtr low(CreateVideoEncodeMgr(VIDEO_CODEC_MPEG4, kW, kH, VIDEO_QUALITY_0));
    MgrPtr high(CreateVideoEncodeMgr(VIDEO_CODEC_MPEG4, kW, kH, VIDEO_QUALITY_5));
    ASSERT_TRUE(low && high);
    for (int n = 0; n < 8; ++n) {
        const Bytes p = Picture(n);
        const Encoded a = Encode(*low, p), b = Encode(*high, p);
        // Two failed encodes would both be empty and compare equal, so success is asserted first.
        ASSERT_TRUE(a.ok && b.ok);
        EXPECT_EQ(a.bytes, b.bytes) << n;
    }
}
