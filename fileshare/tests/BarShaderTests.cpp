#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "BarShader.h"

namespace {

constexpr BarColour kRed = BarRgb(255, 0, 0);
constexpr BarColour kGreen = BarRgb(0, 150, 0);
constexpr BarColour kBlue = BarRgb(0, 0, 200);

TEST(BarShader, SpansMergeAndSplit)
{
    struct Row {
        std::vector<std::tuple<std::uint32_t, std::uint32_t, BarColour>> fills;
        std::map<std::uint32_t, BarColour> spans;
    } rows[] = {
        {{{0, 100, kRed}}, {{0, kRed}, {100, 0}}},
        {{{0, 1000, kRed}}, {{0, kRed}, {100, 0}}},
        {{{10, 20, kRed}}, {{0, kGreen}, {10, kRed}, {20, kGreen}, {100, 0}}},
        {{{10, 20, kRed}, {20, 30, kRed}}, {{0, kGreen}, {10, kRed}, {30, kGreen}, {100, 0}}},
        {{{10, 20, kRed}, {5, 50, kGreen}}, {{0, kGreen}, {100, 0}}},
        {{{10, 20, kRed}, {15, 15, kBlue}}, {{0, kGreen}, {10, kRed}, {20, kGreen}, {100, 0}}},
        {{{50, 100, kRed}, {0, 60, kBlue}}, {{0, kBlue}, {60, kRed}, {100, 0}}},
    };
    for (const Row& row : rows) {
        CBarShader shader;
        shader.SetWidth(100);
        shader.SetFileSize(100);
        shader.Fill(kGreen);
        for (const auto& [start, end, colour] : row.fills)
            shader.FillRange(start, end, colour);
        EXPECT_EQ(shader.Spans(), row.spans);
    }
}

TEST(BarShader, ColumnsOfWideAndNarrowBars)
{
    // Wider than the file has bytes: whole pixels per byte.
    CBarShader wide;
    wide.SetWidth(10);
    wide.SetFileSize(5);
    wide.Fill(kGreen);
    wide.FillRange(2, 3, kRed);
    EXPECT_EQ(wide.Columns(),
              (std::vector<BarColour>{kGreen, kGreen, kGreen, kGreen, kRed, kRed, kGreen, kGreen, kGreen, kGreen}));

    // Four bytes a pixel: the first pixel is one byte green, three red.
    CBarShader narrow;
    narrow.SetWidth(4);
    narrow.SetFileSize(16);
    narrow.Fill(kGreen);
    narrow.FillRange(1, 16, kRed);
    EXPECT_EQ(narrow.Columns(), (std::vector<BarColour>{BarRgb(191, 38, 0), kRed, kRed, kRed}));
}

TEST(BarShader, ShadingRowsRunFromTheEdgesToTheMiddle)
{
    CBarShader shader;
    shader.SetHeight(9);
    const std::vector<float> table = shader.ShadingTable();
    ASSERT_EQ(table.size(), 5u);
    EXPECT_FLOAT_EQ(table.front(), 0.0f);
    EXPECT_FLOAT_EQ(table.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    for (int height : {0, 1, 2}) {
        shader.SetHeight(height);
        EXPECT_EQ(shader.ShadingTable(), std::vector<float>{1.0f});
    }
}

}  // namespace
