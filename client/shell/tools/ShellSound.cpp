// Writes the main program's own default sounds into its "sound" folder: the
// message sound "msg.wav", a short two-note chime, as 16-bit mono PCM that
// the sound player and every desktop player read.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr unsigned kRate = 22050;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// One note with a quick rise and an exponential fall, added into samples
// from the given start.
void AddNote(std::vector<double>& samples, double startSeconds, double seconds, double hz, double level)
{
    const std::size_t first = static_cast<std::size_t>(startSeconds * kRate);
    const std::size_t count = static_cast<std::size_t>(seconds * kRate);
    if (samples.size() < first + count)
        samples.resize(first + count, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double rise = std::min(1.0, t / 0.005);
        const double fall = std::exp(-t * 9.0);
        samples[first + i] += level * rise * fall * (std::sin(2 * kPi * hz * t) + 0.25 * std::sin(4 * kPi * hz * t));
    }
}

bool SaveWave(const std::vector<double>& samples, const std::string& path)
{
    std::vector<std::uint8_t> out;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kRate);
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    for (double s : samples) {
        const double clipped = std::max(-1.0, std::min(1.0, s));
        Put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clipped * 32767))));
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<double> MessageChime()
{
    std::vector<double> samples;
    AddNote(samples, 0.0, 0.35, 1046.5, 0.35);   // C6
    AddNote(samples, 0.12, 0.45, 1568.0, 0.30);  // G6
    return samples;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: shellsound <sound folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (!SaveWave(MessageChime(), dir + "/msg.wav")) {
        std::fprintf(stderr, "shellsound: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
