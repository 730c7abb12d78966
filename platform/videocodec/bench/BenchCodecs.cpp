// Frames per second of the codec layers against the ffmpeg command line with
// the same settings and thread count, on the same raw pictures, in the same
// run. H.264 must reach 0.9 of the command line's rate in each of its four
// figures (encode and decode at 640 x 480 and 352 x 288); MPEG-4, Xvid and the
// audio codecs are reported. Exit status 1 when a ratio falls short.
//
// bench_codecs [frames]   (300 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "audiocodec/AudioCodec.h"
#include "codectest/CodecPeer.h"
#include "codectest/SignalMeasures.h"
#include "nettest/ChildProcess.h"
#include "videocodec/VideoCodec.h"

namespace {

using codectest::Bytes;
using Clock = std::chrono::steady_clock;

constexpr int kRepeats = 7;
constexpr double kLeastRatio = 0.9;

// Elapsed seconds on the steady clock, which a change of the system time does not move.
double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The best of a few runs: the machine is shared.
double Best(const std::function<double()>& run)
{
    // Far longer than a real run, so the first result replaces it.
    double best = 1e9;
    for (int i = 0; i < kRepeats; ++i)
        best = std::min(best, run());
    return best;
}

// The best of a few runs of each, taken in turn, so that a change in the
// load of the machine falls on both alike. Frames per second of each.
std::pair<double, double> BestInTurn(int frames, const std::function<double()>& ours,
                                     const std::function<double()>& theirs)
{
    // The shortest time gives the highest rate: 300 frames in 0.5 s are 600 frames per second.
    double bestOurs = 1e9, bestTheirs = 1e9;
    for (int i = 0; i < kRepeats; ++i) {
        bestOurs = std::min(bestOurs, ours());
        bestTheirs = std::min(bestTheirs, theirs());
    }
    return {frames / bestOurs, frames / bestTheirs};
}

// Runs the pictures in order through one encoder that is already open and returns one entry per
// picture. A refused picture ends the program with status 2, since a shorter stream could not be
// compared.
template <class Encoder>
std::vector<Bytes> EncodeAll(Encoder* e, const std::vector<Bytes>& pictures)
{
    std::vector<Bytes> frames;
    Bytes out(1 << 21);
    for (const Bytes& p : pictures) {
        // Both lengths are set anew for each picture because they go by pointer. outLength goes in
        // as the room in the buffer and comes back as the bytes written; carried over, it would
        // shrink the room for the next frame.
        std::int32_t length = static_cast<std::int32_t>(p.size()), outLength = static_cast<std::int32_t>(out.size());
        // True for the first picture only, while no frame has been stored yet.
        bool key = frames.empty();
        if (!e->Encode(p.data(), &length, out.data(), &outLength, &key))
            std::exit(2);
        frames.emplace_back(out.begin(), out.begin() + outLength);
    }
    return frames;
}

// Decodes every frame and returns the seconds it took; the length goes by
// pointer or by value, as the decoder's slot takes it. Opening the decoder
// (and its threads) is left out, as the command line's own figure leaves
// out its set-up.
template <class Decoder>
double DecodeAll(Decoder* d, int w, int h, const std::vector<Bytes>& frames)
{
    // Room for four bytes a pixel, 1228800 bytes at 640 x 480. It is allocated before the clock
    // starts so that it does not count.
    Bytes out(static_cast<std::size_t>(w * h * 4));
    const auto start = Clock::now();
    for (const Bytes& f : frames) {
        std::int32_t length = static_cast<std::int32_t>(f.size()), n = static_cast<std::int32_t>(out.size());
        if constexpr (std::is_same_v<Decoder, IXvidDecoder>)
            d->Decode(f.data(), length, out.data(), &n);
        else
            d->Decode(f.data(), &length, out.data(), &n);
    }
    return Seconds(start);
}

// All four are frames per second, so ours divided by theirs is above 1 when our layer is faster.
struct Figures {
    double oursEncode = 0, theirsEncode = 0, oursDecode = 0, theirsDecode = 0;
};

// One codec as both sides run it. The two functions are timed differently: the caller times encode
// as a whole, with creating, opening and releasing the encoder, while decode measures itself and
// returns only the seconds spent on the frames.
struct VideoCase {
    const char* name;
    // ffmpeg's name for the bare stream. It serves as the output format, as the input format and
    // as the extension of our stream's file.
    const char* format;
    std::vector<std::string> encoder;  // ffmpeg's options for our settings
    std::function<std::vector<Bytes>(int, int, const std::vector<Bytes>&)> encode;
    std::function<double(int, int, const std::vector<Bytes>&)> decode;  // seconds
};

// The settings of a case stand in two places, the ffmpeg options and the Open call below them.
// They must be changed together, or the two sides no longer do the same work.
std::vector<VideoCase> Cases()
{
    return {
        {"H.264", "h264",
         {"-c:v", "libx264", "-preset", "veryfast", "-tune", "zerolatency", "-crf", "26", "-g", "100", "-keyint_min",
          "5", "-bf", "0", "-threads", "0"},
         [](int w, int h, const std::vector<Bytes>& pictures) {
             IX264Encoder* e = CreateX264Encoder();
             // 100, 5 and 26 match -g, -keyint_min and -crf above.
             e->Open(w, h, 100, 5, 26);
             auto frames = EncodeAll(e, pictures);
             e->Release();
             return frames;
         },
         [](int w, int h, const std::vector<Bytes>& frames) {
             IH264Decoder* d = CreateH264Deocder();
             d->Open(w, h);
             // The time is taken inside DecodeAll, so closing and releasing the decoder are not
             // part of it.
             const double seconds = DecodeAll(d, w, h, frames);
             d->Close();
             d->Release();
             return seconds;
         }},
        {"MPEG-4", "m4v",
         {"-c:v", "mpeg4", "-qscale:v", "8", "-g", "100", "-keyint_min", "5", "-bf", "0", "-threads", "1"},
         [](int w, int h, const std::vector<Bytes>& pictures) {
             IMpeg4Encoder* e = CreateMpeg4Encoder();
             // 100, 5 and 8 match -g, -keyint_min and -qscale:v above.
             e->Open(w, h, 100, 5, 8);
             auto frames = EncodeAll(e, pictures);
             e->Close();
             e->Release();
             return frames;
         },
         [](int w, int h, const std::vector<Bytes>& frames) {
             IMpeg4Decoder* d = CreateMpeg4Decoder();
             d->Open(w, h);
             const double seconds = DecodeAll(d, w, h, frames);
             d->Close();
             d->Release();
             return seconds;
         }},
        {"Xvid", "m4v", {"-c:v", "libxvid", "-qscale:v", "8", "-g", "100", "-bf", "0", "-threads", "1"},
         [](int w, int h, const std::vector<Bytes>& pictures) {
             IXvidEncoder* e = CreateXvidEncoder();
             // Only the 8 of -qscale:v is handed over; this Open takes no key-frame distance.
             e->Open(w, h, 8);
             auto frames = EncodeAll(e, pictures);
             e->Release();
             return frames;
         },
         [](int w, int h, const std::vector<Bytes>& frames) {
             IXvidDecoder* d = CreateXvidDecoder();
             d->Open(w, h);
             const double seconds = DecodeAll(d, w, h, frames);
             d->Release();
             return seconds;
         }},
    };
}

// Microseconds per frame of an audio codec object over a 10 s chirp.
template <class Run>
double PerFrame(int frames, Run run)
{
    // Best returns seconds for a whole run: 0.05 s for 500 frames makes 100 microseconds each. The
    // run is repeated kRepeats times, so it has to start from the same state each time.
    return Best([&] {
               const auto start = Clock::now();
               run();
               return Seconds(start);
           }) *
           1e6 / frames;
}

void AudioFigures()
{
    // 160000 samples in 10 s are 16000 a second. Cut into pieces of 320 samples, or 20 ms, they
    // give the 500 frames used below.
    const codectest::Samples chirp = codectest::Chirp(200, 6000, 160000);
    std::vector<Bytes> amr, aac;
    const double amrEncode = PerFrame(500, [&] {
        // Each repeat starts empty. Otherwise seven repeats would leave 3500 frames, and the
        // decoding time would still be divided by 500.
        amr.clear();
        IAMRWBEncoder* e = CreateAMR_WB_Encoder();
        e->Init();
        for (std::size_t at = 0; at + 320 <= chirp.size(); at += 320) {
            Bytes out(1066);
            // 640 is the input in bytes, 320 samples of two bytes. n goes in as the buffer size
            // and comes back as the frame's length.
            std::int32_t bytes = 640, n = 1066;
            e->Encode(8, chirp.data() + at, &bytes, out.data(), &n);
            amr.emplace_back(out.begin(), out.begin() + n);
        }
        e->Release();
    });
    const double amrDecode = PerFrame(500, [&] {
        IAMRWBDecoder* d = CreateAMR_WB_Decoder();
        d->Init();
        std::int16_t pcm[4096];
        for (const Bytes& f : amr) {
            // The size is in bytes, 8192 for the 4096 samples, and is set again for each frame
            // because Decode gets it by pointer.
            std::int32_t n = sizeof pcm;
            d->Decode(f.data(), static_cast<std::int32_t>(f.size()), pcm, &n);
        }
        d->Release();
    });
    // 160000 / 1024 is 156.25, so 156 whole frames are encoded and the last 256 samples are left
    // out.
    const int aacFrames = static_cast<int>(chirp.size() / 1024);
    const double aacEncode = PerFrame(aacFrames, [&] {
        aac.clear();
        IFaacEncoder* e = CreateFaacEncoder();
        for (std::size_t at = 0; at + 1024 <= chirp.size(); at += 1024) {
            Bytes out(1066);
            std::int32_t n = 1066;
            // A call that returns false adds no frame, so aac may end up with fewer than 156. That
            // is why the decoding figure below divides by aac.size().
            if (e->Encode(chirp.data() + at, 2048, out.data(), &n))
                aac.emplace_back(out.begin(), out.begin() + n);
        }
        e->Release();
    });
    const double aacDecode = PerFrame(static_cast<int>(aac.size()), [&] {
        IFaacDecoder* d = CreateFaacDecoder();
        std::int16_t pcm[4096];
        for (const Bytes& f : aac) {
            std::int32_t n = sizeof pcm;
            d->Decode(f.data(), static_cast<std::int32_t>(f.size()), pcm, &n);
        }
        d->Release();
    });
    std::printf("AMR-WB mode 8 (20 ms frames): encode %.1f us/frame, decode %.1f us/frame\n", amrEncode, amrDecode);
    std::printf("AAC 32 kbit/s (64 ms frames): encode %.1f us/frame, decode %.1f us/frame\n", aacEncode, aacDecode);
}

}  // namespace

// For each picture size the raw pictures go to a file, then each codec is encoded and decoded on
// both sides. The status is 0 when the H.264 ratios hold, 1 when one falls short and 2 when the
// run cannot be made.
int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    if (!codectest::HaveFFmpeg()) {
        std::fprintf(stderr, "ffmpeg and ffprobe are needed\n");
        return 2;
    }
    nettest::CTempDir dir;
    bool ok = true;
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{352, 288}}) {
        const std::vector<Bytes> pictures = codectest::TestPictures(dir.Path(), w, h, frames);
        // The rates are worked out from frames, so a shorter set of pictures would make them too
        // high.
        if (static_cast<int>(pictures.size()) != frames)
            return 2;
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        const std::string raw = dir.File("raw-" + size + ".yuv");
        codectest::WriteFile(raw, pictures);
        for (const VideoCase& c : Cases()) {
            std::vector<Bytes> encoded;
            Figures f;
            const std::string stream = dir.File(std::string("ours.") + c.format);
            std::tie(f.oursEncode, f.theirsEncode) = BestInTurn(
                frames,
                [&] {
                    const auto start = Clock::now();
                    // Each repeat replaces the result, and the frames of the last one are written
                    // out and decoded below.
                    encoded = c.encode(w, h, pictures);
                    return Seconds(start);
                },
                [&] {
                    // Raw video has no header, so ffmpeg must be told the pixel format, size and
                    // rate before -i. The options added after it apply to the output.
                    std::vector<std::string> args = {"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-r", "15",
                                                     "-i", raw};
                    args.insert(args.end(), c.encoder.begin(), c.encoder.end());
                    args.insert(args.end(), {"-f", c.format, dir.File("theirs.bin")});
                    return codectest::FFmpegSeconds(args);
                });
            // Must come before the decoding round: ffmpeg reads this file while our decoder takes
            // the same frames from memory, so both decode the stream our encoder made.
            codectest::WriteFile(stream, encoded);
            std::tie(f.oursDecode, f.theirsDecode) = BestInTurn(
                frames,
                [&] { return c.decode(w, h, encoded); },
                [&] {
                    // The null output throws the decoded pictures away, so no writing to disk is
                    // timed. Zero threads lets ffmpeg choose the number, and the slice type keeps
                    // it from decoding several frames at once.
                    return codectest::FFmpegSeconds(
                        {"-threads", "0", "-thread_type", "slice", "-f", c.format, "-i", stream, "-f", "null", "-"});
                });
            const double encodeRatio = f.oursEncode / f.theirsEncode;
            const double decodeRatio = f.oursDecode / f.theirsDecode;
            std::printf("%-6s %s: encode %7.1f fps (ffmpeg %7.1f, ratio %.2f), decode %7.1f fps (ffmpeg %7.1f, "
                        "ratio %.2f)\n",
                        c.name, size.c_str(), f.oursEncode, f.theirsEncode, encodeRatio, f.oursDecode,
                        f.theirsDecode, decodeRatio);
            // A ratio of exactly 0.9 passes: 450 against 500 frames per second is enough.
            if (std::string(c.name) == "H.264" && (encodeRatio < kLeastRatio || decodeRatio < kLeastRatio)) {
                std::printf("  below %.1f of the command line\n", kLeastRatio);
                // Never set back to true, so a shortfall at the first size still decides the
                // status after the remaining cases have run.
                ok = false;
            }
        }
    }
    // Prints its figures only and has no say in the exit status.
    AudioFigures();
    return ok ? 0 : 1;
}
