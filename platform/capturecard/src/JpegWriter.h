#pragma once
// One I420 picture (limited range, as the channels make them) as a JPEG
// through libavcodec's MJPEG encoder; quality 100 is the encoder's best
// (quantiser scale 1), 1 its worst.
#include <cstdint>
#include <vector>

bool WriteJpeg(const std::uint8_t* i420, int width, int height, std::uint32_t quality, std::vector<std::uint8_t>& jpeg);
