// The picture functions on the window layer's bitmaps and the splitter's
// arithmetic, without a display.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "BitmapFunctions.h"
#include "SplitterLayout.h"
#include "TempFolder.h"
#include "TextTestHelpers.h"
#include "base/TextConv.h"

namespace {

// Fills each channel from its own formula, so swapped channels or a flipped picture show up in a
// comparison. At 33 by 21 the last pixel's third channel is (32 + 20) * 5 = 260, which the cast
// wraps to 4.
std::unique_ptr<CBitmap> Pattern(int w, int h)
{
    // The false leaves the pixels uncleared, which is fine because the loops below set each one.
    wxImage image(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x * 7), static_cast<unsigned char>(y * 11),
                         static_cast<unsigned char>((x + y) * 5));
    return std::make_unique<CBitmap>(image);
}

// Compares what a 5-5-5 picture can keep: the low three bits of each channel are dropped, so 7
// equals 0 but 8 does not. Pictures of different size are unequal before a byte is read.
bool SameAtFiveBits(const wxImage& a, const wxImage& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    const std::size_t n = static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3;
    for (std::size_t i = 0; i < n; ++i)
        if ((a.GetData()[i] >> 3) != (b.GetData()[i] >> 3))
            return false;
    return true;
}

TEST(BitmapFunctions, ChatPictureOfABitmapComesBackWithItsFiveFiveFivePixels)
{
    const auto bitmap = Pattern(33, 21);
    const std::string text = EncodeChatPicture(bitmap.get());
    ASSERT_FALSE(text.empty());
    const auto back = DecodeChatPictureBitmap(text);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(SameAtFiveBits(back->Image(), bitmap->Image()));
    // A null bitmap gives an empty string and undecodable text a null pointer.
    EXPECT_EQ(EncodeChatPicture(nullptr), "");
    EXPECT_EQ(DecodeChatPictureBitmap("!!"), nullptr);

    std::vector<std::uint8_t> block;
    // The size is 54 bytes of headers plus rows padded to four bytes: 33 pixels of 16 bits are 66
    // bytes, padded to 68, and 54 + 68 * 21 = 1482.
    EXPECT_EQ(BitmapToBmpBlock(bitmap.get(), block), 54u + ((16u * 33 + 31) / 32 * 4) * 21);
    const auto fromBlock = DIBToBitmap(block.data(), block.size());
    ASSERT_NE(fromBlock, nullptr);
    EXPECT_TRUE(SameAtFiveBits(fromBlock->Image(), bitmap->Image()));
    EXPECT_EQ(DIBToBitmap(nullptr, 0), nullptr);
    // A block one byte short is refused as a whole, not decoded in part.
    EXPECT_EQ(DIBToBitmap(block.data(), block.size() - 1), nullptr);
    // The block still holds the picture from above, so this also shows that a null bitmap empties
    // the caller's vector.
    EXPECT_EQ(BitmapToBmpBlock(nullptr, block), 0u);
    EXPECT_TRUE(block.empty());
    EXPECT_GT(ZipBitmap(bitmap.get(), block), 4u);
}

TEST(BitmapFunctions, SavedFilesReadBackInFfmpeg)
{
    CTempFolder dir;
    const auto bitmap = Pattern(17, 9);
    for (int bits : {24, 0, 16}) {
        SCOPED_TRACE(bits);
        const std::string file = dir / ("saved" + std::to_string(bits) + ".bmp");
        ASSERT_TRUE(SaveBitmapToFile(bitmap.get(), FSPath2WCS(file), bits));
        const std::string bytes = kvtest::ReadFile(file);
        ASSERT_GT(bytes.size(), 54u);
        // Byte 28 of a BMP file is the low byte of its bits per pixel. A depth of 0 is saved as
        // 24.
        EXPECT_EQ(static_cast<unsigned char>(bytes[28]), bits == 16 ? 16 : 24);
        int code = -1;
        const std::string raw = kvtest::RunCommand(
            "ffmpeg -hide_banner -loglevel error -i " + kvtest::Quote(file) + " -f rawvideo -pix_fmt rgb24 -", &code);
        ASSERT_EQ(code, 0);
        // The raw output has no row padding: 17 * 9 * 3 = 459 bytes in the order of the wxImage
        // data, so one index serves both.
        ASSERT_EQ(raw.size(), 17u * 9 * 3);
        const wxImage& image = bitmap->Image();
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const auto theirs = static_cast<unsigned char>(raw[i]);
            if (bits == 16)
                ASSERT_EQ(theirs >> 3, image.GetData()[i] >> 3) << i;
            else
                ASSERT_EQ(theirs, image.GetData()[i]) << i;
        }
    }
    EXPECT_FALSE(SaveBitmapToFile(bitmap.get(), FSPath2WCS(dir / "eight.bmp"), 8));
    EXPECT_FALSE(SaveBitmapToFile(bitmap.get(), FSPath2WCS(dir / "no/such/folder.bmp"), 24));
    EXPECT_FALSE(SaveBitmapToFile(nullptr, FSPath2WCS(dir / "null.bmp"), 24));
}

TEST(SplitterLayout, DragFollowsTheMouseWithinTheMargins)
{
    const CRect bar(0, 200, 300, 206);
    const CRect area(0, 0, 300, 400);
    CSplitterDrag drag;
    // The mouse starts at 203, three below the bar's top. Its range is 80 to 400 - 150 = 250, and
    // offsets count from 203.
    ASSERT_TRUE(drag.Begin(bar, area, 80, 150, 203));
    struct Step {
        int mouseY;
        int offset;
    } steps[] = {{233, 30}, {203, 0}, {10, 80 - 203}, {399, 250 - 203}, {240, 37}};
    for (const Step& s : steps) {
        drag.Move(s.mouseY);
        EXPECT_EQ(drag.Offset(), s.offset) << s.mouseY;
        EXPECT_EQ(drag.DragRect(), CRect(0, 200 + s.offset, 300, 206 + s.offset));
    }
    // No room between the margins: no drag at all.
    CSplitterDrag none;
    // The upper limit is 250 and the lower 400 - 150 = 250, so even equal limits count as no room.
    EXPECT_FALSE(none.Begin(bar, area, 250, 150, 203));
    EXPECT_FALSE(none.IsActive());
    // An area without width is refused too, although the margins are 0 here.
    EXPECT_FALSE(none.Begin(bar, CRect(0, 0, 0, 400), 0, 0, 203));
}

TEST(SplitterLayout, WindowsAboveGrowAndVisibleWindowsBelowShrink)
{
    std::vector<CSplitPane> above = {{CRect(0, 0, 300, 200), true}, {CRect(0, 0, 50, 190), false}};
    std::vector<CSplitPane> below = {{CRect(0, 206, 300, 400), true}, {CRect(0, 300, 300, 400), false}};
    // The bar moves up by 40: bottoms above go from 200 to 160 and, for the hidden window too,
    // from 190 to 150, while the visible top below goes from 206 to 166.
    RelayoutSplit(above, below, -40);
    EXPECT_EQ(above[0].rect, CRect(0, 0, 300, 160));
    EXPECT_EQ(above[1].rect, CRect(0, 0, 50, 150));
    EXPECT_EQ(below[0].rect, CRect(0, 166, 300, 400));
    EXPECT_EQ(below[1].rect, CRect(0, 300, 300, 400)) << "a hidden window below keeps its place";
}

}  // namespace
