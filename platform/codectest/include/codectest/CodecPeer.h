#pragma once
// The ffmpeg and ffprobe command lines as the outside peer of the codec
// tests: they make the test pictures, encode and decode with the same
// settings as the layer, and say what a bitstream file holds.
#include <cstdint>
#include <string>
#include <vector>

namespace codectest {

using Bytes = std::vector<std::uint8_t>;

struct RunResult {
    int exitCode = -1;  // -1: could not run, or killed by a signal
    std::string out;
    std::string err;
};

// Runs argv[0] (looked up on PATH) to its end, with no input.
RunResult Run(const std::vector<std::string>& argv);
// The transcoding time ffmpeg reports itself (-benchmark's rtime), without
// its start-up, for a run with these arguments; exits the program with
// status 2 when ffmpeg fails (for benchmarks).
double FFmpegSeconds(const std::vector<std::string>& args);
// True when both ffmpeg and ffprobe are on PATH.
bool HaveFFmpeg();

// Silences libav's log in this process: encoder statistics and the decoders'
// complaints about the damaged input the tests feed them would bury a
// failure's own output. Returns true, for use as an initialiser.
bool QuietFFmpegLog();

Bytes ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const Bytes& bytes);
// Appends each part in turn: the file of a stream split into frames.
bool WriteFile(const std::string& path, const std::vector<Bytes>& parts, const Bytes& prefix = {});

// Frames of lavfi's testsrc2 pattern (moving, with text and gradients) as
// I420 pictures, made by the ffmpeg command line in folder dir.
std::vector<Bytes> TestPictures(const std::string& dir, int width, int height, int frames);
// The pictures ffmpeg decodes from a file, as I420 of the given size
// (extra: arguments before -i, such as the input format).
std::vector<Bytes> DecodeToI420(const std::string& file, int width, int height,
                                const std::vector<std::string>& extra = {});

// One decoded frame as ffprobe reports it.
struct ProbedFrame {
    bool key = false;
    int width = 0;
    int height = 0;
};

struct ProbedStream {
    std::string codec;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    std::vector<ProbedFrame> frames;
};

// What ffprobe reads from the first stream of a file (format: the input
// format to force, empty to let ffprobe find it).
ProbedStream Probe(const std::string& file, const std::string& format = {});

}  // namespace codectest
