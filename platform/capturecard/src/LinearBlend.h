#pragma once
// The card's de-interlacer: every row of each plane of an I420 picture
// blended with its two neighbours (1/4, 1/2, 1/4), which hides the comb of
// two fields taken at different moments. In place.
#include <cstdint>

void LinearBlend(std::uint8_t* i420, int width, int height);
