/*
 * Checks the conversions between raw camera or screen formats, Motion JPEG and I420, and the way
 * back to RGB24 for display. The first tests work on small tables and hand-made pictures: which
 * sizes, types and lengths are accepted, how rows are flipped, and what the outputs hold after a
 * refusal. A longer one surrounds destinations with guard bytes and runs many sizes through each
 * conversion. The last group feeds the same raw bytes to the ffmpeg command line and to this
 * library, then compares the results, exactly where no scaling is involved and by PSNR otherwise.
 * It is skipped where ffmpeg is not installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "codectest/CodecPeer.h"
#include "codectest/SignalMeasures.h"
#include "interfaces/I420Converter.h"
#include "nettest/ChildProcess.h"
#include "videoctrl/I420Convert.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using videoctrl::PictureSize;

[[maybe_unused]] const bool g_quiet = codectest::QuietFFmpegLog();

// Ends a converter in the two steps its interface asks for, Release and then DeleteThis, instead
// of a plain delete. A unique_ptr does not call its deleter on null, so a refused creation can be
// held in a ConverterPtr too.
struct ConverterDeleter {
    void operator()(II420Converter* c) const
    {
        c->Release();
        c->DeleteThis();
    }
};
using ConverterPtr = std::unique_ptr<II420Converter, ConverterDeleter>;

// A deterministic picture of n bytes that is not flat.
Bytes Noise(std::size_t n, std::uint32_t seed = 1)
{
    Bytes b(n);
    for (auto& v : b) {
        // A linear congruential step whose unsigned overflow simply wraps. The top byte is taken
        // because the low bits of such a generator repeat after short periods. The same seed gives
        // the same picture on every run.
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<std::uint8_t>(seed >> 24);
    }
    return b;
}

}  // namespace

TEST(ConvertToI420, Table)
{
    struct Row {
        const char* what;
        int type;
        std::uint16_t width, height;
        std::uint32_t length;
        bool ok;
        std::uint32_t outLength;
    };
    // The accepted lengths follow from 4 x 2 = 8 pixels: 24 bytes at three a pixel, 32 at four, 16
    // at two. The I420 result is 8 luma bytes and two chroma planes of 2, so 12. A length must
    // match exactly here, one byte more being refused as well.
    const Row rows[] = {
        {"4 x 2 RGB24 of its length", COLOR_SPACE_RGB24, 4, 2, 24, true, 12},
        {"one byte short", COLOR_SPACE_RGB24, 4, 2, 23, false, 0},
        {"one byte long", COLOR_SPACE_RGB24, 4, 2, 25, false, 0},
        {"RGB32", COLOR_SPACE_RGB32, 4, 2, 32, true, 12},
        {"YUY2", COLOR_SPACE_YUY2, 4, 2, 16, true, 12},
        {"I420 is not a source here", COLOR_SPACE_I420, 4, 2, 12, false, 0},
        {"nor YV12", COLOR_SPACE_YV12, 4, 2, 12, false, 0},
        {"nor MJPG", COLOR_SPACE_MJPG, 4, 2, 24, false, 0},
        {"an odd size has no 4:2:0 picture", COLOR_SPACE_RGB24, 3, 3, 27, false, 0},
    };
    // Longer than the largest length in the table, so no row claims bytes that are not there.
    const Bytes source = Noise(64);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Both outputs start with values that no call would leave behind, so a refusal has to set
        // the pointer to null and the length to 0 itself. On success the caller owns the array and
        // frees it with delete[], which does nothing for null.
        std::uint8_t* out = reinterpret_cast<std::uint8_t*>(1);
        std::uint32_t outLength = 99;
        EXPECT_EQ(ConvertToI420(row.width, row.height, source.data(), row.length,
                                static_cast<COLOR_SPACE_TYPE>(row.type), &out, outLength),
                  row.ok);
        EXPECT_EQ(outLength, row.outLength);
        EXPECT_EQ(out != nullptr, row.ok);
        delete[] out;
    }
    std::uint8_t* out = nullptr;
    std::uint32_t outLength = 5;
    // The length would fit the size, so the missing source is the sole reason to refuse, and the
    // old 5 must still be cleared.
    EXPECT_FALSE(ConvertToI420(4, 2, nullptr, 24, COLOR_SPACE_RGB24, &out, outLength));
    EXPECT_EQ(outLength, 0u);
}

TEST(CopyI420Planes, FlipOf4x2)
{
    // Luma rows 0 and 1, one chroma row each.
    const Bytes src = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    for (bool flip : {false, true}) {
        Bytes dst(12, 0);
        // Plane offsets for 4 x 2: luma fills bytes 0 to 7, then each chroma plane is a single row
        // of 2 bytes, at 8 and at 10. A flip therefore swaps the two luma rows and leaves the
        // chroma as it was.
        videoctrl::CopyI420Planes(dst.data(), dst.data() + 8, dst.data() + 10, 4, 2, src.data(), src.data() + 8,
                                  src.data() + 10, 4, 2, 4, 2, flip);
        EXPECT_EQ(dst, flip ? Bytes({5, 6, 7, 8, 1, 2, 3, 4, 9, 10, 11, 12}) : src) << flip;
    }
}

TEST(ConvertToI420, BottomUpRedRowComesOutLast)
{
    const int w = 16, h = 8;
    // All zero is a black picture, on which one row is then painted.
    Bytes rgb(PictureSize(COLOR_SPACE_RGB24, w, h), 0);
    for (int x = 0; x < w; ++x)
        rgb[x * 3 + 2] = 255;  // first row in memory: red (B, G, R)
    std::uint8_t* out = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(
        ConvertToI420(w, h, rgb.data(), static_cast<std::uint32_t>(rgb.size()), COLOR_SPACE_RGB24, &out, length));
    // Takes over the array so that it is freed at the end of the test. The raw pointer stays valid
    // for the reads below.
    std::unique_ptr<std::uint8_t[]> picture(out);
    // Red is Y 81, V 240 in limited range; black Y 16.
    EXPECT_NEAR(out[(h - 1) * w], 81, 2);
    // Row 0 of the result is the last row in memory, which is black. The red row lands at (8 - 1)
    // * 16 = 112, and the row just above it must be black again, so the red has not spread.
    EXPECT_NEAR(out[0], 16, 1);
    EXPECT_NEAR(out[(h - 2) * w], 16, 1);
}

TEST(I420Converter, CreationRefusals)
{
    struct Row {
        int type;
        int sw, sh, dw, dh;
        bool ok;
    };
    // One accepted row for each source type, some scaled and some not, then the refusals: a type
    // that is no source, a size of zero, a negative one, and an odd width, which has no 4:2:0
    // layout.
    const Row rows[] = {
        {COLOR_SPACE_I420, 352, 288, 352, 288, true},
        {COLOR_SPACE_RGB24, 640, 480, 352, 288, true},
        {COLOR_SPACE_RGB32, 320, 240, 320, 240, true},
        {COLOR_SPACE_YUY2, 640, 480, 176, 144, true},
        {COLOR_SPACE_MJPG, 640, 480, 352, 288, true},
        {COLOR_SPACE_YV12, 352, 288, 352, 288, false},
        {6, 352, 288, 352, 288, false},
        {COLOR_SPACE_I420, 0, 288, 352, 288, false},
        {COLOR_SPACE_I420, 352, 288, -2, 288, false},
        {COLOR_SPACE_I420, 351, 288, 352, 288, false},
    };
    for (const Row& row : rows) {
        ConverterPtr c(CreateI420Converter(static_cast<COLOR_SPACE_TYPE>(row.type), row.sw, row.sh, row.dw, row.dh));
        EXPECT_EQ(c != nullptr, row.ok) << row.type << " " << row.sw << "x" << row.sh;
    }
}

TEST(I420Converter, SameSizeI420IsCopied)
{
    const Bytes src = Noise(PictureSize(COLOR_SPACE_I420, 352, 288), 7);
    ConverterPtr c(CreateI420Converter(COLOR_SPACE_I420, 352, 288, 352, 288));
    ASSERT_TRUE(c);
    Bytes dst(src.size(), 0);
    // The length works both ways: it goes in as the room in the destination and comes back as the
    // bytes written.
    std::uint32_t length = static_cast<std::uint32_t>(dst.size());
    ASSERT_TRUE(c->ConvertToI420(src.data(), static_cast<std::uint32_t>(src.size()), dst.data(), &length));
    EXPECT_EQ(dst, src);
    EXPECT_EQ(length, dst.size());
}

TEST(I420Converter, ShortSourcesAndSmallDestinations)
{
    struct Row {
        int type;
        std::uint32_t length;
        bool ok;
    };
    const int w = 64, h = 48;
    // At 64 x 48 a picture takes 4608 bytes as I420, 9216 as RGB24, 12288 as RGB32 and 6144 as
    // YUY2. Unlike the exported function, a converter accepts a source that is too long.
    const Row rows[] = {
        {COLOR_SPACE_I420, PictureSize(COLOR_SPACE_I420, w, h), true},
        {COLOR_SPACE_I420, PictureSize(COLOR_SPACE_I420, w, h) - 1, false},
        {COLOR_SPACE_RGB24, PictureSize(COLOR_SPACE_RGB24, w, h) - 1, false},
        {COLOR_SPACE_RGB32, PictureSize(COLOR_SPACE_RGB32, w, h) / 2, false},
        {COLOR_SPACE_YUY2, PictureSize(COLOR_SPACE_YUY2, w, h) - 2, false},
        // A camera buffer longer than the picture is read as far as needed.
        {COLOR_SPACE_YUY2, PictureSize(COLOR_SPACE_YUY2, w, h) + 100, true},
    };
    // RGB32 is the largest format in the table, so with 100 bytes more this one buffer covers each
    // row's length.
    const Bytes src = Noise(PictureSize(COLOR_SPACE_RGB32, w, h) + 100);
    for (const Row& row : rows) {
        ConverterPtr c(CreateI420Converter(static_cast<COLOR_SPACE_TYPE>(row.type), w, h, 32, 24));
        ASSERT_TRUE(c);
        Bytes dst(PictureSize(COLOR_SPACE_I420, 32, 24), 0xEE);
        std::uint32_t length = static_cast<std::uint32_t>(dst.size());
        EXPECT_EQ(c->ConvertToI420(src.data(), row.length, dst.data(), &length), row.ok) << row.type;
        // A destination that cannot hold the picture is refused.
        length = static_cast<std::uint32_t>(dst.size() - 1);
        // The length is set again because the call before may have changed it. This check tells
        // something new on the rows whose source is accepted, where the missing byte of room is
        // the only reason left to refuse.
        EXPECT_FALSE(c->ConvertToI420(src.data(), row.length, dst.data(), &length));
    }
}

// libswscale writes whole blocks of pixels past a row's end; a destination
// of exactly the picture's size is followed here by guard bytes that must
// come back untouched. The sizes are those a peer's key frame may announce:
// the 42 x 256 of a frame that once overran the play path's RGB24 picture,
// the smallest ones, widths that are no multiple of 16, and the largest the
// player takes; odd ones have no 4:2:0 layout and are refused.
TEST(PictureToRGB, EverySizeStaysInsideItsBuffers)
{
    struct Row {
        int w, h;
        bool ok;
    };
    const Row rows[] = {
        {42, 256, true}, {2, 2, true},     {16, 16, true},   {18, 14, true}, {350, 290, true}, {1920, 728, true},
        {1, 1, false},   {43, 256, false}, {42, 255, false}, {0, 2, false},  {8194, 2, false},
    };
    constexpr std::size_t kGuard = 256;
    constexpr std::uint8_t kMark = 0xA5;
    // True when each byte from the given index to the end still holds the mark. An accepted
    // conversion is checked from the picture's end, a refused one from 0, as it may write nothing
    // at all.
    const auto guardIntact = [](const Bytes& b, std::size_t from) {
        for (std::size_t i = from; i < b.size(); ++i)
            if (b[i] != kMark)
                return false;
        return true;
    };
    // One converter serves all the rows, so it also has to cope with a new size, and with a
    // refusal, between two good conversions.
    videoctrl::CPictureToRGB convert;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.w) + "x" + std::to_string(row.h));
        const auto w = static_cast<std::uint32_t>(std::max(row.w, 0)), h = static_cast<std::uint32_t>(row.h);
        const std::size_t in = PictureSize(COLOR_SPACE_I420, w, h), out = PictureSize(COLOR_SPACE_RGB24, w, h);
        const Bytes i420 = Noise(in);
        Bytes yv12 = i420;
        if (row.ok) {
            const std::size_t y = std::size_t{w} * h, c = y / 4;
            // YV12 holds the same planes as I420 with the two chroma planes exchanged. For 42 x
            // 256 the luma is 10752 bytes and each chroma plane 2688, so the bytes from 10752 move
            // to 13440, and those from 13440 move to 10752.
            std::copy(i420.begin() + static_cast<std::ptrdiff_t>(y), i420.begin() + static_cast<std::ptrdiff_t>(y + c),
                      yv12.begin() + static_cast<std::ptrdiff_t>(y + c));
            std::copy(i420.begin() + static_cast<std::ptrdiff_t>(y + c), i420.end(),
                      yv12.begin() + static_cast<std::ptrdiff_t>(y));
        }
        Bytes bottomUp(out + kGuard, kMark), topDown(out + kGuard, kMark), fromYV12(out + kGuard, kMark);
        // The destination is announced as exactly the picture's size, although 256 guard bytes
        // follow it in memory. The last argument chooses bottom-up rows.
        EXPECT_EQ(convert.Convert(COLOR_SPACE_I420, row.w, row.h, i420.data(), in, bottomUp.data(), out, true), row.ok);
        EXPECT_EQ(convert.Convert(COLOR_SPACE_I420, row.w, row.h, i420.data(), in, topDown.data(), out, false), row.ok);
        EXPECT_EQ(convert.Convert(COLOR_SPACE_YV12, row.w, row.h, yv12.data(), in, fromYV12.data(), out, true), row.ok);
        EXPECT_TRUE(guardIntact(bottomUp, row.ok ? out : 0));
        EXPECT_TRUE(guardIntact(topDown, row.ok ? out : 0));
        EXPECT_TRUE(guardIntact(fromYV12, row.ok ? out : 0));
        // The checks below need a real picture: they compare its pixels and take one byte off its
        // size.
        if (!row.ok)
            continue;
        // Only the order of the chroma planes differed between the two sources, so the pictures
        // must agree byte for byte.
        EXPECT_EQ(fromYV12, bottomUp);
        // Bottom-up B, G, R rows are the top-down R, G, B rows in reverse, to
        // the last pixel of a row that is no whole number of blocks.
        const std::size_t stride = std::size_t{w} * 3;
        int worst = 0;
        const auto off = [](std::uint8_t a, std::uint8_t b) { return std::abs(int{a} - int{b}); };
        for (std::size_t r = 0; r < h; ++r)
            for (std::size_t x = 0; x < stride; x += 3) {
                // Row r counted from one end is row h - 1 - r from the other. Within a pixel, blue
                // and red change places, so byte 0 is held against byte 2 and green against green.
                const std::uint8_t* a = bottomUp.data() + r * stride + x;
                const std::uint8_t* b = topDown.data() + (h - 1 - r) * stride + x;
                worst = std::max({worst, off(a[0], b[2]), off(a[1], b[1]), off(a[2], b[0])});
            }
        // Keeping the largest difference, instead of stopping at the first, lets a failure say how
        // far apart the pictures are.
        EXPECT_EQ(worst, 0);
        // Buffers with the room to be converted in place give the same
        // pictures and nothing past the room.
        const std::size_t room = videoctrl::kSwsTailBytes;
        // The source gets the same extra room behind its picture as the destination, and both
        // calls below announce the longer sizes.
        Bytes roomy = i420;
        roomy.resize(in + room);
        for (bool up : {true, false}) {
            Bytes inPlace(out + room + kGuard, kMark);
            EXPECT_TRUE(convert.Convert(COLOR_SPACE_I420, row.w, row.h, roomy.data(), roomy.size(), inPlace.data(),
                                        out + room, up));
            // Bytes inside the room may be overwritten, so the guard is only looked at behind it.
            // The picture in front must equal the one made without the room.
            EXPECT_TRUE(guardIntact(inPlace, out + room));
            EXPECT_TRUE(std::equal(inPlace.begin(), inPlace.begin() + static_cast<std::ptrdiff_t>(out),
                                   (up ? bottomUp : topDown).begin()));
        }
        // A source or a destination one byte short is refused untouched.
        Bytes small(out - 1 + kGuard, kMark);
        // The destination is large enough here, so the source's missing byte alone must cause the
        // refusal. The next call turns this round, and its destination is checked from its first
        // byte.
        EXPECT_FALSE(convert.Convert(COLOR_SPACE_I420, row.w, row.h, i420.data(), in - 1, topDown.data(), out, true));
        EXPECT_FALSE(convert.Convert(COLOR_SPACE_I420, row.w, row.h, i420.data(), in, small.data(), out - 1, true));
        EXPECT_TRUE(guardIntact(small, 0));

        // The conversions into I420, fixed-size and through a converter.
        Bytes rgb(out);
        // Copied without the guard bytes, so the source ends where the picture ends, and a read
        // beyond it would show under a memory checker.
        std::copy(bottomUp.begin(), bottomUp.begin() + static_cast<std::ptrdiff_t>(out), rgb.begin());
        const Bytes rgb32 = Noise(PictureSize(COLOR_SPACE_RGB32, w, h)),
                    yuy2 = Noise(PictureSize(COLOR_SPACE_YUY2, w, h));
        Bytes back(in + kGuard, kMark);
        // These three take no buffer lengths, so the caller has to supply buffers of the full
        // size. The destination is reused from call to call, which is sound because the guard is
        // checked after each one.
        EXPECT_TRUE(videoctrl::ConvertRGB24ToI420(row.w, row.h, rgb.data(), back.data(), true));
        EXPECT_TRUE(guardIntact(back, in));
        EXPECT_TRUE(videoctrl::ConvertRGB32ToI420(row.w, row.h, rgb32.data(), back.data(), true));
        EXPECT_TRUE(guardIntact(back, in));
        EXPECT_TRUE(videoctrl::ConvertYUY2ToI420(row.w, row.h, yuy2.data(), back.data()));
        EXPECT_TRUE(guardIntact(back, in));
        // The source size stays fixed while the destination takes each size of the table, so the
        // scaler's output is tried on narrow, wide and uneven rows, both shrinking and enlarging.
        for (int type : {COLOR_SPACE_I420, COLOR_SPACE_RGB24}) {
            ConverterPtr scaler(CreateI420Converter(static_cast<COLOR_SPACE_TYPE>(type), 352, 288, row.w, row.h));
            ASSERT_TRUE(scaler);
            const Bytes source = Noise(PictureSize(static_cast<COLOR_SPACE_TYPE>(type), 352, 288));
            std::uint32_t length = static_cast<std::uint32_t>(in);
            EXPECT_TRUE(
                scaler->ConvertToI420(source.data(), static_cast<std::uint32_t>(source.size()), back.data(), &length));
            EXPECT_TRUE(guardIntact(back, in));
        }
    }
}

class ConversionPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a machine without ffmpeg reports
        // a skip and not a failure.
        if (!codectest::HaveFFmpeg())
            GTEST_SKIP() << "ffmpeg is needed";
    }

    // What the ffmpeg command line makes of one raw picture. Its scaler runs
    // on one thread, as ours does: slices on several threads round the rows
    // at their borders differently.
    Bytes FFmpeg(const Bytes& raw, const std::string& pixFmt, int w, int h, const std::string& filters)
    {
        // The names are the same on every call, so each run overwrites the files of the one
        // before. The result must be read back before the next call.
        const std::string in = m_dir.File("in.raw"), out = m_dir.File("out.yuv");
        codectest::WriteFile(in, raw);
        const auto r = codectest::Run({"ffmpeg",
                                       "-v",
                                       "error",
                                       "-y",
                                       "-f",
                                       "rawvideo",
                                       "-pix_fmt",
                                       pixFmt,
                                       "-s",
                                       std::to_string(w) + "x" + std::to_string(h),
                                       "-i",
                                       in,
                                       "-filter_threads",
                                       "1",
                                       "-vf",
                                       filters,
                                       "-pix_fmt",
                                       "yuv420p",
                                       "-f",
                                       "rawvideo",
                                       out});
        // An ASSERT cannot be used in a function that returns a value. After a failure the caller
        // goes on, and its own comparison of sizes stops the test.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return codectest::ReadFile(out);
    }

    nettest::CTempDir m_dir;
};

TEST_F(ConversionPeer, EachConversionAsTheCommandLineMakesIt)
{
    struct Row {
        int type;
        const char* pixFmt;
        int sw, sh, dw, dh;
    };
    // RGB24 and RGB32 lie in memory as B, G, R, hence ffmpeg's bgr names. Each RGB and YUY2 format
    // comes once at its own size and once scaled down, while I420 is only scaled.
    const Row rows[] = {
        {COLOR_SPACE_RGB24, "bgr24", 320, 240, 320, 240},  {COLOR_SPACE_RGB24, "bgr24", 640, 480, 352, 288},
        {COLOR_SPACE_RGB32, "bgr0", 320, 240, 320, 240},   {COLOR_SPACE_RGB32, "bgr0", 352, 288, 176, 144},
        {COLOR_SPACE_YUY2, "yuyv422", 320, 240, 320, 240}, {COLOR_SPACE_YUY2, "yuyv422", 640, 480, 352, 288},
        {COLOR_SPACE_I420, "yuv420p", 640, 480, 320, 240},
    };
    // A smooth picture, as a camera gives: gradients, not noise.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pixFmt + std::string(" ") + std::to_string(row.sw) + "->" + std::to_string(row.dw));
        const auto type = static_cast<COLOR_SPACE_TYPE>(row.type);
        Bytes raw(PictureSize(type, row.sw, row.sh));
        // Values climb by 7/5 a byte, with 3 more for every 2 * sw bytes, and wrap at 256. For sw
        // 320, byte 640 is 896 + 3 = 899, which wraps to 131.
        for (std::size_t i = 0; i < raw.size(); ++i)
            raw[i] = static_cast<std::uint8_t>((i * 7 / 5 + (i / (row.sw * 2)) * 3) & 0xFF);
        // Comparing the widths is enough for this table, since the heights are equal wherever the
        // widths are.
        const bool same = row.sw == row.dw;
        const bool bottomUp = type == COLOR_SPACE_RGB24 || type == COLOR_SPACE_RGB32;
        // The library takes RGB rows as bottom-up but ffmpeg reads them top-down, so they are
        // flipped first. The scaled RGB24 row gives vflip,scale=352:288:flags=bilinear.
        std::string filters = std::string(bottomUp ? "vflip," : "") + "scale=" + std::to_string(row.dw) + ":" +
                              std::to_string(row.dh) + ":flags=" + (same ? "neighbor" : "bilinear");
        const Bytes expected = FFmpeg(raw, row.pixFmt, row.sw, row.sh, filters);
        ConverterPtr c(CreateI420Converter(type, row.sw, row.sh, row.dw, row.dh));
        ASSERT_TRUE(c);
        Bytes ours(PictureSize(COLOR_SPACE_I420, row.dw, row.dh));
        std::uint32_t length = static_cast<std::uint32_t>(ours.size());
        ASSERT_TRUE(c->ConvertToI420(raw.data(), static_cast<std::uint32_t>(raw.size()), ours.data(), &length));
        ASSERT_EQ(expected.size(), ours.size());
        if (same) {
            std::size_t diff = 0, first = 0;
            // The count goes up on every difference, but the position is stored only while the
            // count was still 0, so it stays at the first one.
            for (std::size_t i = 0; i < ours.size(); ++i)
                if (ours[i] != expected[i] && !diff++)
                    first = i;
            EXPECT_EQ(diff, 0u) << "first at " << first << " of " << ours.size();
        } else
            EXPECT_GE(codectest::Psnr(ours, expected), 45);

        // The exported function keeps the picture's size and refuses I420, so scaled rows and I420
        // have nothing to compare here.
        if (same && type != COLOR_SPACE_I420) {
            // The export makes the same picture.
            std::uint8_t* out = nullptr;
            std::uint32_t outLength = 0;
            ASSERT_TRUE(ConvertToI420(static_cast<std::uint16_t>(row.sw), static_cast<std::uint16_t>(row.sh),
                                      raw.data(), static_cast<std::uint32_t>(raw.size()), type, &out, outLength));
            std::unique_ptr<std::uint8_t[]> owned(out);
            // Built from the returned length, so a wrong length fails the comparison just as a
            // wrong byte does.
            EXPECT_EQ(Bytes(out, out + outLength), expected);
        }
    }
}

TEST_F(ConversionPeer, PlayPathRGB24AsTheCommandLineMakesIt)
{
    const int w = 352, h = 288;
    // The at call throws if no picture was made, which fails the test instead of reading from an
    // empty list.
    const Bytes i420 = codectest::TestPictures(m_dir.Path(), w, h, 1).at(0);
    const std::string in = m_dir.File("pic.yuv"), out = m_dir.File("pic.rgb");
    codectest::WriteFile(in, i420);
    // The flip stands at the end here, because it is the RGB output that has to be bottom-up. The
    // I420 source is top-down already.
    ASSERT_EQ(codectest::Run({"ffmpeg",
                              "-v",
                              "error",
                              "-y",
                              "-f",
                              "rawvideo",
                              "-pix_fmt",
                              "yuv420p",
                              "-s",
                              "352x288",
                              "-i",
                              in,
                              "-filter_threads",
                              "1",
                              "-vf",
                              "scale=flags=neighbor,vflip",
                              "-pix_fmt",
                              "bgr24",
                              "-f",
                              "rawvideo",
                              out})
                  .exitCode,
              0);
    Bytes ours(PictureSize(COLOR_SPACE_RGB24, w, h));
    ASSERT_TRUE(videoctrl::ConvertI420ToRGB24(w, h, i420.data(), ours.data()));
    // No scaling takes place, so every byte must match, not merely come close.
    EXPECT_EQ(ours, codectest::ReadFile(out));
}

TEST_F(ConversionPeer, MotionJpeg)
{
    // A small JPEG of a 640 x 480 picture: far fewer bytes than the picture.
    const std::string jpeg = m_dir.File("frame.jpg");
    ASSERT_EQ(codectest::Run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x480", "-frames:v",
                              "1", "-q:v", "20", jpeg})
                  .exitCode,
              0);
    const Bytes frame = codectest::ReadFile(jpeg);
    // The raw picture would be 460800 bytes and the limit here is 76800. This makes sure that a
    // Motion JPEG source is not held to the length of a raw picture.
    ASSERT_LT(frame.size(), 640u * 480 / 4);
    ConverterPtr same(CreateI420Converter(COLOR_SPACE_MJPG, 640, 480, 640, 480));
    ASSERT_TRUE(same);
    Bytes full(PictureSize(COLOR_SPACE_I420, 640, 480));
    std::uint32_t length = static_cast<std::uint32_t>(full.size());
    ASSERT_TRUE(same->ConvertToI420(frame.data(), static_cast<std::uint32_t>(frame.size()), full.data(), &length));
    const auto decoded = codectest::DecodeToI420(jpeg, 640, 480);
    ASSERT_EQ(decoded.size(), 1u);
    // Two decoding paths may round differently, so the pictures only need to be close.
    EXPECT_GE(codectest::Psnr(full, decoded[0]), 35);

    ConverterPtr scaled(CreateI420Converter(COLOR_SPACE_MJPG, 640, 480, 352, 288));
    ASSERT_TRUE(scaled);
    Bytes small(PictureSize(COLOR_SPACE_I420, 352, 288), 0xEE);
    length = static_cast<std::uint32_t>(small.size());
    ASSERT_TRUE(scaled->ConvertToI420(frame.data(), static_cast<std::uint32_t>(frame.size()), small.data(), &length));

    // Corrupt and cut frames give false and leave the destination unwritten.
    Bytes corrupt = frame;
    // The first two bytes, the JPEG start marker, are kept, so the frame still begins like a JPEG
    // and fails only in what follows. The frame must have at least 400 bytes for this loop.
    for (std::size_t i = 2; i < 400; ++i)
        corrupt[i] = static_cast<std::uint8_t>(i * 37);
    const Bytes cut(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(frame.size() / 2));
    const Bytes* bads[] = {&corrupt, &cut};
    for (const Bytes* bad : bads) {
        Bytes dst(PictureSize(COLOR_SPACE_I420, 352, 288), 0xEE);
        length = static_cast<std::uint32_t>(dst.size());
        // The same converter has just handled the whole frame, so the refusal can only come from
        // the data. The destination is filled afresh for each bad frame, and a single changed byte
        // fails the next check.
        EXPECT_FALSE(scaled->ConvertToI420(bad->data(), static_cast<std::uint32_t>(bad->size()), dst.data(), &length));
        EXPECT_EQ(dst, Bytes(dst.size(), 0xEE));
    }
}
