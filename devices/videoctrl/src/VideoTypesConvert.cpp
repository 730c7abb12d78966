#include "interfaces/VideoTypes.h"

#include <iterator>

namespace {

struct PictureSize {
    std::uint16_t width;
    std::uint16_t height;
};

// Settings files store the size numbers: 5 and 6 are both 640 x 480 here,
// only capture cards tell them apart.
constexpr PictureSize kSizes[] = {
    {160, 120}, {176, 144}, {240, 176}, {320, 240}, {352, 288}, {640, 480}, {640, 480},
};

// Cameras run at 15 frames per second at most; 2 to 5 differ only on cards.
constexpr std::uint8_t kCameraRates[] = {5, 10, 15, 15, 15, 15};

}  // namespace

bool VideoSizeConvert(KVVIDEO_SIZE_TYPE type, std::uint16_t& width, std::uint16_t& height)
{
    if (type < 0 || type >= static_cast<int>(std::size(kSizes)))
        return false;
    width = kSizes[type].width;
    height = kSizes[type].height;
    return true;
}

bool VideoFrameRateConvert(FRAME_RATE_TYPE type, std::uint8_t& fps)
{
    if (type < 0 || type >= static_cast<int>(std::size(kCameraRates)))
        return false;
    fps = kCameraRates[type];
    return true;
}
