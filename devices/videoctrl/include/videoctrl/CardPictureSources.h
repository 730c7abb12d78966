#pragma once
// What stands behind the capture card's channels here: a channel set to
// "pattern" shows the synthetic camera's test pattern at the full picture
// of its standard (704 x 576, NTSC 704 x 480), its frame number in the top
// band and the channel number in the bottom band; any other setting is the
// path of a V4L2 device, negotiated and converted as a camera is.
//
// Threads: the sources run on the card's channel threads.
#include <cstdint>

namespace videoctrl {

// Gives the card these sources (before it is initialised).
void InstallCardPictureSources();

// The channel number as four black or white blocks across the bottom
// eighth of an I420 picture, and read back; -1 when it cannot be read.
void DrawChannelNumber(int channel, int width, int height, std::uint8_t* i420);
int ReadChannelNumber(const std::uint8_t* i420, int width, int height);

}  // namespace videoctrl
