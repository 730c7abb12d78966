/*
 * Turns a volume from 1 to 100 into hundredths of a decibel, and that level with a balance into
 * one linear factor per channel, with levels at or below the floor giving exact silence.
 */
#include "mediafile/MediaVolume.h"

#include <algorithm>
#include <cmath>

namespace mediafile {

namespace {

float Gain(int hundredthsDb)
{
    if (hundredthsDb <= kSilentHundredthsDb)
        return 0;
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

}  // namespace

int VolumeToHundredthsDb(int volume)
{
    if (volume <= 0)
        return kSilentHundredthsDb;
    // Volume 50 comes to about -1506.9, which the cast cuts towards zero to -1506.
    const double db = std::log(volume / 100.0) / std::log(1.0001) / 4.6;
    return std::max(kSilentHundredthsDb, static_cast<int>(db));
}

ChannelGains OutputGains(int volumeHundredthsDb, int balanceHundredthsDb)
{
    const int leftCut = balanceHundredthsDb > 0 ? balanceHundredthsDb : 0;
    const int rightCut = balanceHundredthsDb < 0 ? -balanceHundredthsDb : 0;
    ChannelGains gains;
    gains.left = Gain(volumeHundredthsDb) * Gain(-leftCut);
    gains.right = Gain(volumeHundredthsDb) * Gain(-rightCut);
    return gains;
}

}  // namespace mediafile
