#pragma once
// Measures of pictures and sounds that went through a lossy codec.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace codectest {

// Peak signal-to-noise ratio of two byte pictures of one size, in dB (over
// all planes; 100 for identical pictures).
double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

using Samples = std::vector<std::int16_t>;

// A sine of the given frequency at 16000 Hz.
Samples Tone(double hz, std::size_t count, double amplitude = 10000);
// A linear sweep from one frequency to another over count samples.
Samples Chirp(double fromHz, double toHz, std::size_t count, double amplitude = 10000);

struct Alignment {
    double correlation = 0;  // normalised, -1 to 1
    int lag = 0;             // signal[i + lag] lines up with reference[i]
};

// The best normalised correlation of signal against reference for lags 0 to
// maxLag, over the reference from skip on.
Alignment Align(const Samples& reference, const Samples& signal, int maxLag, std::size_t skip = 0);

double Rms(const Samples& s, std::size_t from = 0, std::size_t to = SIZE_MAX);
// The share of one frequency in count samples from `from` (Goertzel's power
// against the stretch's whole power): near 1 for a pure tone of it.
double ToneShare(const Samples& s, std::size_t from, std::size_t count, double hz, double rate = 16000);

// The samples of a raw 16-bit little-endian file (as parec and pacat take
// them); empty when it cannot be read.
Samples ReadRawSamples(const std::string& path);
bool WriteRawSamples(const std::string& path, const Samples& samples);
// The bytes in the file so far; 0 when it cannot be read.
std::size_t FileBytes(const std::string& path);
// A condition for a wait on a raw recording that a sound program is still
// writing: judges the file's samples anew only once another `step` samples
// (a tenth of a second at 16000 Hz) have arrived. Reading and measuring the
// whole file at every look of the wait would take the processor from the
// programs that play and record, and make the gaps the tests look for.
std::function<bool()> WhenGrown(const std::string& path, std::function<bool(const Samples&)> judge,
                                std::size_t step = 1600);

}  // namespace codectest
