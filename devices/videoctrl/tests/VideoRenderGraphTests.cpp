/*
 * Drives the preview graph and the play graph against a recording factory, which logs connections,
 * samples, positions and overlay text in place of a real window. Build picks the size and format,
 * Push delivers pictures, and the tests then read from the log what arrived. The cases cover the
 * formats offered, sample times, rebuilding on a new size, the filter on size and tag, and the
 * bitmap a snapshot writes. Where time matters, a test clock is advanced by hand, so no test
 * sleeps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "RecordingSurface.h"
#include "base/TestClock.h"
#include "base/TextConv.h"
#include "nettest/ChildProcess.h"
#include "videoctrl/VideoRenderGraph.h"

using videoctrl::CVideoPlayGraph;
using videoctrl::CVideoRenderGraph;
using videotest::RecordingFactory;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Reads a little-endian 32-bit value, as bitmap headers store them. The top byte is widened to
// unsigned first, because shifting a set high bit of an int by 24 would reach the sign bit. The
// caller makes sure that four bytes exist at the offset.
std::uint32_t LE32(const Bytes& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace

TEST(VideoRenderGraph, FormatsThePinOffers)
{
    struct Row {
        const char* what;
        bool play;
        int cs;
        bool ok;
        std::uint32_t sampleSize;
        int bits;
    };
    // Sample sizes follow from the bits per pixel: 352 * 288 * 3 = 304128 for 24 bits, and 352 *
    // 288 * 3 / 2 = 152064 for 12.
    const Row rows[] = {
        {"352 x 288 RGB24 play graph", true, COLOR_SPACE_RGB24, true, 304128, 24},
        {"352 x 288 YV12 play graph", true, COLOR_SPACE_YV12, true, 152064, 12},
        {"352 x 288 I420 preview graph", false, COLOR_SPACE_I420, true, 152064, 12},
        {"RGB32 has no sub-type to offer", true, COLOR_SPACE_RGB32, false, 0, 0},
        {"nor has YUY2", true, COLOR_SPACE_YUY2, false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RecordingFactory factory;
        CVideoPlayGraph play(factory);
        CVideoRenderGraph preview(factory);
        // Only the play graph is told a colour space; the preview graph takes none, so cs is
        // unused in its row.
        const bool ok = row.play ? play.Build(nullptr, 352, 288, static_cast<COLOR_SPACE_TYPE>(row.cs))
                                 : preview.Build(nullptr, 352, 288);
        EXPECT_EQ(ok, row.ok);
        if (!ok) {
            // The play graph reports the size asked for even so.
            EXPECT_EQ(play.Width(), 352);
            EXPECT_FALSE(play.IsRunning());
            continue;
        }
        // A successful build connects exactly once, so entry 0 is the connection of this row.
        ASSERT_EQ(factory.log->connects.size(), 1u);
        EXPECT_EQ(factory.log->connects[0].sampleSize, row.sampleSize);
        EXPECT_EQ(factory.log->connects[0].bitsPerPixel, row.bits);
    }
}

TEST(VideoRenderGraph, PushTimesAndDiscontinuities)
{
    // The clock starts at 5000, yet the first sample starts at 0: times count from the first push,
    // not from the clock.
    CTestClock clock(5000);
    RecordingFactory factory;
    CVideoRenderGraph graph(factory);
    ASSERT_TRUE(graph.Build(nullptr, 16, 16));
    const Bytes picture(16 * 16 * 3 / 2, 77);
    struct Row {
        std::uint32_t advance;
        bool discontinuity;
        std::int64_t start;
    };
    // Starts are in units of 100 ns, 10000 to a millisecond, and add up over the rows: 40 ms gives
    // 400000, and 40 + 1500 = 1540 ms gives 15400000.
    const Row rows[] = {
        {0, true, 0},               // the first push is the origin
        {40, false, 400000},        //
        {1500, true, 15400000},     // 1500 ms after the previous one
        {900, false, 24400000},     // 900 ms: the same segment
        {1000, false, 34400000},    // exactly 1000 ms is not more
        {1001, true, 44410000},
    };
    for (const Row& row : rows) {
        // The clock moves before the push, so advance is the gap since the previous picture. That
        // gap alone decides whether a discontinuity is flagged.
        clock.Advance(row.advance);
        graph.Push(picture.data(), static_cast<std::uint32_t>(picture.size()));
        const auto s = factory.log->Last();
        EXPECT_EQ(s.discontinuity, row.discontinuity) << row.start;
        EXPECT_EQ(s.start, row.start);
        EXPECT_EQ(s.stop, row.start + 1);
        EXPECT_TRUE(s.syncPoint);
        EXPECT_EQ(s.bytes, picture);
    }
    // One segment for each discontinuity in the table: the first push, the gap of 1500 ms and the
    // gap of 1001 ms.
    EXPECT_EQ(factory.log->segments, 3);

    // Null, empty and 4 MiB pictures are refused; a torn-down graph ignores pushes.
    const std::size_t before = factory.log->SampleCount();
    graph.Push(nullptr, 100);
    graph.Push(picture.data(), 0);
    const Bytes huge(4 * 1024 * 1024, 0);
    graph.Push(huge.data(), static_cast<std::uint32_t>(huge.size()));
    graph.TearDown();
    graph.Push(picture.data(), static_cast<std::uint32_t>(picture.size()));
    EXPECT_EQ(factory.log->SampleCount(), before);
    EXPECT_EQ(graph.Width(), 0);
}

TEST(VideoRenderGraph, ResizeToTheSameSizeRebuildsNothing)
{
    RecordingFactory factory;
    CVideoRenderGraph graph(factory);
    ASSERT_TRUE(graph.Build(nullptr, 352, 288));
    EXPECT_TRUE(graph.Resize(352, 288));
    EXPECT_EQ(factory.creations.load(), 1);
    EXPECT_TRUE(graph.Resize(176, 144));
    // A new size creates a second surface and destroys the first, so one is left alive.
    EXPECT_EQ(factory.creations.load(), 2);
    EXPECT_EQ(factory.log->destroyed, 1);
    EXPECT_EQ(graph.Width(), 176);
    // When the factory fails during a resize, the old graph is not kept: the graph ends up stopped
    // with width 0.
    factory.fail = true;
    EXPECT_FALSE(graph.Resize(320, 240));
    EXPECT_FALSE(graph.IsRunning());
    EXPECT_EQ(graph.Width(), 0);
}

TEST(VideoPlayGraph, ShowsOnlyPicturesOfItsSizeAndTag)
{
    RecordingFactory factory;
    CVideoPlayGraph graph(factory);
    Bytes i420(32 * 16 * 3 / 2, 0);
    // The first row rises from 16 at the left to 47 at the right, which lets the checks below tell
    // its two ends apart.
    for (std::size_t i = 0; i < 32 * 16; ++i)
        i420[i] = static_cast<std::uint8_t>(16 + i % 200);
    // Chroma of 128 is neutral, so the RGB result is pure grey.
    std::fill(i420.begin() + 32 * 16, i420.end(), 128);
    // Before a build nothing is shown and the overlay does nothing.
    EXPECT_FALSE(graph.Push(i420.data(), static_cast<std::uint32_t>(i420.size()), 32, 16));
    graph.SetOSDText(nullptr, L"Hello");
    EXPECT_TRUE(factory.log->overlay.empty());
    EXPECT_EQ(graph.SetVideoPosition(0, 0, 10, 10), 0);
    EXPECT_EQ(graph.RepaintVideo(nullptr, nullptr), 0);

    // The last argument, 7, is the tag of this build; a push has to carry the same one to be
    // shown.
    ASSERT_TRUE(graph.Build(nullptr, 32, 16, COLOR_SPACE_RGB24, 7));
    EXPECT_TRUE(graph.Push(i420.data(), static_cast<std::uint32_t>(i420.size()), 32, 16, 7));
    // Each of these three pushes is wrong in one respect only: the tag, the width, then a buffer
    // one byte short. None of them may reach the log.
    EXPECT_FALSE(graph.Push(i420.data(), static_cast<std::uint32_t>(i420.size()), 32, 16, 6));
    EXPECT_FALSE(graph.Push(i420.data(), static_cast<std::uint32_t>(i420.size()), 16, 16, 7));
    EXPECT_FALSE(graph.Push(i420.data(), static_cast<std::uint32_t>(i420.size() - 1), 32, 16, 7));
    ASSERT_EQ(factory.log->SampleCount(), 1u);
    // RGB24 goes bottom-up: the picture's first row is the sample's last.
    const auto s = factory.log->Last();
    ASSERT_EQ(s.bytes.size(), 32u * 16 * 3);
    // Row 15 of the sample starts at byte 15 * 32 * 3 = 1440 and holds the picture's row 0; its
    // last pixel lies 93 bytes further on.
    EXPECT_EQ(s.bytes[15 * 32 * 3], 0);     // Y 16: black
    EXPECT_GT(s.bytes[15 * 32 * 3 + 31 * 3], 0);

    graph.SetOSDText(nullptr, L"Hello");
    EXPECT_EQ(factory.log->overlay, L"Hello");
    graph.ClearOSDText();
    EXPECT_TRUE(factory.log->overlay.empty());
    EXPECT_EQ(graph.SetVideoPosition(1, 2, 3, 4), 1);
    EXPECT_EQ(factory.log->positions.back(), (std::vector<int>{1, 2, 3, 4}));

    // YV12 pictures go on as pushed.
    ASSERT_TRUE(graph.Build(nullptr, 32, 16, COLOR_SPACE_YV12, 8));
    // The rebuild changed the tag to 8, so the push has to change with it.
    EXPECT_TRUE(graph.Push(i420.data(), static_cast<std::uint32_t>(i420.size()), 32, 16, 8));
    EXPECT_EQ(factory.log->Last().bytes, i420);
}

TEST(VideoPlayGraph, SnapshotBitmap)
{
    nettest::CTempDir dir;
    RecordingFactory factory;
    CVideoPlayGraph graph(factory);
    const std::string path = dir.File("snap \xE4\xB8\xAD.bmp");  // a UTF-8 name
    // Without a build there is nothing to save.
    EXPECT_FALSE(graph.SaveSnapshot(FSPath2WCS(path)));

    const int w = 320, h = 240;
    ASSERT_TRUE(graph.Build(nullptr, w, h, COLOR_SPACE_RGB24));
    // No picture yet.
    EXPECT_FALSE(graph.SaveSnapshot(FSPath2WCS(path)));
    // All bytes start at 128 and only luma is overwritten, which leaves the chroma neutral.
    Bytes i420(w * h * 3 / 2, 128);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            i420[y * w + x] = static_cast<std::uint8_t>(y < h / 2 ? 235 : 16);
    ASSERT_TRUE(graph.Push(i420.data(), static_cast<std::uint32_t>(i420.size()), w, h));
    ASSERT_TRUE(graph.SaveSnapshot(FSPath2WCS(path)));
    const Bytes file = ReadAll(path);
    // A 14-byte file header, a 40-byte info header and 320 * 240 * 4 = 307200 bytes of pixels.
    ASSERT_EQ(file.size(), 14u + 40 + 307200);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // Header fields by offset: 2 is the file size, 10 the start of the pixels (14 + 40 = 54), 18
    // the width, 22 the height and 28 the bits per pixel. A positive height marks a bottom-up
    // bitmap.
    EXPECT_EQ(LE32(file, 2), file.size());
    EXPECT_EQ(LE32(file, 10), 54u);
    EXPECT_EQ(LE32(file, 18), static_cast<std::uint32_t>(w));
    EXPECT_EQ(LE32(file, 22), static_cast<std::uint32_t>(h));
    EXPECT_EQ(file[28], 32);
    // Bottom-up: the first stored row is the picture's black bottom, the
    // last its white top.
    EXPECT_EQ(file[54], 0);
    EXPECT_EQ(file[54 + (h - 1) * w * 4], 255);

    // A path that cannot be written gives false.
    EXPECT_FALSE(graph.SaveSnapshot(FSPath2WCS(dir.File("no/such/folder/snap.bmp"))));
}
