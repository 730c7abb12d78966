// AAC-LC encoding through FFmpeg's own AAC encoder, each frame wrapped in
// ADTS.
#include <cstring>

#include "AdtsHeader.h"
#include "audiocodec/AudioCodec.h"
#include "avcommon/AVLibrary.h"

namespace {

constexpr int kSampleRate = 16000;
constexpr int kBitRate = 32000;
constexpr int kFrameSamples = 1024;

// Keeps one input frame and one packet and uses them again for each call. The context, frame and
// packet belong to this object and are freed in its destructor, also when Open stopped partway.
class CAACEncoder final : public IFaacEncoder {
public:
    ~CAACEncoder()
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
        const AVCodec* codec = m_av->avcodec_find_encoder(AV_CODEC_ID_AAC);
        m_ctx = codec ? m_av->avcodec_alloc_context3(codec) : nullptr;
        m_frame = m_av->av_frame_alloc();
        m_packet = m_av->av_packet_alloc();
        if (!m_ctx || !m_frame || !m_packet)
            return false;
        m_ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_ctx->sample_rate = kSampleRate;
        m_ctx->bit_rate = kBitRate;
        m_ctx->profile = FF_PROFILE_AAC_LOW;
        m_ctx->time_base = AVRational{1, kSampleRate};
        const AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        if (m_av->av_channel_layout_copy(&m_ctx->ch_layout, &mono) < 0)
            return false;
        // The encoder sets frame_size while opening. Encode fills exactly kFrameSamples samples,
        // so any other size is refused here.
        if (m_av->avcodec_open2(m_ctx, codec, nullptr) < 0 || m_ctx->frame_size != kFrameSamples)
            return false;
        m_frame->format = AV_SAMPLE_FMT_FLTP;
        m_frame->sample_rate = kSampleRate;
        m_frame->nb_samples = kFrameSamples;
        if (m_av->av_channel_layout_copy(&m_frame->ch_layout, &mono) < 0)
            return false;
        // The buffer size is worked out from the format, sample count and channel layout, so those
        // must be set before this call.
        return m_av->av_frame_get_buffer(m_frame, 0) >= 0;
    }

    void Release() override { delete this; }

    bool Encode(const std::int16_t* pcm, std::int32_t pcmBytes, std::uint8_t* out, std::int32_t* outLength) override
    {
        if (!pcm || pcmBytes != kFrameSamples * 2 || !out || !outLength || *outLength <= 0)
            return false;
        // The encoder may still hold a reference to the buffer of the last frame. This call gives
        // the frame a buffer of its own in that case, so the new samples do not overwrite ones
        // still in use.
        if (m_av->av_frame_make_writable(m_frame) < 0)
            return false;
        auto* samples = reinterpret_cast<float*>(m_frame->data[0]);
        // Scales to the range -1.0 up to just under 1.0: -32768 gives -1.0 and 16384 gives 0.5.
        for (int i = 0; i < kFrameSamples; ++i)
            samples[i] = static_cast<float>(pcm[i]) / 32768.0f;
        // Time stamps count samples, as the time base is 1/16000 s: 0, 1024, 2048 and so on, 64 ms
        // apart.
        m_frame->pts = m_pts;
        m_pts += kFrameSamples;
        if (m_av->avcodec_send_frame(m_ctx, m_frame) < 0)
            return false;
        // The first frame only fills the encoder's look-ahead.
        if (m_av->avcodec_receive_packet(m_ctx, m_packet) < 0)
            return false;
        // The length written into an ADTS header covers the header as well as the payload.
        const std::size_t frameLength = kAdtsHeaderSize + static_cast<std::size_t>(m_packet->size);
        bool written = false;
        // The packet has already left the encoder, so a frame that does not fit is lost: calling
        // again with more room gives a later frame. *outLength changes only on success.
        if (frameLength <= static_cast<std::size_t>(*outLength) && WriteAdtsHeader(AdtsFormat{}, frameLength, out)) {
            std::memcpy(out + kAdtsHeaderSize, m_packet->data, static_cast<std::size_t>(m_packet->size));
            *outLength = static_cast<std::int32_t>(frameLength);
            written = true;
        }
        // Reached whether or not the frame was written, so the packet's data is let go before the
        // next call.
        m_av->av_packet_unref(m_packet);
        return written;
    }

    int GetFrameSize() override { return kFrameSamples; }

private:
    const AVLibrary* const m_av = LoadAVLibrary();
    AVCodecContext* m_ctx = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    std::int64_t m_pts = 0;
};

}  // namespace

IFaacEncoder* CreateFaacEncoder()
{
    auto* encoder = new CAACEncoder;
    if (!encoder->Open()) {
        encoder->Release();
        return nullptr;
    }
    return encoder;
}
