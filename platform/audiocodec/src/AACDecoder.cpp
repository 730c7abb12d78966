// AAC decoding through FFmpeg's own AAC decoder, one ADTS frame at a time.
#include <algorithm>
#include <cmath>

#include "AdtsHeader.h"
#include "audiocodec/AudioCodec.h"
#include "avcommon/AVDecodeOne.h"
#include "avcommon/AVLibrary.h"

namespace {

constexpr int kFrameSamples = 1024;
constexpr int kMaxPcmBytes = 8192;
// The default AdtsFormat stands for the only stream accepted; Decode compares each header with its
// rate index and channel count.
const AdtsFormat kStreamFormat{};

class CAACDecoder final : public IFaacDecoder {
public:
    // The FFmpeg free functions accept null objects, so this also cleans up after an Open that
    // failed halfway. Without the library there is nothing to free.
    ~CAACDecoder()
    {
        if (!m_av)
            return;
        m_av->avcodec_free_context(&m_ctx);
        m_av->av_frame_free(&m_frame);
        m_av->av_packet_free(&m_packet);
    }

    bool Open()
    {
        if (!m_av)
            return false;
        const AVCodec* codec = m_av->avcodec_find_decoder(AV_CODEC_ID_AAC);
        m_ctx = codec ? m_av->avcodec_alloc_context3(codec) : nullptr;
        m_frame = m_av->av_frame_alloc();
        m_packet = m_av->av_packet_alloc();
        if (!m_ctx || !m_frame || !m_packet)
            return false;
        // No configuration: each payload's ADTS header carries it.
        return m_av->avcodec_open2(m_ctx, codec, nullptr) >= 0;
    }

    void Release() override { delete this; }

    bool Decode(const std::uint8_t* data, std::int32_t length, std::int16_t* pcm, std::int32_t* outLength) override
    {
        if (!data || length <= 0 || !pcm || !outLength || *outLength <= 0)
            return false;
        AdtsFormat format;
        // The header is checked before FFmpeg sees the data, so a stream of another rate or
        // channel count cannot reconfigure the decoder.
        if (!ReadAdtsHeader(data, static_cast<std::size_t>(length), format) ||
            format.sampleRateIndex != kStreamFormat.sampleRateIndex || format.channels != kStreamFormat.channels)
            return false;
        return AVDecodeOne(m_ctx, m_packet, m_frame, data, length,
                           [&](const AVFrame& samples) { return Write(samples, pcm, outLength); });
    }

    int GetFrameSize() override { return kFrameSamples; }

private:
    // Turns one decoded frame of planar floats into 16-bit samples. All checks come before the
    // first write, so a refused frame leaves pcm and *outLength untouched. A usual frame of 1024
    // samples needs 2048 bytes.
    static bool Write(const AVFrame& frame, std::int16_t* pcm, std::int32_t* outLength)
    {
        const int samples = frame.nb_samples;
        const int bytes = samples * 2;
        if (frame.format != AV_SAMPLE_FMT_FLTP || frame.ch_layout.nb_channels != 1 || samples <= 0 ||
            bytes > kMaxPcmBytes || bytes > *outLength)
            return false;
        const auto* in = reinterpret_cast<const float*>(frame.data[0]);
        // Full scale is 32768, so 0.5 becomes 16384 and -1.0 becomes -32768. 1.0 would give 32768,
        // which does not fit, and is held at 32767.
        for (int i = 0; i < samples; ++i)
            pcm[i] = static_cast<std::int16_t>(std::lrint(std::clamp(in[i] * 32768.0f, -32768.0f, 32767.0f)));
        *outLength = bytes;
        return true;
    }

    const AVLibrary* const m_av = LoadAVLibrary();
    AVCodecContext* m_ctx = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
};

}  // namespace

IFaacDecoder* CreateFaacDecoder()
{
    auto* decoder = new CAACDecoder;
    if (!decoder->Open()) {
        // Release deletes the object, destructor included, so it must not be touched afterwards.
        decoder->Release();
        return nullptr;
    }
    return decoder;
}
