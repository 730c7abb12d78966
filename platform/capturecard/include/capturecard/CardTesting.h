#pragma once
// What tests and benchmarks do to the card and its player beyond what the
// real ones allow: read a channel's state, run the channels unthrottled,
// start a stream between key pictures, make SDK calls fail, wait for a
// port to finish what it was given. Any thread.
#include <cstdint>
#include <string>

#include "capturecard/CardSdk.h"

struct CardChannelState {
    int handle = -1;
    bool ntsc = false;
    // The main stream.
    int pictureFormat = ENC_CIF;
    int width = 0;
    int height = 0;
    int keyFrameInterval = 0;
    int bFrames = 0;
    int pFrames = 0;
    int frameRate = 0;
    int iQuant = 0;
    int pQuant = 0;
    int bQuant = 0;
    bool osd = false;
    int bitrateMode = 0;
    std::uint32_t maxBitRate = 0;
    int deinterlaceMode = 0;
    int deinterlaceLevel = 0;
    int streamType = 0;
    // The image stream.
    bool imageStream = false;
    int imageRate = 0;
    int imageWidth = 0;
    int imageHeight = 0;
    bool capturing = false;
    // Pictures made, image-stream callbacks, pictures handed to the
    // direct-read callback.
    std::uint64_t pictures = 0;
    std::uint64_t images = 0;
    std::uint64_t streamed = 0;
};

// False when the channel is not open.
bool GetCardChannelStateForTest(int channel, CardChannelState& state);

// Channels make their pictures back to back instead of at their rate.
void SetCardFreeRunningForTest(bool on);
// The channel's next start of capture throws away the key picture that
// comes next, so that its stream begins between key pictures.
void SetCardStartBetweenKeysForTest(int channel);
// The next `times` calls of the SDK function of that name fail.
void FailCardCallForTest(const std::string& function, int times = 1);
// Calls of the SDK function of that name since the last reset.
int CardCallCountForTest(const std::string& function);
// Clears all of the above.
void ResetCardTestHooks();

// Waits until the port has decoded (and called back for) everything it was
// given; false when it is not playing or the time ran out.
bool WaitPlayPortIdleForTest(std::int32_t port, std::uint32_t timeoutMs);
