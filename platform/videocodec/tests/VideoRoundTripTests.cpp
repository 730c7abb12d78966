// Pictures through our encoders and back through our decoders.
#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>

#include "TestPictures.h"
#include "VideoCoders.h"
#include "codectest/SignalMeasures.h"
#include "codectest/CodecPeer.h"

using namespace videotest;
using codectest::Psnr;

namespace {

[[maybe_unused]] const bool kQuiet = codectest::QuietFFmpegLog();

struct RoundTrip {
    Codec codec;
    int width;
    int height;
    double minPsnr;
};

const RoundTrip kRoundTrips[] = {
    {Codec::H264, 352, 288, 32}, {Codec::H264, 640, 480, 32}, {Codec::Mpeg4, 352, 288, 27},
    {Codec::Mpeg4, 640, 480, 27}, {Codec::Xvid, 352, 288, 27},  {Codec::Xvid, 640, 480, 27},
};

// Key frames ordered by the caller, as a receiver asking for one would.
bool Forced(int frame)
{
    return frame == 20 || frame == 40;
}

}  // namespace

class VideoRoundTrip : public PictureFixture {};

TEST_F(VideoRoundTrip, PicturesComeBack)
{
    for (const RoundTrip& rt : kRoundTrips) {
        SCOPED_TRACE(testing::Message() << Name(rt.codec) << " " << rt.width << "x" << rt.height);
        const auto& pictures = Pictures(rt.width, rt.height);
        ASSERT_EQ(pictures.size(), static_cast<std::size_t>(kFrames));
        Encoder encoder(rt.codec, rt.width, rt.height);
        Decoder decoder(rt.codec, rt.width, rt.height);
        ASSERT_TRUE(encoder.IsOpen());
        ASSERT_TRUE(decoder.IsOpen());

        std::vector<Bytes> frames;
        std::vector<int> keys;
        std::vector<Bytes> decoded;
        std::vector<double> psnr;
        for (int i = 0; i < kFrames; ++i) {
            // The first picture is a key frame because the video library asks
            // for one; the encoder makes one of its own too.
            bool key = Forced(i);
            Bytes frame;
            ASSERT_TRUE(encoder.Encode(pictures[i], frame, key)) << "frame " << i;
            ASSERT_FALSE(frame.empty());
            if (i == 0 || Forced(i)) {
                EXPECT_TRUE(key) << "frame " << i;
            }
            if (key)
                keys.push_back(i);
            frames.push_back(frame);

            // One picture out for each frame in, of the size opened.
            Bytes picture;
            ASSERT_TRUE(decoder.Decode(frame, picture)) << "frame " << i;
            ASSERT_EQ(picture.size(), pictures[i].size());
            psnr.push_back(Psnr(pictures[i], picture));
            decoded.push_back(std::move(picture));
        }
        const double mean = std::accumulate(psnr.begin(), psnr.end(), 0.0) / static_cast<double>(psnr.size());
        EXPECT_GE(mean, rt.minPsnr);
        EXPECT_GE(*std::min_element(psnr.begin(), psnr.end()), rt.minPsnr - 3);
        std::printf("%s %dx%d: mean PSNR %.1f dB\n", Name(rt.codec), rt.width, rt.height, mean);

        // A receiver that joins at the third key frame sees what the first
        // one saw from there on: the key frame carries all it needs.
        ASSERT_GE(keys.size(), 3u);
        Decoder late(rt.codec, rt.width, rt.height);
        ASSERT_TRUE(late.IsOpen());
        for (int i = keys[2]; i < kFrames; ++i) {
            Bytes picture;
            ASSERT_TRUE(late.Decode(frames[i], picture)) << "frame " << i;
            EXPECT_EQ(picture, decoded[i]) << "frame " << i;
        }
    }
}

TEST_F(VideoRoundTrip, DecoderRecoversAtKeyFrameAfterDamage)
{
    // Frames from peers get cut and scrambled; the decoder stays usable and
    // the next key frame brings the picture back exactly.
    const int w = 352, h = 288;
    const auto& pictures = Pictures(w, h);
    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(kFrames));
    for (Codec codec : kCodecs) {
        SCOPED_TRACE(Name(codec));
        Encoder encoder(codec, w, h);
        ASSERT_TRUE(encoder.IsOpen());
        std::vector<Bytes> frames;
        for (int i = 0; i < 30; ++i) {
            bool key = i == 20;
            Bytes frame;
            ASSERT_TRUE(encoder.Encode(pictures[i], frame, key));
            frames.push_back(frame);
        }
        Decoder clean(codec, w, h), damaged(codec, w, h);
        std::uint32_t noise = 12345;
        for (int i = 0; i < 30; ++i) {
            Bytes expected, picture;
            ASSERT_TRUE(clean.Decode(frames[i], expected));
            Bytes frame = frames[i];
            if (i >= 5 && i < 20) {
                // cut, then scrambled
                if (i % 2)
                    frame.resize(frame.size() / 3 + 1);
                for (std::size_t b = frame.size() / 4; b < frame.size(); b += 7) {
                    noise = noise * 1103515245u + 12345u;
                    frame[b] = static_cast<std::uint8_t>(noise >> 16);
                }
            }
            const bool ok = damaged.Decode(frame, picture);
            if (i < 5 || i >= 20) {
                ASSERT_TRUE(ok) << "frame " << i;
                EXPECT_EQ(picture, expected) << "frame " << i;
            }
        }
    }
}
