// Makes the main program's default notification sounds in its "sound"
// folder: short chimes, 16-bit mono PCM at 22050 Hz, one per event of the
// sound page (a user comes on line, a user is added, a question arrives, a
// message arrives), and the rattle of a session window's shake.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Note {
    double hz;
    double seconds;
};

// Each note rings out with a soft start and an exponential decay, so that
// the chime has no clicks.
std::vector<std::int16_t> Chime(const std::vector<Note>& notes)
{
    std::vector<std::int16_t> pcm;
    for (const Note& n : notes) {
        const int count = static_cast<int>(n.seconds * kRate);
        for (int i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double attack = std::min(1.0, t / 0.005);
            const double decay = std::exp(-t * 6.0);
            const double wave = std::sin(2 * kPi * n.hz * t) + 0.3 * std::sin(4 * kPi * n.hz * t);
            pcm.push_back(static_cast<std::int16_t>(wave * attack * decay * 0.45 * 32767 / 1.3));
        }
    }
    return pcm;
}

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

// A RIFF WAVE file with one "fmt " and one "data" chunk, little-endian.
bool SaveWave(const std::vector<std::int16_t>& pcm, const std::string& path)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(pcm.size() * 2);
    std::vector<std::uint8_t> out;
    for (char c : std::string("RIFF"))
        out.push_back(static_cast<std::uint8_t>(c));
    Put32(out, 36 + dataBytes);
    for (char c : std::string("WAVEfmt "))
        out.push_back(static_cast<std::uint8_t>(c));
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kRate);
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    for (char c : std::string("data"))
        out.push_back(static_cast<std::uint8_t>(c));
    Put32(out, dataBytes);
    for (std::int16_t s : pcm)
        Put16(out, static_cast<std::uint16_t>(s));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: shellsounds <sound folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = SaveWave(Chime({{660, 0.12}, {880, 0.3}}), dir + "/userlogin.wav");
    ok = SaveWave(Chime({{523, 0.1}, {659, 0.1}, {784, 0.3}}), dir + "/useradd.wav") && ok;
    ok = SaveWave(Chime({{740, 0.12}, {740, 0.3}}), dir + "/ask.wav") && ok;
    ok = SaveWave(Chime({{988, 0.35}}), dir + "/msg.wav") && ok;
    ok = SaveWave(Chime({{196, 0.06}, {233, 0.06}, {196, 0.06}, {233, 0.06}, {196, 0.25}}), dir + "/Shake.wav") && ok;
    // The session window's: the two call rings loop until answered, so
    // each ends in a pause (a note of 0 Hz) before it starts again.
    ok = SaveWave(Chime({{440, 0.2}, {480, 0.2}, {440, 0.2}, {480, 0.2}, {0, 0.8}}), dir + "/call.wav") && ok;
    ok = SaveWave(Chime({{587, 0.15}, {698, 0.15}, {587, 0.15}, {698, 0.15}, {0, 0.9}}), dir + "/ringin.wav") && ok;
    ok = SaveWave(Chime({{880, 0.12}, {660, 0.25}}), dir + "/system.wav") && ok;
    ok = SaveWave(Chime({{784, 0.1}, {988, 0.25}}), dir + "/global.wav") && ok;
    if (!ok) {
        std::fprintf(stderr, "shellsounds: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
