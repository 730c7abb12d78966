// Codecs this platform has no library for: G.722.1 and iLBC. Their
// factories fail, which the audio library already handles (no encoder, a
// player that plays nothing).
#include "audiocodec/AudioCodec.h"

IG7221Encoder* CreateG7221Encoder(int, int, int)
{
    return nullptr;
}

IG7221Decoder* CreateG7221Decoder(int, int, int)
{
    return nullptr;
}

IiLbcEncoder* CreateiLbcEncoder()
{
    return nullptr;
}

IiLbcDecoder* CreateiLbcDecoder()
{
    return nullptr;
}
