/*
 * Runs the post-processor in place over small synthetic I420 pictures of 64 x 48 and judges the
 * result by numbers instead of stored reference images. A smooth gradient is the base; overwriting
 * its odd rows gives an interlaced-looking picture, and adding pseudo-random noise gives a still
 * but noisy scene. Open fixes the size and the two switches, noise filter first and deinterlacer
 * second, and has to come before Process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "videoctrl/VideoPostProcess.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kW = 64, kH = 48;

// A smooth picture: gradients in luma and chroma.
Bytes Smooth()
{
    // I420 takes 3072 luma bytes and 1536 chroma bytes here, 4608 in all.
    Bytes p(kW * kH * 3 / 2);
    // Luma peaks at 40 + 126 + 47 = 213, so nothing wraps around in a byte.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p[y * kW + x] = static_cast<std::uint8_t>(40 + x * 2 + y);
    for (std::size_t i = kW * kH; i < p.size(); ++i)
        p[i] = static_cast<std::uint8_t>(100 + i % 20);
    return p;
}

// Two fields of different pictures: even rows the smooth one, odd rows
// bright.
Bytes Combed()
{
    Bytes p = Smooth();
    // 220 lies above every value of the smooth rows, so each odd row differs from both its
    // neighbours.
    for (int y = 1; y < kH; y += 2)
        for (int x = 0; x < kW; ++x)
            p[y * kW + x] = 220;
    return p;
}

// Mean absolute difference between neighbouring luma rows.
double LineToLine(const Bytes& p)
{
    double sum = 0;
    for (int y = 1; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            sum += std::abs(p[y * kW + x] - p[(y - 1) * kW + x]);
    // Row 0 has no row above it, hence 47 rows of 64 differences. The smooth picture gives exactly
    // 1, its step per row; the combed one gives over 90.
    return sum / ((kH - 1) * kW);
}

}  // namespace

TEST(VideoPostProcess, BothSwitchesOffLeaveThePicture)
{
    videoctrl::CVideoPostProcess pp;
    ASSERT_TRUE(pp.Open(kW, kH, false, false));
    Bytes p = Smooth();
    // Flipping bits in every fifth byte, chroma included, adds detail that any filtering would
    // disturb.
    for (std::size_t i = 0; i < p.size(); i += 5)
        p[i] ^= 0x33;
    const Bytes before = p;
    EXPECT_TRUE(pp.Process(p.data()));
    EXPECT_EQ(p, before);
    // An odd width is refused.
    EXPECT_FALSE(pp.Open(63, kH, true, false));
}

TEST(VideoPostProcess, DeinterlaceBlendsACombedPicture)
{
    const Bytes combed = Combed();
    videoctrl::CVideoPostProcess pp;
    ASSERT_TRUE(pp.Open(kW, kH, false, true));
    Bytes p = combed;
    ASSERT_TRUE(pp.Process(p.data()));
    EXPECT_LT(LineToLine(p), LineToLine(combed) / 3);
}

TEST(VideoPostProcess, NoiseFilterStillsAStillScene)
{
    // The same scene with fresh noise in every frame; the temporal filter
    // lowers what changes from frame to frame.
    const Bytes scene = Smooth();
    std::uint32_t seed = 9;
    auto noisy = [&] {
        Bytes p = scene;
        for (int i = 0; i < kW * kH; ++i) {
            // The top three bits give 0 to 7, so the noise runs from -4 to 3 and luma stays within
            // a byte. The seed is fixed, which makes each run repeat the same noise.
            seed = seed * 1664525u + 1013904223u;
            p[i] = static_cast<std::uint8_t>(p[i] + static_cast<int>(seed >> 29) - 4);
        }
        return p;
    };
    auto variance = [&](videoctrl::CVideoPostProcess* pp) {
        Bytes previous;
        double sum = 0;
        int count = 0;
        for (int f = 0; f < 30; ++f) {
            Bytes p = noisy();
            if (pp)
                pp->Process(p.data());
            // The first ten frames only let the temporal filter settle. Frames 10 to 29 are
            // counted, and previous has been filled since frame 0.
            if (f >= 10) {
                for (int i = 0; i < kW * kH; ++i) {
                    const double d = p[i] - previous[i];
                    sum += d * d;
                }
                ++count;
            }
            previous = p;
        }
        return sum / (count * kW * kH);
    };
    videoctrl::CVideoPostProcess pp;
    ASSERT_TRUE(pp.Open(kW, kH, true, false));
    const double raw = variance(nullptr);
    const double filtered = variance(&pp);
    EXPECT_LT(filtered, raw / 2) << raw << " -> " << filtered;
}

TEST(VideoPostProcess, SwitchActsFromTheNextFrame)
{
    const Bytes combed = Combed();
    videoctrl::CVideoPostProcess pp;
    ASSERT_TRUE(pp.Open(kW, kH, false, false));
    Bytes p = combed;
    pp.Process(p.data());
    EXPECT_EQ(p, combed);
    // No second Open: the switch has to work on the processor as it stands.
    pp.SetDeinterlace(true);
    EXPECT_TRUE(pp.IsDeinterlace());
    pp.Process(p.data());
    EXPECT_NE(p, combed);
    pp.SetDeinterlace(false);
    p = combed;
    pp.Process(p.data());
    EXPECT_EQ(p, combed);
}
