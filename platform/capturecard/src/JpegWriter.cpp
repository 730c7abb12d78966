/*
 * Maps the quality to a quantiser scale and encodes the picture with an encoder made for this one
 * call.
 */
#include "JpegWriter.h"

#include "avencoder/MjpegEncoder.h"

bool WriteJpeg(const std::uint8_t* i420, int width, int height, std::uint32_t quality, std::vector<std::uint8_t>& jpeg)
{
    if (!i420 || quality < 1 || quality > 100)
        return false;
    // Quality 100 gives 1, 50 gives 1 + 1500 / 99 = 16, and 1 gives 31.
    const int quantiser = 1 + static_cast<int>((100 - quality) * 30 / 99);
    CMjpegEncoder encoder;
    return encoder.Open(width, height, quantiser) && encoder.Encode(i420, jpeg);
}
