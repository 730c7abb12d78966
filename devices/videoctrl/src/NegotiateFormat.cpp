/*
 * Picks a camera format: an offered one of exactly the wanted size or, failing that, the camera's
 * current format at whatever positive size it has.
 */
#include "videoctrl/CameraSource.h"

namespace videoctrl {

bool NegotiateFormat(const std::vector<CameraFormat>& offered, const CameraFormat* current, int width, int height,
                     CameraFormat& chosen)
{
    // Colour spaces form the outer loop, so their order in kNegotiatedSpaces outranks the order of
    // the offers.
    for (COLOR_SPACE_TYPE space : kNegotiatedSpaces)
        for (const CameraFormat& f : offered)
            if (f.colourSpace == space && f.width == width && f.height == height) {
                chosen = f;
                return true;
            }
    if (!current || current->width <= 0 || current->height <= 0)
        return false;
    for (COLOR_SPACE_TYPE space : kNegotiatedSpaces)
        if (current->colourSpace == space) {
            chosen = *current;
            return true;
        }
    return false;
}

}  // namespace videoctrl
