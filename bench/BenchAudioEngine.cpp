// The audio engine's work per 20 ms frame on the capture and playout
// threads: echo cancellation with the 1.28 s tail, preprocessing, Speex
// wide-band encode and decode, in thread CPU time over 1000 frames of a
// far end and its echo. Beside it, the bare library calls on the same
// frames, for the engine's overhead. Fails (exit 1) above 2 ms a frame.
#include "AudioEncoderMgr.h"
#include "EchoProcessor.h"
#include "SpeexDecoder.h"
#include "base/TestClock.h"

#include <speex/speex.h>
#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// 1000 frames of 20 ms make 20 s of sound.
constexpr int kFrames = 1000;
// 20 ms at 16000 Hz; as 16-bit samples that is the 640 bytes passed to the engine's calls.
constexpr int kSamples = 320;

// Counts the CPU time of the calling thread alone, so waiting and other processes do not distort
// the figure, but work done on another thread would not show either. For example, 2 s and
// 500000000 ns give 2500 ms.
double ThreadMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Mixes a sine with noise under a 3 Hz swell between 0.2 and 1.0, and gives the same samples for
// the same seed. The peak stays below 0.85 of the amplitude, so 9000 gives at most 7650 and fits a
// short.
std::vector<short> Signal(int frames, double hz, double amplitude, std::uint64_t seed)
{
    std::vector<short> s(static_cast<std::size_t>(frames * kSamples));
    for (std::size_t n = 0; n < s.size(); ++n) {
        // The product is meant to wrap modulo 2^64, which unsigned arithmetic guarantees.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits over 2^53 lie in [0, 1), so the noise lies in [-0.5, 0.5).
        const double noise = static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
        s[n] = static_cast<short>(amplitude * (std::sin(2 * M_PI * hz * static_cast<double>(n) / 16000) * 0.7 + noise * 0.3) *
                                  (0.6 + 0.4 * std::sin(2 * M_PI * 3 * static_cast<double>(n) / 16000)));
    }
    return s;
}

}  // namespace

int main()
{
    const std::vector<short> far = Signal(kFrames, 220, 9000, 1);
    std::vector<short> mic(far.size());
    // The echo is the far end at half strength, 1600 samples or 100 ms late, well within the
    // canceller's tail. The first five frames hold only the small 0 to 6 ramp.
    for (std::size_t n = 0; n < mic.size(); ++n)
        mic[n] = static_cast<short>((n >= 1600 ? 0.5 * far[n - 1600] : 0.0) + (n % 7));

    // The engine's classes, as the audio threads run them. The test clock
    // stands still 20 ms a frame apart, so every frame has its reference.
    double engineMs = 0;
    {
        CTestClock clock;
        CEchoProcessor processor(16000, 20, 640);
        IAudioEncoderMgr* encoder = CreateAudioEncoderMgr(AUDIO_CODEC_SPEEX_WB, false);
        CSpeexDecoder decoder;
        decoder.Open(false);
        std::vector<short> block(kSamples);
        std::vector<short> out(kSamples);
        char bits[1066];
        const double start = ThreadMs();
        for (int f = 0; f < kFrames; ++f) {
            processor.AddReference(far.data() + f * kSamples, 640);
            clock.Advance(20);
            // ProcessCapture changes the block in place, so it gets a copy and mic stays intact
            // for the bare run.
            std::copy(mic.begin() + f * kSamples, mic.begin() + (f + 1) * kSamples, block.begin());
            processor.ProcessCapture(block.data(), 640);
            // Holds the room in bits on the way in and the packet's size on the way out, so it is
            // set anew for every frame.
            int length = sizeof(bits);
            int outLength = 0;
            if (encoder->EncodeAudio(block.data(), 640, bits, &length))
                decoder.Decode(bits, length, out.data(), &outLength);
        }
        // The start time was taken after the objects were built, so their setup is not in the
        // average.
        engineMs = (ThreadMs() - start) / kFrames;
        std::printf("engine: %.3f ms CPU per frame (%llu of %d frames cancelled)\n", engineMs,
                    static_cast<unsigned long long>(processor.CancelledFrames()), kFrames);
        encoder->Release();
    }

    // The bare library calls on the same frames.
    double bareMs = 0;
    {
        // 320 * 64 = 20480 samples, the 1.28 s tail at 16000 Hz.
        SpeexEchoState* echo = speex_echo_state_init(kSamples, kSamples * 64);
        int rate = 16000;
        speex_echo_ctl(echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
        SpeexPreprocessState* pre = speex_preprocess_state_init(kSamples, 16000);
        int on = 1;
        speex_preprocess_ctl(pre, SPEEX_PREPROCESS_SET_DENOISE, &on);
        // The preprocessor keeps a pointer to the canceller's state to suppress residual echo, so
        // echo must outlive its use in pre.
        speex_preprocess_ctl(pre, SPEEX_PREPROCESS_SET_ECHO_STATE, echo);
        void* enc = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
        // A float, unlike the int settings around it: the ctl call takes an untyped pointer, so
        // the compiler would not catch a wrong type.
        float quality = 8;
        int complexity = 3;
        speex_encoder_ctl(enc, SPEEX_SET_VBR, &on);
        speex_encoder_ctl(enc, SPEEX_SET_VBR_QUALITY, &quality);
        speex_encoder_ctl(enc, SPEEX_SET_DTX, &on);
        speex_encoder_ctl(enc, SPEEX_SET_COMPLEXITY, &complexity);
        void* dec = speex_decoder_init(speex_lib_get_mode(SPEEX_MODEID_WB));
        speex_decoder_ctl(dec, SPEEX_SET_ENH, &on);
        SpeexBits bits;
        speex_bits_init(&bits);
        std::vector<short> block(kSamples);
        std::vector<short> out(kSamples);
        char bytes[1066];
        const double start = ThreadMs();
        for (int f = 0; f < kFrames; ++f) {
            std::copy(mic.begin() + f * kSamples, mic.begin() + (f + 1) * kSamples, block.begin());
            speex_echo_cancellation(echo, block.data(), far.data() + f * kSamples, out.data());
            speex_preprocess_run(pre, out.data());
            // The encoder appends to the bits, so without the reset each packet would also carry
            // the frames before it.
            speex_bits_reset(&bits);
            speex_encode_int(enc, out.data(), &bits);
            const int length = speex_bits_write(&bits, bytes, sizeof(bytes));
            speex_bits_read_from(&bits, bytes, length);
            // Decodes into block, which is free by now and is refilled from mic at the next frame.
            speex_decode_int(dec, &bits, block.data());
        }
        bareMs = (ThreadMs() - start) / kFrames;
        std::printf("bare library calls: %.3f ms CPU per frame\n", bareMs);
        speex_bits_destroy(&bits);
        speex_decoder_destroy(dec);
        speex_encoder_destroy(enc);
        speex_preprocess_state_destroy(pre);
        speex_echo_state_destroy(echo);
    }
    std::printf("engine / bare: %.2f; limit 2 ms per frame: %s\n", engineMs / bareMs, engineMs <= 2.0 ? "met" : "NOT met");
    // Only the engine's own time decides the exit code, not its ratio to the bare calls. The 2 ms
    // limit is a tenth of a frame's 20 ms, and exactly 2.0 passes.
    return engineMs <= 2.0 ? 0 : 1;
}
