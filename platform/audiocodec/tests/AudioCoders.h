/*
 * Runs a whole signal through one codec object, cut into frames for encoding and joined again
 * after decoding. Each function creates its own object, so no state passes from one call to the
 * next, and the frames of one signal must go through in order because the codecs carry history. A
 * missing object or a failed Init gives an empty result, which the callers' size checks catch.
 */
#pragma once
// Whole signals through the AMR-WB and AAC objects of the library.
#include <memory>
#include <vector>

#include "audiocodec/AudioCodec.h"
#include "codectest/SignalMeasures.h"

namespace audiotest {

using codectest::Samples;
using Bytes = std::vector<std::uint8_t>;

// Codec objects are given back through Release rather than delete; unique_ptr does not call this
// for null, so a failed factory needs no extra check.
struct Released {
    template <class T>
    void operator()(T* codec) const
    {
        codec->Release();
    }
};
template <class T>
using Owned = std::unique_ptr<T, Released>;

// Encodes the signal frame by frame (mode 8); one payload per frame.
inline std::vector<Bytes> EncodeAmrWb(const Samples& signal)
{
    Owned<IAMRWBEncoder> encoder(CreateAMR_WB_Encoder());
    std::vector<Bytes> payloads;
    if (!encoder || !encoder->Init())
        return payloads;
    const std::size_t frame = static_cast<std::size_t>(encoder->GetFrameSize());
    // Samples at the end that do not fill a frame are left out: 32000 samples in frames of 1024
    // leave 256.
    for (std::size_t at = 0; at + frame <= signal.size(); at += frame) {
        Bytes out(1066);
        std::int32_t bytes = static_cast<std::int32_t>(frame * 2), outLength = static_cast<std::int32_t>(out.size());
        // A failure drops the payloads made so far, so a partial result cannot pass for a whole
        // one.
        if (!encoder->Encode(8, signal.data() + at, &bytes, out.data(), &outLength))
            return {};
        // outLength now holds the real size, 61 for mode 8, instead of the capacity.
        out.resize(static_cast<std::size_t>(outLength));
        payloads.push_back(out);
    }
    return payloads;
}

// Decodes each payload (null entries: lost frames) and joins the PCM.
inline Samples DecodeAmrWb(const std::vector<Bytes>& payloads)
{
    Owned<IAMRWBDecoder> decoder(CreateAMR_WB_Decoder());
    Samples pcm;
    if (!decoder || !decoder->Init())
        return pcm;
    for (const Bytes& p : payloads) {
        std::int16_t out[4096];
        std::int32_t outLength = sizeof out;
        // An empty entry is passed as null, which asks the decoder to conceal a lost frame.
        decoder->Decode(p.empty() ? nullptr : p.data(), static_cast<std::int32_t>(p.size()), out, &outLength);
        pcm.insert(pcm.end(), out, out + outLength / 2);
    }
    return pcm;
}

// Encodes the signal frame by frame; the encoder's first frame gives none.
inline std::vector<Bytes> EncodeAac(const Samples& signal)
{
    Owned<IFaacEncoder> encoder(CreateFaacEncoder());
    std::vector<Bytes> payloads;
    if (!encoder)
        return payloads;
    const std::size_t frame = static_cast<std::size_t>(encoder->GetFrameSize());
    for (std::size_t at = 0; at + frame <= signal.size(); at += frame) {
        Bytes out(1066);
        std::int32_t outLength = static_cast<std::int32_t>(out.size());
        // False is not an error here: the priming frame has no output and adds no payload.
        if (encoder->Encode(signal.data() + at, static_cast<std::int32_t>(frame * 2), out.data(), &outLength)) {
            out.resize(static_cast<std::size_t>(outLength));
            payloads.push_back(out);
        }
    }
    return payloads;
}

inline Samples DecodeAac(const std::vector<Bytes>& payloads)
{
    Owned<IFaacDecoder> decoder(CreateFaacDecoder());
    Samples pcm;
    if (!decoder)
        return pcm;
    for (const Bytes& p : payloads) {
        std::int16_t out[4096];
        std::int32_t outLength = sizeof out;
        // Refused payloads add nothing, so a shorter result tells the caller that some were
        // refused.
        if (decoder->Decode(p.data(), static_cast<std::int32_t>(p.size()), out, &outLength))
            pcm.insert(pcm.end(), out, out + outLength / 2);
    }
    return pcm;
}

}  // namespace audiotest
