/*
 * Checks the reading and writing of bitmap blocks, first against bytes worked out by hand and then
 * against ffmpeg. Small helpers place little-endian header fields, Pattern supplies top-down RGB
 * rows, and PaletteBlock gives a valid block that other tests alter. Pixels that went through
 * sixteen bits are compared with their source through Top5, since five bits per channel cannot
 * hold the original eight. The ffmpeg tests exchange pictures through files in a scratch directory
 * and need the ffmpeg program to run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TextTestHelpers.h"
#include "base/PackedBitmap.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as bitmap headers store numbers; the caller keeps at + 3 inside the vector.
void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
std::uint32_t Get32(const Bytes& b, std::size_t at)
{
    // The bytes promote to int, so only the top one needs the cast: 0x80 << 24 does not fit a
    // signed int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A picture with every channel value somewhere: x, y and their mix.
CRgbPixels Pattern(std::uint32_t w, std::uint32_t h)
{
    CRgbPixels p;
    p.width = w;
    p.height = h;
    p.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* d = &p.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            // Red runs from 0 in the first column to 255 in the last. With a single column the
            // divisor becomes 1 instead of 0, and the channel is 0 throughout.
            d[0] = static_cast<std::uint8_t>(x * 255 / (w > 1 ? w - 1 : 1));
            d[1] = static_cast<std::uint8_t>(y * 255 / (h > 1 ? h - 1 : 1));
            d[2] = static_cast<std::uint8_t>((x * 37 + y * 91) & 0xFF);
        }
    return p;
}

// Keeps the five bits of each channel that a 5-5-5 pixel can store. 91 and 88 both give 11, so two
// expansions of one stored value compare equal when they differ only in the low three bits.
Bytes Top5(const std::vector<std::uint8_t>& rgb)
{
    Bytes out(rgb.size());
    for (std::size_t i = 0; i < rgb.size(); ++i)
        out[i] = rgb[i] >> 3;
    return out;
}

TEST(PackedBitmap, SixteenBitBlockLayout)
{
    const CRgbPixels p = Pattern(3, 2);
    Bytes block;
    ASSERT_TRUE(WriteBmpBlock(p.rgb.data(), 3, 2, 16, block));
    // Rows of 3 x 2 bytes padded to 8, bits at 54, no colour table.
    ASSERT_EQ(block.size(), 54u + 16u);
    EXPECT_EQ(block[0], 'B');
    EXPECT_EQ(block[1], 'M');
    EXPECT_EQ(Get32(block, 2), 70u);
    EXPECT_EQ(Get32(block, 6), 0u);
    EXPECT_EQ(Get32(block, 10), 54u);
    EXPECT_EQ(Get32(block, 14), 40u);
    EXPECT_EQ(Get32(block, 18), 3u);
    EXPECT_EQ(Get32(block, 22), 2u);
    EXPECT_EQ(block[28], 16);
    EXPECT_EQ(Get32(block, 30), 0u);
    EXPECT_EQ(Get32(block, 34), 16u);
    EXPECT_EQ(Get32(block, 46), 0u);
    // The bottom row comes first: pixel (0, 1) is red 0, green 255, blue 91.
    const std::uint32_t first = block[54] | (block[55] << 8);
    // Red takes bits 10 to 14, green 5 to 9 and blue 0 to 4: 31 << 5 is 992, plus 91 >> 3 = 11,
    // gives 1003, stored as EB 03.
    EXPECT_EQ(first, (0u << 10) | (31u << 5) | (91u >> 3));
}

TEST(PackedBitmap, RoundTripsKeepTheFiveFiveFivePixelsAndTheTwentyFourBitPixels)
{
    // Rows with and without padding: at 16 bits, width 3 fills 6 bytes of 8, while widths 2 and 64
    // end on a 4-byte boundary by themselves.
    for (std::uint32_t w : {1u, 2u, 3u, 5u, 64u}) {
        const CRgbPixels p = Pattern(w, 7);
        Bytes block;
        ASSERT_TRUE(WriteBmpBlock(p.rgb.data(), w, 7, 16, block));
        CRgbPixels back;
        ASSERT_TRUE(ReadBmpBlock(block.data(), block.size(), back));
        EXPECT_EQ(back.width, w);
        EXPECT_EQ(back.height, 7u);
        EXPECT_EQ(Top5(back.rgb), Top5(p.rgb)) << w;
        // Written again, the block is the same: nothing is lost twice.
        Bytes again;
        ASSERT_TRUE(WriteBmpBlock(back.rgb.data(), w, 7, 16, again));
        EXPECT_EQ(again, block);

        ASSERT_TRUE(WriteBmpBlock(p.rgb.data(), w, 7, 24, block));
        ASSERT_TRUE(ReadBmpBlock(block.data(), block.size(), back));
        EXPECT_EQ(back.rgb, p.rgb) << w;
    }
    // Full intensity stays full.
    const std::uint8_t white[3] = {255, 255, 255};
    Bytes block;
    ASSERT_TRUE(WriteBmpBlock(white, 1, 1, 16, block));
    CRgbPixels back;
    ASSERT_TRUE(ReadBmpBlock(block.data(), block.size(), back));
    // A stored 31 has to come back as 255; shifting it left by three alone would give 248.
    EXPECT_EQ(back.rgb, (std::vector<std::uint8_t>{255, 255, 255}));
}

TEST(PackedBitmap, WriterRefusesWhatItCannotWrite)
{
    const CRgbPixels p = Pattern(2, 2);
    Bytes block;
    EXPECT_FALSE(WriteBmpBlock(p.rgb.data(), 2, 2, 8, block));
    EXPECT_FALSE(WriteBmpBlock(p.rgb.data(), 2, 2, 32, block));
    EXPECT_FALSE(WriteBmpBlock(p.rgb.data(), 0, 2, 16, block));
    EXPECT_FALSE(WriteBmpBlock(nullptr, 2, 2, 16, block));
    EXPECT_TRUE(block.empty());
}

// A valid 2 x 2 8-bit block with a colour table of 4, to spoil field by field.
Bytes PaletteBlock()
{
    // 14 bytes of file header, 40 of info header, 4 colours of 4 bytes and 2 rows of 2 pixels
    // padded to 4 bytes make 78, with the pixels starting at 70.
    Bytes b(14 + 40 + 16 + 8, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put32(b, 10, 14 + 40 + 16);
    Put32(b, 14, 40);
    Put32(b, 18, 2);
    Put32(b, 22, 2);
    Put16(b, 26, 1);
    Put16(b, 28, 8);
    Put32(b, 46, 4);
    // Entries are stored blue, green, red and an unused byte, so the colours are red, green, blue
    // and (7, 8, 9).
    const std::uint8_t table[16] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 9, 8, 7, 0};
    std::copy(table, table + 16, b.begin() + 54);
    // Bottom row: 0 1; top row: 2 3.
    b[70] = 0, b[71] = 1, b[74] = 2, b[75] = 3;
    return b;
}

TEST(PackedBitmap, PaletteBlockReadsItsColours)
{
    const Bytes b = PaletteBlock();
    CRgbPixels p;
    ASSERT_TRUE(ReadBmpBlock(b.data(), b.size(), p));
    EXPECT_EQ(p.rgb, (std::vector<std::uint8_t>{0, 0, 255, 7, 8, 9, 255, 0, 0, 0, 255, 0}));
    // An index beyond the four colours reads black.
    Bytes beyond = b;
    beyond[75] = 200;
    ASSERT_TRUE(ReadBmpBlock(beyond.data(), beyond.size(), p));
    EXPECT_EQ(p.rgb[3], 0);
    EXPECT_EQ(p.rgb[4], 0);
    EXPECT_EQ(p.rgb[5], 0);
    // Top-down rows: the first row in the block is the top one.
    Bytes topDown = b;
    // A negative height marks top-down storage. Indices 0 and 1 now come out first, so rgb[0] is
    // the 255 of red and rgb[5] the 0 of green's blue channel; bottom-up they would be 0 and 9.
    Put32(topDown, 22, static_cast<std::uint32_t>(-2));
    ASSERT_TRUE(ReadBmpBlock(topDown.data(), topDown.size(), p));
    EXPECT_EQ(p.rgb[0], 255);
    EXPECT_EQ(p.rgb[5], 0);
}

TEST(PackedBitmap, HostileBlocksGiveNoPicture)
{
    // Each case turns the valid palette block into one that must be refused. Sizes are judged
    // against the 78 bytes present: 200 colours would need 800 bytes, and a width of 9 needs two
    // rows of 12 where 8 bytes remain.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        {"header size below 40", [](Bytes& b) { Put32(b, 14, 12); }},
        {"header size beyond the block", [](Bytes& b) { Put32(b, 14, 4000); }},
        {"width 0", [](Bytes& b) { Put32(b, 18, 0); }},
        {"negative width", [](Bytes& b) { Put32(b, 18, static_cast<std::uint32_t>(-2)); }},
        {"width above 16384", [](Bytes& b) { Put32(b, 18, 16385); }},
        {"height 0", [](Bytes& b) { Put32(b, 22, 0); }},
        {"height above 16384", [](Bytes& b) { Put32(b, 22, 16385); }},
        {"height of the most negative value", [](Bytes& b) { Put32(b, 22, 0x80000000u); }},
        {"bit count 7", [](Bytes& b) { Put16(b, 28, 7); }},
        {"bit count 0", [](Bytes& b) { Put16(b, 28, 0); }},
        {"run-length compression", [](Bytes& b) { Put32(b, 30, 1); }},
        {"bit fields at 8 bits", [](Bytes& b) { Put32(b, 30, 3); }},
        {"JPEG compression", [](Bytes& b) { Put32(b, 30, 4); }},
        {"more colours than 2^8", [](Bytes& b) { Put32(b, 46, 257); }},
        {"colour table beyond the block", [](Bytes& b) { Put32(b, 46, 200); }},
        {"rows beyond the block", [](Bytes& b) { Put32(b, 18, 9); }},
        {"a byte short", [](Bytes& b) { b.pop_back(); }},
        {"header only", [](Bytes& b) { b.resize(54); }},
        {"file header only", [](Bytes& b) { b.resize(14); }},
        {"empty", [](Bytes& b) { b.clear(); }},
        {"24 bits with a huge colour count", [](Bytes& b) { Put16(b, 28, 24); Put32(b, 46, 0xFFFFFFFFu); }},
        {"16384 x 16384 at 32 bits in a small block", [](Bytes& b) {
             // Neither side is above the 16384 limit, so the refusal has to come from the row
             // data: 16384 * 4 * 16384 is 1 GiB, far beyond this block.
             Put32(b, 18, 16384);
             Put32(b, 22, 16384);
             Put16(b, 28, 32);
             Put32(b, 46, 0);
         }},
    };
    for (const Case& c : cases) {
        Bytes b = PaletteBlock();
        c.spoil(b);
        CRgbPixels p;
        // 77 is a marker: a failed read must leave the caller's width as it was.
        p.width = 77;
        EXPECT_FALSE(ReadBmpBlock(b.data(), b.size(), p)) << c.what;
        EXPECT_EQ(p.width, 77u) << c.what;
    }
    CRgbPixels p;
    EXPECT_FALSE(ReadBmpBlock(nullptr, 100, p));
    EXPECT_FALSE(ReadPackedDib(nullptr, 100, p));
}

TEST(PackedBitmap, BitFieldMasksAfterTheHeader)
{
    // 1 x 1 at 16 bits, 5-6-5 masks after a 40-byte header.
    Bytes b(14 + 40 + 12 + 4, 0);
    // The file header stays zero, signature and pixel offset included, so the read succeeds only
    // if the reader works out the pixel position itself: 14 + 40 + 12 = 66.
    Put32(b, 14, 40);
    Put32(b, 18, 1);
    Put32(b, 22, 1);
    Put16(b, 28, 16);
    Put32(b, 30, 3);
    Put32(b, 54, 0xF800);
    Put32(b, 58, 0x07E0);
    Put32(b, 62, 0x001F);
    Put16(b, 66, (31u << 11) | (32u << 5) | 0u);
    CRgbPixels p;
    ASSERT_TRUE(ReadBmpBlock(b.data(), b.size(), p));
    // The pixel holds red 31 of 31, green 32 of 63 and blue 0. Green scales to about 129.5, and
    // repeating its top bits gives (32 << 2) | (32 >> 4) = 130.
    EXPECT_EQ(p.rgb, (std::vector<std::uint8_t>{255, 130, 0}));
    // The masks would lie beyond a block that ends after the header.
    b.resize(14 + 40 + 4);
    EXPECT_FALSE(ReadBmpBlock(b.data(), b.size(), p));
}

// ffmpeg as the other side: it reads our blocks, and we read what it writes.
class PackedBitmapFfmpeg : public ::testing::Test {
protected:
    static std::string Ffmpeg(const std::string& args)
    {
        // Starts at -1, so a run that never reports a status counts as a failure.
        int code = -1;
        const std::string out = kvtest::RunCommand("ffmpeg -hide_banner -loglevel error -y " + args, &code);
        EXPECT_EQ(code, 0) << args;
        return out;
    }
    // ffmpeg's own decoding of a picture file to rows of RGB.
    std::vector<std::uint8_t> FfmpegPixels(const std::string& file)
    {
        const std::string raw = dir.File("decoded.rgb");
        Ffmpeg("-i " + kvtest::Quote(file) + " -f rawvideo -pix_fmt rgb24 " + kvtest::Quote(raw));
        const std::string bytes = kvtest::ReadFile(raw);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }
    CRgbPixels ReadFileBlock(const std::string& file)
    {
        const std::string bytes = kvtest::ReadFile(file);
        CRgbPixels p;
        EXPECT_TRUE(ReadBmpBlock(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), p)) << file;
        return p;
    }

    kvtest::ScratchDir dir;
};

TEST_F(PackedBitmapFfmpeg, FfmpegDecodesOurSixteenBitBlockToTheSamePixels)
{
    const CRgbPixels p = Pattern(37, 23);
    Bytes block;
    ASSERT_TRUE(WriteBmpBlock(p.rgb.data(), p.width, p.height, 16, block));
    const std::string file = dir.File("ours16.bmp");
    kvtest::WriteFile(file, std::string(block.begin(), block.end()));
    const std::vector<std::uint8_t> theirs = FfmpegPixels(file);
    ASSERT_EQ(theirs.size(), p.rgb.size());
    // ffmpeg may fill the low three bits differently when it widens five bits to eight, so only
    // the stored bits are compared.
    EXPECT_EQ(Top5(theirs), Top5(p.rgb));
}

TEST_F(PackedBitmapFfmpeg, BlocksFfmpegWritesReadAsFfmpegReadsThem)
{
    // An odd width, so that rows are padded at every depth.
    const std::string source = dir.File("source.png");
    Ffmpeg("-f lavfi -i testsrc2=size=64x48 -vf scale=37:23 -frames:v 1 " + kvtest::Quote(source));
    struct Depth {
        const char* pixFmt;
        int bits;
    } depths[] = {
        {"pal8", 8}, {"bgr24", 24}, {"bgra", 32}, {"rgb555le", 16}, {"rgb565le", 16}, {"monob", 1},
    };
    for (const Depth& d : depths) {
        SCOPED_TRACE(d.pixFmt);
        const std::string file = dir.File(std::string(d.pixFmt) + ".bmp");
        Ffmpeg("-i " + kvtest::Quote(source) + " -pix_fmt " + d.pixFmt + " " + kvtest::Quote(file));
        const std::string bytes = kvtest::ReadFile(file);
        ASSERT_GT(bytes.size(), 30u);
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[28]), d.bits);
        const CRgbPixels ours = ReadFileBlock(file);
        EXPECT_EQ(ours.width, 37u);
        EXPECT_EQ(ours.height, 23u);
        const std::vector<std::uint8_t> theirs = FfmpegPixels(file);
        // Fatal on a mismatch, since the loop below indexes ours with the length of theirs.
        ASSERT_EQ(ours.rgb.size(), theirs.size());
        if (d.bits == 16) {
            // Expanding five or six bits to eight is a choice of the reader.
            int worst = 0;
            for (std::size_t i = 0; i < theirs.size(); ++i)
                worst = std::max(worst, std::abs(ours.rgb[i] - theirs[i]));
            // A five-bit 31 becomes 248 by shifting and 255 by repeating its bits, so two sound
            // readers can differ by 7.
            EXPECT_LE(worst, 7);
        } else {
            EXPECT_EQ(ours.rgb, theirs);
        }
    }
}

}  // namespace
