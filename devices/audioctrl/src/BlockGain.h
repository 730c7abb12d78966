#pragma once
// Scaling a block of 16-bit samples by a factor, clipped to 16 bits.
#include <algorithm>
#include <cmath>

inline void ScaleBlock(const short* in, short* out, int samples, float gain)
{
    for (int i = 0; i < samples; ++i) {
        const float v = std::round(static_cast<float>(in[i]) * gain);
        out[i] = static_cast<short>(std::clamp(v, -32768.0f, 32767.0f));
    }
}
