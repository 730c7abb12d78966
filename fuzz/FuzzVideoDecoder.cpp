// Encoded video frames come from peers, recordings and stream files: any
// sequence of frames must decode or be refused without fault, and a decoder
// never writes past the capacity it is given. Built once per decoder
// (KV_FUZZ_DECODER names it).
//
// Input: the first byte picks the picture size; the rest are frames
// (FuzzFrames.h).
#include "videocodec/VideoCodec.h"

#include "FuzzFrames.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Opens one decoder, chosen at compile time, and runs the input's frames through it in order, so a
// frame meets the state earlier ones left. The Decoder wrapper hides the differing factory, open
// and decode signatures from the entry point. The frames share one output buffer, whose tail of
// guard bytes is refilled before a decode and compared after it.
constexpr std::uint8_t kGuard = 0xEE;
constexpr int kSizes[][2] = {{160, 120}, {176, 144}, {240, 176}, {320, 240}, {352, 288}, {64, 48}};

class Decoder {
public:
    Decoder(int w, int h)
    {
#if KV_FUZZ_DECODER == 1
        m_d = CreateH264Deocder();
        m_open = m_d->Open(w, h);
#elif KV_FUZZ_DECODER == 2
        m_d = CreateMpeg4Decoder();
        m_open = m_d->Open(w, h);
#elif KV_FUZZ_DECODER == 3
        m_d = CreateXvidDecoder();
        m_open = m_d->Open(w, h);
#elif KV_FUZZ_DECODER == 4
        m_d = CreateWMV9Deocder();
        m_open = m_d->Open(w, h, 0, 0);
#elif KV_FUZZ_DECODER == 5
        // This factory takes the size itself and there is no Open call, so a non-null pointer
        // counts as open.
        m_d = CreateMJPGDecoder(w, h);
        m_open = m_d != nullptr;
#endif
    }
    ~Decoder()
    {
        if (m_d)
            m_d->Release();
    }
    bool IsOpen() const { return m_open; }
    bool Decode(const std::uint8_t* frame, std::int32_t length, std::uint8_t* out, std::int32_t* outLength)
    {
#if KV_FUZZ_DECODER == 1 || KV_FUZZ_DECODER == 2 || KV_FUZZ_DECODER == 4
        // These decoders take the length by pointer; it points at the by-value parameter, so a
        // change never reaches the caller.
        return m_d->Decode(frame, &length, out, outLength);
#else
        return m_d->Decode(frame, length, out, outLength);
#endif
    }

private:
#if KV_FUZZ_DECODER == 1
    IH264Decoder* m_d = nullptr;
#elif KV_FUZZ_DECODER == 2
    IMpeg4Decoder* m_d = nullptr;
#elif KV_FUZZ_DECODER == 3
    IXvidDecoder* m_d = nullptr;
#elif KV_FUZZ_DECODER == 4
    IWMV9Decoder* m_d = nullptr;
#elif KV_FUZZ_DECODER == 5
    IMJPGDecoder* m_d = nullptr;
#endif
    bool m_open = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    if (size < 1 || size > (1u << 20))
        return 0;
    // A first byte of 7 gives 7 % 6 = 1, the 176x144 row.
    const int w = kSizes[data[0] % std::size(kSizes)][0];
    const int h = kSizes[data[0] % std::size(kSizes)][1];
    Decoder decoder(w, h);
    if (!decoder.IsOpen())
        __builtin_trap();
    // One and a half bytes per pixel: 160x120 needs 28800.
    const std::size_t picture = static_cast<std::size_t>(w * h * 3 / 2);
    std::vector<std::uint8_t> out(picture + 64);
    ForEachFrame(data + 1, size - 1, [&](const std::uint8_t* frame, std::int32_t length) {
        std::memset(out.data() + picture, kGuard, 64);
        // Passed in as the capacity, leaving out the 64 guard bytes; a successful decode must
        // report exactly one full picture.
        std::int32_t outLength = static_cast<std::int32_t>(picture);
        const bool ok = decoder.Decode(frame, length, out.data(), &outLength);
        if (ok && outLength != static_cast<std::int32_t>(picture))
            __builtin_trap();
        // Checked after refused frames too, since a failing decode may already have written
        // output.
        for (std::size_t i = picture; i < out.size(); ++i)
            if (out[i] != kGuard)
                __builtin_trap();
    });
    return 0;
}
