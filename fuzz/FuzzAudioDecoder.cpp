// Encoded audio frames come from peers and recordings: any payloads must
// decode, be concealed or be refused without fault, and a decoder never
// writes past the capacity it is given. Built once per decoder
// (KV_FUZZ_DECODER: 1 AMR-WB, 2 AAC).
//
// Input: payloads (FuzzFrames.h); an empty one is a lost frame.
#include "audiocodec/AudioCodec.h"

#include "FuzzFrames.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    if (size > (1u << 18))
        return 0;
#if KV_FUZZ_DECODER == 1
    IAMRWBDecoder* decoder = CreateAMR_WB_Decoder();
    if (!decoder || !decoder->Init())
        __builtin_trap();
#else
    IFaacDecoder* decoder = CreateFaacDecoder();
    if (!decoder)
        __builtin_trap();
#endif
    constexpr std::size_t kCapacity = 4096;  // samples
    constexpr std::int16_t kGuard = 0x7EEE;
    std::vector<std::int16_t> pcm(kCapacity + 32);
    ForEachFrame(data, size, [&](const std::uint8_t* payload, std::int32_t length) {
        for (std::size_t i = kCapacity; i < pcm.size(); ++i)
            pcm[i] = kGuard;
        std::int32_t outLength = static_cast<std::int32_t>(kCapacity * 2);
        const bool ok = decoder->Decode(payload, length, pcm.data(), &outLength);
        if (ok && (outLength <= 0 || outLength > static_cast<std::int32_t>(kCapacity * 2)))
            __builtin_trap();
        for (std::size_t i = kCapacity; i < pcm.size(); ++i)
            if (pcm[i] != kGuard)
                __builtin_trap();
    });
    decoder->Release();
    return 0;
}
