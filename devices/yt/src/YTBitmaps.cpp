/*
 * Builds the panel's bitmaps from the compiled-in RGB bytes on first request and keeps them for
 * later calls.
 */
#include "YTBitmaps.h"

#include <cstring>
#include <map>
#include <memory>

#include "ui/Gdi.h"

namespace {

wxImage FromRgb(const unsigned char* rgb, int w, int h)
{
    // Not cleared first, because the copy overwrites every pixel.
    wxImage image(w, h, false);
    std::memcpy(image.GetData(), rgb, static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    return image;
}

}  // namespace

const CBitmap& YTBitmap(int id)
{
    // Each entry owns its bitmap through a pointer and is never replaced, so returned references
    // stay valid as the map grows.
    static std::map<int, std::unique_ptr<CBitmap>> cache;
    auto& slot = cache[id];
    if (!slot) {
        switch (id) {
        case kYTBitmapButtons:
            slot = std::make_unique<CBitmap>(FromRgb(kYTBitmap6000, kYTButtonsWidth, kYTBitmapHeight));
            break;
        case kYTBitmapButtonsHot:
            slot = std::make_unique<CBitmap>(FromRgb(kYTBitmap6004, kYTButtonsWidth, kYTBitmapHeight));
            break;
        case kYTBitmapTile:
            slot = std::make_unique<CBitmap>(FromRgb(kYTBitmap6003, kYTTileWidth, kYTBitmapHeight));
            break;
        default: slot = std::make_unique<CBitmap>(); break;
        }
    }
    return *slot;
}
