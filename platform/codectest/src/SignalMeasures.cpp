/*
 * Measures how much of a picture or sound survived a codec, and makes the test sounds for it. Tone
 * and Chirp give samples at 16000 Hz; Align finds where a recording lines up with its reference,
 * and Rms and ToneShare judge a stretch of it. The raw file functions carry samples to and from
 * sound programs, and WhenGrown joins reading and judging into a condition that can be polled.
 */
#include "codectest/SignalMeasures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <system_error>
#include <utility>

namespace codectest {

// Empty or differently sized pictures give 0, the worst value, so that a threshold check fails.
// Pictures that differ by 1 in every byte have a mean square error of 1 and give about 48.1 dB.
double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    // Identical pictures would otherwise divide by zero below.
    if (sum == 0)
        return 100;
    const double mse = sum / static_cast<double>(a.size());
    return 10 * std::log10(255.0 * 255.0 / mse);
}

// The amplitude must stay within 32767, the largest value a sample can hold.
Samples Tone(double hz, std::size_t count, double amplitude)
{
    Samples s(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 16000;
        s[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * std::numbers::pi * hz * t));
    }
    return s;
}

Samples Chirp(double fromHz, double toHz, std::size_t count, double amplitude)
{
    Samples s(count);
    const double seconds = static_cast<double>(count) / 16000;
    const double rate = (toHz - fromHz) / seconds;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 16000;
        // The phase is the integral of the rising frequency, hence the half. From 1000 to 2000 Hz
        // in one second it reaches 1000 + 500 = 1500 cycles, as the mean of 1500 Hz demands.
        s[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * std::numbers::pi * (fromHz * t + rate * t * t / 2)));
    }
    return s;
}

Alignment Align(const Samples& reference, const Samples& signal, int maxLag, std::size_t skip)
{
    // -2 lies below any real correlation, so the first lag that can be measured replaces it. It is
    // returned as it stands when no lag has sound on both sides.
    Alignment best{-2, 0};
    for (int lag = 0; lag <= maxLag; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = skip; i < reference.size(); ++i) {
            const std::size_t j = i + static_cast<std::size_t>(lag);
            if (j >= signal.size())
                break;
            const double x = reference[i], y = signal[j];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        if (xx == 0 || yy == 0)
            continue;
        // Dividing by both energies takes loudness out: a copy at half volume still gives about 1.
        const double c = xy / std::sqrt(xx * yy);
        // Of equal correlations the smallest lag wins.
        if (c > best.correlation)
            best = {c, lag};
    }
    return best;
}

double Rms(const Samples& s, std::size_t from, std::size_t to)
{
    // Brings the default SIZE_MAX down to the end of the samples.
    to = std::min(to, s.size());
    if (from >= to)
        return 0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

double ToneShare(const Samples& s, std::size_t from, std::size_t count, double hz, double rate)
{
    const double w = 2 * std::numbers::pi * hz / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0, total = 0;
    std::size_t n = 0;
    for (std::size_t i = from; i < from + count && i < s.size(); ++i, ++n) {
        const double s0 = s[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += static_cast<double>(s[i]) * s[i];
    }
    // For a sine of amplitude A over n samples this power is about A * A * n * n / 4 and the total
    // A * A * n / 2, so the factor 2 / n below brings a pure tone to 1.
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return total > 0 && n > 0 ? 2 * power / (static_cast<double>(n) * total) : 0;
}

Samples ReadRawSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Samples samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                               static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
    return samples;
}

std::size_t FileBytes(const std::string& path)
{
    std::error_code error;
    // With the error argument a missing file is reported rather than thrown, so a wait may begin
    // before the recorder has created it.
    const auto bytes = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::size_t>(bytes);
}

std::function<bool()> WhenGrown(const std::string& path, std::function<bool(const Samples&)> judge, std::size_t step)
{
    // The lambda is mutable because it remembers between calls how far it has judged and whether
    // the judgement has held. Once true it stays true without reading the file again. With a step
    // of 1600, a file judged at 2000 samples is judged next at 3600 or more.
    return [path, judge = std::move(judge), step, judged = std::size_t{0}, held = false]() mutable {
        if (held)
            return true;
        const std::size_t samples = FileBytes(path) / 2;
        if (samples == 0 || samples < judged + step)
            return false;
        judged = samples;
        held = judge(ReadRawSamples(path));
        return held;
    };
}

bool WriteRawSamples(const std::string& path, const Samples& samples)
{
    std::string bytes;
    bytes.reserve(samples.size() * 2);
    for (std::int16_t v : samples) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        // The shift is done on the unsigned value, and the low byte goes first to match
        // ReadRawSamples.
        bytes.push_back(static_cast<char>((static_cast<std::uint16_t>(v) >> 8) & 0xFF));
    }
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

}  // namespace codectest
