/*
 * Checks the drawing helpers on plain values and images in memory: colour packing, path and font
 * name mapping, cutting an image strip, and comparing two images.
 */
#include <gtest/gtest.h>

#include "ui/Gdi.h"
#include "ui/Screenshot.h"

namespace {

TEST(Gdi, ColourRefHasRedInTheLowByte)
{
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412u);
    EXPECT_EQ(GetRValue(0x563412u), 0x12);
    EXPECT_EQ(GetBValue(0x563412u), 0x56);
    EXPECT_EQ(FromWx(ToWx(RGB(1, 2, 3))), RGB(1, 2, 3));
}

TEST(Gdi, PathsAndFaces)
{
    EXPECT_EQ(NativePath(L"Skins\\Blue\\a.bmp"), L"Skins/Blue/a.bmp");
    EXPECT_EQ(MapFontFace(L"Tahoma"), L"DejaVu Sans");
    EXPECT_EQ(MapFontFace(L"黑体"), L"WenQuanYi Zen Hei");
    EXPECT_EQ(MapFontFace(L"Some Face"), L"Some Face");
    const std::wstring app = GetApplicationFolder();
    ASSERT_FALSE(app.empty());
    EXPECT_EQ(app.back(), L'/');
}

TEST(Gdi, ImageListCutsStripsAndMasks)
{
    wxImage strip(40, 16);
    strip.SetRGB(wxRect(0, 0, 40, 16), 0, 255, 0);
    strip.SetRGB(wxRect(20, 4, 4, 4), 200, 10, 10);
    CImageList list(16);
    EXPECT_EQ(list.AddStrip(strip, RGB(0, 255, 0)), 0);
    EXPECT_EQ(list.GetImageCount(), 2);  // the last 8 pixels do not make an image
    // The second image starts at x = 16, so its (5, 5) is strip pixel (21, 5), inside the red
    // block and opaque; its (0, 0) is mask green and transparent.
    const wxImage* second = list.GetImage(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetAlpha(0, 0), 0);
    EXPECT_EQ(second->GetAlpha(5, 5), 255);
    EXPECT_EQ(list.GetImage(2), nullptr);
    EXPECT_EQ(list.AddStrip(wxImage(8, 16), CLR_NONE), -1);
}

TEST(Gdi, CompareImagesTolerance)
{
    wxImage a(10, 10), b(10, 10);
    a.SetRGB(wxRect(0, 0, 10, 10), 100, 100, 100);
    b.SetRGB(wxRect(0, 0, 10, 10), 110, 100, 100);
    const CImageDiff d = CompareImages(a, b);
    // Red differs by 10 and the other two channels by 0, which averages to 10 / 3. Images of
    // different sizes count as a full difference of 255.
    EXPECT_NEAR(d.meanDelta, 10.0 / 3, 1e-9);
    EXPECT_EQ(d.badFraction, 0);
    EXPECT_EQ(CompareImages(a, wxImage(5, 5)).meanDelta, 255);
}

}  // namespace
