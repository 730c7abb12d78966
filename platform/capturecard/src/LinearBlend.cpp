/*
 * Filters the three planes one after another, keeping unblended copies of the rows it still needs,
 * since it overwrites the picture as it goes.
 */
#include "LinearBlend.h"

#include <cstring>
#include <vector>

namespace {

void BlendPlane(std::uint8_t* p, int w, int h, std::vector<std::uint8_t>& above)
{
    if (h < 2)
        return;
    const auto width = static_cast<std::size_t>(w);
    std::vector<std::uint8_t> current(width);
    // The top row has no row above and stands in for it itself, as the bottom row does for the one
    // below.
    above.assign(p, p + width);
    for (int r = 0; r < h; ++r) {
        std::uint8_t* row = p + static_cast<std::size_t>(r) * width;
        const std::uint8_t* below = r + 1 < h ? row + width : row;
        std::memcpy(current.data(), row, width);
        // The 2 rounds to nearest: 10, 20, 21 give 73 >> 2 = 18.
        for (std::size_t c = 0; c < width; ++c)
            row[c] = static_cast<std::uint8_t>((above[c] + 2 * current[c] + below[c] + 2) >> 2);
        // The next row must see this one as it was before blending.
        above.swap(current);
    }
}

}  // namespace

void LinearBlend(std::uint8_t* i420, int width, int height)
{
    std::vector<std::uint8_t> row;
    BlendPlane(i420, width, height, row);
    BlendPlane(i420 + width * height, width / 2, height / 2, row);
    BlendPlane(i420 + width * height * 5 / 4, width / 2, height / 2, row);
}
