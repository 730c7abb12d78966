/*
 * Turns one sample in any of the surface formats into upright, tightly packed R, G, B rows. Planar
 * formats go through the converter, while RGB24 is only flipped and has its bytes reordered.
 */
#include "videoctrl/VideoSurface.h"

#include "videoctrl/I420Convert.h"

namespace videoctrl {

bool SampleToRGB(const VideoSurfaceFormat& format, const std::uint8_t* data, std::uint32_t length,
                 std::vector<std::uint8_t>& rgb, CPictureToRGB& convert)
{
    const int w = format.width, h = format.height;
    // A sample shorter than its format says is refused, since the loops below read the whole
    // picture.
    if (!data || w <= 0 || h <= 0 || length < format.sampleSize)
        return false;
    rgb.resize(static_cast<std::size_t>(w) * h * 3);
    if (format.colourSpace != COLOR_SPACE_RGB24)
        return convert.Convert(format.colourSpace, w, h, data, length, rgb.data(), rgb.size(), false);
    // Bottom-up B, G, R into upright R, G, B.
    const std::size_t stride = static_cast<std::size_t>(w) * 3;
    for (int y = 0; y < h; ++y) {
        // For a height of 240, output row 0 comes from input row 239.
        const std::uint8_t* in = data + static_cast<std::size_t>(h - 1 - y) * stride;
        std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * stride;
        for (std::size_t x = 0; x < stride; x += 3) {
            out[x] = in[x + 2];
            out[x + 1] = in[x + 1];
            out[x + 2] = in[x];
        }
    }
    return true;
}

}  // namespace videoctrl
