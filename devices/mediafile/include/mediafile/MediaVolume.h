#pragma once
// Volume and balance of a file's sound as the output applies them: in
// hundredths of a decibel, 0 for full level and -10000 for silence, as the
// owner's sliders of 1 .. 100 and -1 .. 1 are mapped.
namespace mediafile {

constexpr int kSilentHundredthsDb = -10000;

// The attenuation of volume v (1 .. 100): the integer part of
// ln(v / 100) / ln(1.0001) / 4.6, not below -10000.
int VolumeToHundredthsDb(int volume);

struct ChannelGains {
    float left = 1;
    float right = 1;
};

// The linear gains of both channels for an attenuation and a balance in
// hundredths of a decibel: a positive balance attenuates the left channel by
// that much, a negative one the right; -10000 or less is silence.
ChannelGains OutputGains(int volumeHundredthsDb, int balanceHundredthsDb);

}  // namespace mediafile
