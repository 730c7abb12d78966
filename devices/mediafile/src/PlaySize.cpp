/*
 * Shrinks a picture to fit both the side limits and a byte limit at three bytes per pixel, roughly
 * keeping its shape, making both sides even and never enlarging; a default PlaySize stands for no
 * usable size.
 */
#include "mediafile/PlaySize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mediafile {

namespace {

constexpr int kMaxWidth = 1920;
constexpr int kMaxHeight = 1088;
constexpr int kMinSide = 16;
constexpr std::int64_t kRendererBuffer = 4 * 1024 * 1024;

bool Fits(std::int64_t width, std::int64_t height)
{
    return width <= kMaxWidth && height <= kMaxHeight && width * height * 3 < kRendererBuffer;
}

}  // namespace

PlaySize FitPlaySize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const double w = width, h = height;
    double scale = std::min({1.0, kMaxWidth / w, kMaxHeight / h});
    // The byte limit can bind before the side limits: 1920 by 1080 needs a scale of about 0.821
    // and ends as 1576 by 886.
    const double maxPixels = static_cast<double>(kRendererBuffer - 1) / 3;
    if (w * h * scale * scale > maxPixels)
        scale = std::min(scale, std::sqrt(maxPixels / (w * h)));
    // The epsilon keeps an exact quotient such as 1920 / 3840 * 3840 whole.
    std::int64_t fitW = static_cast<std::int64_t>(w * scale + 1e-6) & ~std::int64_t{1};
    std::int64_t fitH = static_cast<std::int64_t>(h * scale + 1e-6) & ~std::int64_t{1};
    while (!Fits(fitW, fitH) && fitW > 0 && fitH > 0) {
        if (fitW * h >= fitH * w)
            fitW -= 2;
        else
            fitH -= 2;
    }
    if (fitW < kMinSide || fitH < kMinSide)
        return {};
    return {static_cast<int>(fitW), static_cast<int>(fitH)};
}

}  // namespace mediafile
