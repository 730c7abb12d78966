/*
 * Turns raw I420 pictures into a compressed bitstream through libavcodec, one packet for each
 * picture sent. Open builds the context, a reusable frame and a packet; Encode copies the caller's
 * picture into that frame, sends it and fetches the packet at once. Any failure in Open ends in
 * Close, so a non-null context afterwards means an open encoder, and Encode tests just that.
 * Sizes, fixed quality and the timestamp counter carry over from Open to the Encode calls.
 */
#include "avencoder/AVVideoEncoder.h"

#include <cstring>

#include "PictureSize.h"
#include "avcommon/AVLibrary.h"

CAVVideoEncoder::~CAVVideoEncoder()
{
    Close();
}

bool CAVVideoEncoder::Open(std::int32_t width, std::int32_t height, const AVEncoderSettings& settings)
{
    // Frees the state of an earlier Open first, so that opening again leaks nothing and a refused
    // setting leaves the coder closed.
    Close();
    const AVLibrary* av = LoadAVLibrary();
    if (!av || !IsPictureSize(width, height) || settings.maxKeyInterval <= 0 || settings.minKeyInterval <= 0 ||
        settings.fps <= 0 || settings.maxBitRate < 0 || settings.bufferBits < 0)
        return false;
    const AVCodec* codec = av->avcodec_find_encoder_by_name(settings.codec);
    if (!codec)
        return false;
    m_ctx = av->avcodec_alloc_context3(codec);
    m_frame = av->av_frame_alloc();
    m_packet = av->av_packet_alloc();
    if (!m_ctx || !m_frame || !m_packet) {
        Close();
        return false;
    }
    m_ctx->width = width;
    m_ctx->height = height;
    m_ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    m_ctx->time_base = AVRational{1, settings.fps};
    m_ctx->framerate = AVRational{settings.fps, 1};
    m_ctx->gop_size = settings.maxKeyInterval;
    m_ctx->keyint_min = settings.minKeyInterval;
    // No B-frames: every picture comes out as soon as it went in, which the
    // capture road relies on to put the right header on each frame.
    m_ctx->max_b_frames = 0;
    m_ctx->thread_count = settings.threads;
    m_ctx->rc_max_rate = settings.maxBitRate;
    m_ctx->rc_buffer_size = settings.bufferBits;
    m_quality = 0;
    // With the QSCALE flag libavcodec takes the quality in lambda units, so quantiser 8 becomes 8
    // * 118 = 944. Encode repeats it on every frame.
    if (settings.quantiser > 0) {
        m_ctx->flags |= AV_CODEC_FLAG_QSCALE;
        m_quality = FF_QP2LAMBDA * settings.quantiser;
        m_ctx->global_quality = m_quality;
    }
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : settings.options)
        av->av_dict_set(&options, key.c_str(), value.c_str(), 0);
    // The call leaves the entries it did not recognise in the dictionary, so it is freed whether
    // or not opening worked.
    const int opened = av->avcodec_open2(m_ctx, codec, &options);
    av->av_dict_free(&options);
    if (opened < 0) {
        Close();
        return false;
    }
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = width;
    m_frame->height = height;
    // Format and size must be set before this call, which derives the planes from them. Its rows
    // may be padded for alignment.
    if (av->av_frame_get_buffer(m_frame, 0) < 0) {
        Close();
        return false;
    }
    m_width = width;
    m_height = height;
    m_pts = 0;
    return true;
}

void CAVVideoEncoder::Close()
{
    m_width = m_height = 0;
    // What is set was made with the library; a coder that was never
    // opened does not load it.
    if (!m_ctx && !m_frame && !m_packet)
        return;
    const AVLibrary* av = LoadAVLibrary();
    // Each of these calls accepts null and resets the pointer, so a half-built coder can be
    // closed, and closed twice.
    av->avcodec_free_context(&m_ctx);
    av->av_frame_free(&m_frame);
    av->av_packet_free(&m_packet);
}

bool CAVVideoEncoder::Encode(const std::uint8_t* picture, const std::int32_t* length, std::uint8_t* out,
                             std::int32_t* outLength, bool* keyFrame)
{
    if (!m_ctx || !picture || !length || !out || !outLength || !keyFrame || *outLength <= 0)
        return false;
    // A 640 x 480 picture must be exactly 460800 bytes.
    if (*length != I420Size(m_width, m_height))
        return false;
    // Open encoders imply the library.
    const AVLibrary* av = LoadAVLibrary();
    // The encoder may still hold the previous picture as a reference.
    if (av->av_frame_make_writable(m_frame) < 0)
        return false;
    std::uint8_t* planes[4];
    int strides[4];
    // Alignment 1 describes the caller's picture as tightly packed: at 640 x 480 the strides are
    // 640, 320 and 320, while the frame's own may be wider.
    av->av_image_fill_arrays(planes, strides, picture, AV_PIX_FMT_YUV420P, m_width, m_height, 1);
    av->av_image_copy(m_frame->data, m_frame->linesize, const_cast<const std::uint8_t**>(planes), strides,
                      AV_PIX_FMT_YUV420P, m_width, m_height);
    m_frame->pts = m_pts++;
    // Without a key request the encoder picks the type itself and may still choose a key frame.
    m_frame->pict_type = *keyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    m_frame->quality = m_quality;
    if (av->avcodec_send_frame(m_ctx, m_frame) < 0)
        return false;
    if (av->avcodec_receive_packet(m_ctx, m_packet) < 0)
        return false;
    // An oversized packet is dropped whole: length and key flag keep the caller's values, but the
    // packet is still unreferenced.
    const bool fits = m_packet->size <= *outLength;
    if (fits) {
        std::memcpy(out, m_packet->data, static_cast<std::size_t>(m_packet->size));
        *outLength = m_packet->size;
        *keyFrame = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
    }
    av->av_packet_unref(m_packet);
    return fits;
}
