#pragma once
// Where a card channel's pictures come from. The card layer knows no
// camera: the program that uses it says how to make a channel's source
// from the channel's setting ("pattern" or a device path) before the card
// is initialised.
//
// Threads: Take on the channel's thread only; the factory on the thread
// that opens the channel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ICardPictureSource {
public:
    virtual ~ICardPictureSource() = default;
    // The newest picture as I420 of the source's own size (even width and
    // height); false while there is none. Called once per picture the
    // channel makes.
    virtual bool Take(std::vector<std::uint8_t>& i420, int& width, int& height) = 0;
};

// Null when the source cannot be opened; the channel then does not open.
using CardSourceFactory =
    std::function<std::unique_ptr<ICardPictureSource>(int channel, const std::string& source, bool ntsc)>;

void SetCardSourceFactory(CardSourceFactory factory);
