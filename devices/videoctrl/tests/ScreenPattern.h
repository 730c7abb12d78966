#pragma once
// Reading the numbered test pattern back from the screen, for the display
// tests of the libraries that show it.
#include <wx/image.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "videoctrl/SyntheticCamera.h"

namespace videotest {

// BT.601 limited-range luma of a screen pixel.
inline int Luma601(const wxImage& shot, int x, int y)
{
    return 16 + (66 * shot.GetRed(x, y) + 129 * shot.GetGreen(x, y) + 25 * shot.GetBlue(x, y) + 128) / 256;
}

// The frame number of the test pattern shown in rect of a screenshot: its
// luma, back in the range the pattern was drawn in, read as a picture; -1
// when none is readable there.
inline int PatternNumberOnScreen(const wxImage& shot, int x0, int y0, int w, int h)
{
    if (!shot.IsOk() || x0 + w > shot.GetWidth() || y0 + h > shot.GetHeight())
        return -1;
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(w) * h * 3 / 2, 128);
    int darkest = 255, brightest = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int luma = Luma601(shot, x0 + x, y0 + y);
            darkest = std::min(darkest, luma);
            brightest = std::max(brightest, luma);
            picture[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(luma);
        }
    // A window not painted yet is one colour, which would read as a number
    // with every bit set (or none): the pattern is never that flat.
    if (brightest - darkest < 32)
        return -1;
    return videoctrl::ReadTestPatternNumber(picture.data(), w, h);
}

}  // namespace videotest
