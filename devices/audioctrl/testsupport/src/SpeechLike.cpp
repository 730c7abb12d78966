/*
 * Builds the signal in a single loop, pulses and noise through two resonators in series and then a
 * gate, from a fixed random seed, so equal lengths give equal samples.
 */
#include "audiotest/SpeechLike.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace audiotest {

std::vector<short> SpeechLike(std::size_t samples)
{
    std::vector<short> out(samples);
    std::uint64_t random = 12345;
    double phase = 0;
    double y1 = 0, y2 = 0, z1 = 0, z2 = 0;
    for (std::size_t n = 0; n < samples; ++n) {
        const double t = static_cast<double>(n) / 16000.0;
        const double previous = phase;
        phase += (140 + 40 * std::sin(2 * M_PI * 0.7 * t)) / 16000.0;
        // A pulse falls where the phase passes a whole number; at 140 Hz it grows by 0.00875 per
        // sample, about one pulse in 114.
        const double pulse = std::floor(phase) != std::floor(previous) ? 1.0 : 0.0;
        random = random * 6364136223846793005ull + 1442695040888963407ull;
        const double noise = static_cast<double>(random >> 11) / 9007199254740992.0 - 0.5;
        const double excitation = pulse * 8 + noise * 1.5;
        const double formant = 700 + 300 * std::sin(2 * M_PI * 1.3 * t);
        // The pole radius of 0.97 is below 1, so the ringing dies away.
        const double y = excitation + 2 * 0.97 * std::cos(2 * M_PI * formant / 16000) * y1 - 0.97 * 0.97 * y2;
        y2 = y1;
        y1 = y;
        const double z = y + 2 * 0.95 * std::cos(2 * M_PI * formant * 2.3 / 16000) * z1 - 0.95 * 0.95 * z2;
        z2 = z1;
        z1 = z;
        const double syllable = std::pow(std::max(0.0, std::sin(2 * M_PI * 4 * t)), 0.6);
        const double phrase = std::fmod(t, 2.2) < 1.8 ? 1.0 : 0.0;
        // Limited before the cast, so loud peaks flatten instead of wrapping round.
        out[n] = static_cast<short>(std::clamp(std::lround(240 * z * syllable * phrase), -32767l, 32767l));
    }
    return out;
}

}  // namespace audiotest
