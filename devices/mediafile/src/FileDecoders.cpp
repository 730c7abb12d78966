/*
 * Wraps the FFmpeg decoders for one sound stream and one picture stream of a file. Both classes
 * follow the same cycle: Receive until it asks for input, Send one packet, and Send a null packet
 * at the end of the file so that the decoder gives out what it still holds. Sound leaves Receive
 * already resampled to mono 16-bit at kOutputRate, while a picture stays in m_frame until Convert
 * scales it. Flush must follow a seek, and neither class locks, so the caller keeps the calls
 * apart.
 */
#include "mediafile/FileDecoders.h"

#include <algorithm>
#include <new>

#include "mediafile/AudioOutput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace mediafile {

namespace {

// A damaged header may announce any picture size: larger than 8K UHD is
// refused before the decoder allocates it.
constexpr std::int64_t kMaxPixels = 7680LL * 4320;

// Packs a channel layout into one number, so that Convert can notice a change with a single
// comparison. The order sits from bit 56, the channel count from bit 48 and the speaker mask
// below: native stereo (order 1, 2 channels, mask 3) gives 0x0102000000000003. Other orders leave
// the mask out.
std::uint64_t LayoutHash(const AVChannelLayout& layout)
{
    return static_cast<std::uint64_t>(layout.order) << 56 ^ static_cast<std::uint64_t>(layout.nb_channels) << 48 ^
           (layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0);
}

}  // namespace

// Returns an opened context that the caller must free, or null when the stream is null, has no
// decoder or fails to open. Each failure after the allocation frees the context first.
AVCodecContext* OpenStreamDecoder(const AVStream* stream, int threads)
{
    if (!stream)
        return nullptr;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    // These fields have to be set before avcodec_open2, which reads the limits and the thread
    // count while it sets the decoder up.
    context->pkt_timebase = stream->time_base;
    context->max_pixels = kMaxPixels;
    context->thread_count = threads;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

// --- sound ---

bool CFileAudioDecoder::Open(const AVStream* stream)
{
    Close();
    if (!stream || stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        return false;
    m_codec = OpenStreamDecoder(stream, 1);
    m_frame = av_frame_alloc();
    // Either allocation may have failed alone; Close frees whichever succeeded.
    if (!m_codec || !m_frame) {
        Close();
        return false;
    }
    return true;
}

void CFileAudioDecoder::Close()
{
    // The three free functions accept null contents and reset the pointer, so Close can run twice
    // or on a half-opened decoder.
    avcodec_free_context(&m_codec);
    av_frame_free(&m_frame);
    swr_free(&m_swr);
    m_inFormat = -1;
    m_inRate = 0;
    m_inLayoutHash = 0;
    m_flushed = false;
}

// The packet stays the caller's. The send result is not looked at, which relies on the caller
// having called Receive until it returned NeedInput, so that the decoder has room.
void CFileAudioDecoder::Send(const AVPacket* packet)
{
    if (m_codec)
        avcodec_send_packet(m_codec, packet);
}

// Gives one block per call and skips frames that convert to no samples. A decoding error other
// than the end also comes back as NeedInput, so the caller goes on with the next packet.
DecodeResult CFileAudioDecoder::Receive(std::vector<std::int16_t>& out, std::int64_t& timestamp)
{
    if (!m_codec)
        return DecodeResult::Drained;
    for (;;) {
        const int result = avcodec_receive_frame(m_codec, m_frame);
        if (result == AVERROR_EOF) {
            // The resampler still holds the last few samples.
            if (!m_flushed && m_swr) {
                // Set before the attempt, so the tail comes out once: the first end of stream can
                // return it as a Frame, the next call returns Drained.
                m_flushed = true;
                const int room = swr_get_out_samples(m_swr, 0);
                if (room > 0) {
                    out.resize(static_cast<std::size_t>(room));
                    auto* data = reinterpret_cast<std::uint8_t*>(out.data());
                    const int got = swr_convert(m_swr, &data, room, nullptr, 0);
                    if (got > 0) {
                        out.resize(static_cast<std::size_t>(got));
                        // The tail has no frame to take a time from; the caller has to place it
                        // right after the block before it.
                        timestamp = AV_NOPTS_VALUE;
                        return DecodeResult::Frame;
                    }
                }
            }
            return DecodeResult::Drained;
        }
        if (result < 0)
            return DecodeResult::NeedInput;
        const bool converted = Convert(m_frame, out);
        // Must be read before av_frame_unref, which resets the frame's fields.
        timestamp = m_frame->best_effort_timestamp;
        av_frame_unref(m_frame);
        if (converted && !out.empty())
            return DecodeResult::Frame;
    }
}

bool CFileAudioDecoder::Convert(const AVFrame* frame, std::vector<std::int16_t>& out)
{
    out.clear();
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0)
        return false;
    const std::uint64_t layoutHash = LayoutHash(frame->ch_layout);
    // A stream may change format, rate or layout midway, and the resampler is bound to the ones it
    // was set up with, so it is built anew on a change.
    if (!m_swr || frame->format != m_inFormat || frame->sample_rate != m_inRate || layoutHash != m_inLayoutHash) {
        swr_free(&m_swr);
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        AVChannelLayout in{};
        const bool ok =
            av_channel_layout_copy(&in, &frame->ch_layout) >= 0 &&
            swr_alloc_set_opts2(&m_swr, &mono, AV_SAMPLE_FMT_S16, kOutputRate, &in,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) >= 0 &&
            swr_init(m_swr) >= 0;
        // The copied layout can own memory, so it is released on success and failure alike; the
        // resampler keeps its own copy.
        av_channel_layout_uninit(&in);
        if (!ok) {
            swr_free(&m_swr);
            m_inFormat = -1;
            return false;
        }
        m_inFormat = frame->format;
        m_inRate = frame->sample_rate;
        m_inLayoutHash = layoutHash;
    }
    // An upper bound that also counts samples the resampler holds back; the vector is cut to the
    // real count after the conversion.
    const int room = swr_get_out_samples(m_swr, frame->nb_samples);
    if (room <= 0)
        return false;
    try {
        out.resize(static_cast<std::size_t>(room));
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto* data = reinterpret_cast<std::uint8_t*>(out.data());
    const int got =
        swr_convert(m_swr, &data, room, const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    // A negative result is an error and leaves an empty block.
    out.resize(static_cast<std::size_t>(std::max(got, 0)));
    return got > 0;
}

void CFileAudioDecoder::Flush()
{
    if (m_codec)
        avcodec_flush_buffers(m_codec);
    // Samples of before the seek must not come out after it.
    swr_free(&m_swr);
    m_inFormat = -1;
    // Lets the end of the file deliver the resampler's tail again after a seek back from it.
    m_flushed = false;
}

// --- pictures ---

bool CFileVideoDecoder::Open(const AVStream* stream, int threads)
{
    Close();
    if (!stream || stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return false;
    m_codec = OpenStreamDecoder(stream, threads);
    m_frame = av_frame_alloc();
    if (!m_codec || !m_frame) {
        Close();
        return false;
    }
    // Pictures that carry no duration stand for one frame of the stream's
    // rate.
    const AVRational rate = stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0 ? stream->avg_frame_rate
                                                                                             : stream->r_frame_rate;
    // One frame expressed in the stream's time base: 25 frames a second at 1/90000 gives 3600.
    // Without a usable rate the value stays 0 from Close.
    if (rate.num > 0 && rate.den > 0 && stream->time_base.num > 0 && stream->time_base.den > 0)
        m_frameDuration = av_rescale_q(1, av_inv_q(rate), stream->time_base);
    return true;
}

void CFileVideoDecoder::Close()
{
    avcodec_free_context(&m_codec);
    av_frame_free(&m_frame);
    sws_freeContext(m_sws);
    // sws_freeContext takes the pointer by value, so it has to be cleared by hand or a second
    // Close would free it again.
    m_sws = nullptr;
    m_width = m_height = 0;
    m_frameDuration = 0;
}

int CFileVideoDecoder::SourceWidth() const
{
    return m_codec ? m_codec->width : 0;
}

int CFileVideoDecoder::SourceHeight() const
{
    return m_codec ? m_codec->height : 0;
}

// Convert refuses to work until both sizes are positive.
void CFileVideoDecoder::SetOutputSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void CFileVideoDecoder::Send(const AVPacket* packet)
{
    if (m_codec)
        avcodec_send_packet(m_codec, packet);
}

// The decoded picture stays in m_frame for Convert and is gone with the next Receive, so a caller
// can skip the costly conversion of a picture it does not show.
DecodeResult CFileVideoDecoder::Receive(std::int64_t& timestamp, std::int64_t& duration)
{
    if (!m_codec)
        return DecodeResult::Drained;
    av_frame_unref(m_frame);
    const int result = avcodec_receive_frame(m_codec, m_frame);
    if (result == AVERROR_EOF)
        return DecodeResult::Drained;
    if (result < 0)
        return DecodeResult::NeedInput;
    timestamp = m_frame->best_effort_timestamp;
    duration = m_frame->pkt_duration > 0 ? m_frame->pkt_duration : m_frameDuration;
    return DecodeResult::Frame;
}

bool CFileVideoDecoder::Convert(std::vector<std::uint8_t>& out)
{
    if (!m_codec || m_width <= 0 || m_height <= 0 || !m_frame->data[0] || m_frame->width <= 0 || m_frame->height <= 0)
        return false;
    // Hands back the same context while sizes and format are unchanged; otherwise it frees the old
    // one and makes another, so the result must replace m_sws.
    m_sws = sws_getCachedContext(m_sws, m_frame->width, m_frame->height, static_cast<AVPixelFormat>(m_frame->format),
                                 m_width, m_height, AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws)
        return false;
    const std::size_t stride = static_cast<std::size_t>(m_width) * 4;
    try {
        out.resize(stride * static_cast<std::size_t>(m_height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // RGB32 as a bitmap holds it: the last row first.
    std::uint8_t* dst[4] = {out.data() + stride * static_cast<std::size_t>(m_height - 1), nullptr, nullptr, nullptr};
    // A negative stride walks upwards from the last row: for 4 by 3 pixels the stride is 16, and
    // rows go to offsets 32, 16 and 0.
    const int dstStride[4] = {-static_cast<int>(stride), 0, 0, 0};
    return sws_scale(m_sws, m_frame->data, m_frame->linesize, 0, m_frame->height, dst, dstStride) > 0;
}

void CFileVideoDecoder::Flush()
{
    if (m_codec)
        avcodec_flush_buffers(m_codec);
    // Without its data the old picture can no longer pass the check in Convert.
    av_frame_unref(m_frame);
}

}  // namespace mediafile
