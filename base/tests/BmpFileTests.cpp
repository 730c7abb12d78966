/*
 * Checks that a packed bitmap in memory is saved as a BMP file with a correct 14-byte file header
 * in front. Dib builds the input with chosen header fields, the test saves it into a scratch
 * folder, and the file is read back to compare its sizes and offsets. Further tests cover how the
 * colour table and image size are worked out, and which inputs or paths must make the save fail.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TextTestHelpers.h"
#include "base/BmpFile.h"
#include "base/TextConv.h"

namespace {

// Writes the low byte first, as BMP fields are stored, whatever the host's byte order. The vector
// must already reach at + 4 bytes.
void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

void Put16(std::vector<unsigned char>& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

std::uint32_t Get32(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    // Goes from the highest byte down, so each shift makes room for the next lower one. The cast
    // keeps a char above 0x7F from being sign-extended over the other bits.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

// A packed bitmap: info header, colour table, rows.
std::vector<unsigned char> Dib(std::int32_t width, std::int32_t height, std::uint16_t bits, std::uint32_t colours,
                               std::size_t tableEntries, std::size_t imageBytes, std::uint32_t compression = 0,
                               std::uint32_t sizeImage = 0)
{
    std::vector<unsigned char> b(40 + 4 * tableEntries + imageBytes, 0);
    Put32(b, 0, 40);
    Put32(b, 4, static_cast<std::uint32_t>(width));
    Put32(b, 8, static_cast<std::uint32_t>(height));
    Put16(b, 12, 1);
    Put16(b, 14, bits);
    Put32(b, 16, compression);
    Put32(b, 20, sizeImage);
    Put32(b, 32, colours);
    // A varying pattern in table and rows, so that bytes copied from the wrong place show up in a
    // comparison.
    for (std::size_t i = 40; i < b.size(); ++i)
        b[i] = static_cast<unsigned char>(i * 13);
    return b;
}

TEST(SaveToBMPFile, TwentyFourBitThreeByTwo)
{
    kvtest::ScratchDir dir;
    const std::string path = dir.File("shot.bmp");
    // Rows of 3 x 3 bytes padded to 12.
    std::vector<unsigned char> dib = Dib(3, 2, 24, 0, 0, 24);
    ASSERT_TRUE(SaveToBMPFile(FSPath2WCS(path), dib.data()));

    const std::string file = kvtest::ReadFile(path);
    // 14 bytes of file header, 40 of info header and 24 of pixels make 78, with the pixels
    // starting at 54.
    ASSERT_EQ(file.size(), 78u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Get32(file, 2), 78u);
    EXPECT_EQ(Get32(file, 6), 0u);
    EXPECT_EQ(Get32(file, 10), 54u);
    EXPECT_EQ(Get32(file, 14 + 20), 24u);  // image size filled in
    // The bitmap was built with image size 0 and yet must equal a file holding 24, so the call
    // fills in the size in the caller's memory as well.
    EXPECT_EQ(file.substr(14), std::string(dib.begin(), dib.end()));

    // ImageMagick reads it as the 3 x 2 picture it is.
    int rc = -1;
    EXPECT_EQ(kvtest::RunCommand("identify -format '%w %h' " + kvtest::Quote(path) + " 2>/dev/null", &rc), "3 2");
    EXPECT_EQ(rc, 0);
}

TEST(SaveToBMPFile, ColourTableAndImageSizeRules)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> dib;
        std::uint32_t offBits;
        std::uint32_t fileSize;
    };
    // A colour count of 0 means the full table, 256 entries of 4 bytes at 8 bits. Rows are padded
    // to 4 bytes: 33 pixels of 1 bit take 8 bytes, and 3 pixels of 4 bits take 4. A negative
    // height counts as that many rows.
    const Case cases[] = {
        {"8 bit, full table", Dib(4, 2, 8, 0, 256, 8), 14 + 40 + 1024, 14 + 40 + 1024 + 8},
        {"8 bit, 4 colours used", Dib(4, 2, 8, 4, 4, 8), 14 + 40 + 16, 14 + 40 + 16 + 8},
        {"1 bit", Dib(33, 1, 1, 0, 2, 8), 14 + 40 + 8, 14 + 40 + 8 + 8},
        {"4 bit", Dib(3, 3, 4, 0, 16, 12), 14 + 40 + 64, 14 + 40 + 64 + 12},
        {"32 bit, top-down", Dib(2, -2, 32, 0, 0, 16), 54, 54 + 16},
        {"RLE8 keeps its size", Dib(4, 4, 8, 2, 2, 6, 1, 6), 14 + 40 + 8, 14 + 40 + 8 + 6},
    };
    kvtest::ScratchDir dir;
    for (const Case& c : cases) {
        std::vector<unsigned char> dib = c.dib;
        const std::string path = dir.File("c.bmp");
        ASSERT_TRUE(SaveToBMPFile(FSPath2WCS(path), dib.data())) << c.what;
        const std::string file = kvtest::ReadFile(path);
        EXPECT_EQ(file.size(), c.fileSize) << c.what;
        EXPECT_EQ(Get32(file, 2), c.fileSize) << c.what;
        EXPECT_EQ(Get32(file, 10), c.offBits) << c.what;
    }
}

TEST(SaveToBMPFile, Failures)
{
    kvtest::ScratchDir dir;
    std::vector<unsigned char> dib = Dib(3, 2, 24, 0, 0, 24);
    EXPECT_FALSE(SaveToBMPFile(FSPath2WCS(dir.File("x.bmp")), nullptr));
    EXPECT_FALSE(SaveToBMPFile(FSPath2WCS(dir.File("no/such/folder/x.bmp")), dib.data()));
    // The disk refuses the bytes: that is a failure, not a saved picture.
    EXPECT_FALSE(SaveToBMPFile(L"/dev/full", dib.data()));

    std::vector<unsigned char> bad = dib;
    Put32(bad, 0, 12);  // an old core header, whose fields we cannot read
    EXPECT_FALSE(SaveToBMPFile(FSPath2WCS(dir.File("y.bmp")), bad.data()));
    bad = dib;
    // Unlike a negative height, which marks a top-down picture, a negative width is refused.
    Put32(bad, 4, static_cast<std::uint32_t>(-3));
    EXPECT_FALSE(SaveToBMPFile(FSPath2WCS(dir.File("z.bmp")), bad.data()));
    bad = dib;
    // Each dimension is positive by itself, but a row alone would take over 6 GB, more than the
    // 32-bit size fields can hold.
    Put32(bad, 4, 0x7FFFFFFF);
    Put32(bad, 8, 0x7FFFFFFF);
    EXPECT_FALSE(SaveToBMPFile(FSPath2WCS(dir.File("w.bmp")), bad.data()));
}

}  // namespace
