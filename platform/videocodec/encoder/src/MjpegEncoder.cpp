/*
 * Compresses I420 pictures into separate JPEG images with libavcodec, after libswscale has widened
 * their range. Open prepares the codec context, the scaler and one frame that each Encode reuses.
 * Encode scales straight into that frame, sends it and copies the resulting packet into the
 * caller's vector, which stays untouched on failure.
 */
#include "avencoder/MjpegEncoder.h"

#include "avcommon/AVLibrary.h"

CMjpegEncoder::~CMjpegEncoder()
{
    Close();
}

void CMjpegEncoder::Close()
{
    m_width = m_height = 0;
    // What is set was made with the library; an encoder that was never
    // opened does not load it.
    if (!m_context && !m_frame && !m_packet && !m_toFull)
        return;
    const AVLibrary* av = LoadAVLibrary();
    av->avcodec_free_context(&m_context);
    av->av_frame_free(&m_frame);
    av->av_packet_free(&m_packet);
    // Unlike the calls above, this one takes the pointer by value, so it is cleared by hand to
    // keep a second Close from freeing it again.
    av->sws_freeContext(m_toFull);
    m_toFull = nullptr;
}

bool CMjpegEncoder::Open(int width, int height, int quantiser)
{
    Close();
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || quantiser < 1 || quantiser > 31)
        return false;
    const AVLibrary* av = LoadAVLibrary();
    if (!av)
        return false;
    const AVCodec* codec = av->avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    // The chain stops at the first failure; members not reached are still null, which Close
    // accepts.
    if (!codec || !(m_context = av->avcodec_alloc_context3(codec)) || !(m_frame = av->av_frame_alloc()) ||
        !(m_packet = av->av_packet_alloc())) {
        Close();
        return false;
    }
    m_context->width = width;
    m_context->height = height;
    m_context->pix_fmt = AV_PIX_FMT_YUVJ420P;
    m_context->time_base = {1, 25};
    m_context->flags |= AV_CODEC_FLAG_QSCALE;
    // libavcodec's default minimum is 2, which would put quantiser 1 out of reach.
    m_context->qmin = 1;
    m_context->qmax = 31;
    m_context->global_quality = FF_QP2LAMBDA * quantiser;
    if (av->avcodec_open2(m_context, codec, nullptr) < 0) {
        Close();
        return false;
    }
    m_frame->format = AV_PIX_FMT_YUVJ420P;
    m_frame->width = width;
    m_frame->height = height;
    // Set once, since the same frame serves every picture; quantiser 5 gives 5 * 118 = 590.
    m_frame->quality = m_context->global_quality;
    // Both sides have the same size and chroma layout, so just the range changes (luma 16 to 235
    // becomes 0 to 255) and point sampling is enough.
    m_toFull = av->sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_YUVJ420P, SWS_POINT,
                                  nullptr, nullptr, nullptr);
    if (av->av_frame_get_buffer(m_frame, 0) < 0 || !m_toFull) {
        Close();
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

bool CMjpegEncoder::Encode(const std::uint8_t* i420, std::vector<std::uint8_t>& out)
{
    if (!m_context || !i420)
        return false;
    // An open encoder implies the library.
    const AVLibrary* av = LoadAVLibrary();
    // The encoder may still hold a reference to the frame's buffer.
    if (av->av_frame_make_writable(m_frame) < 0)
        return false;
    const int w = m_width, h = m_height;
    // The caller must supply w * h * 3 / 2 packed bytes, as no length is passed. At 640 x 480, U
    // starts at 307200 and V at 384000.
    const std::uint8_t* in[4] = {i420, i420 + w * h, i420 + w * h * 5 / 4, nullptr};
    const int inStride[4] = {w, w / 2, w / 2, 0};
    av->sws_scale(m_toFull, in, inStride, 0, h, m_frame->data, m_frame->linesize);
    if (av->avcodec_send_frame(m_context, m_frame) < 0 || av->avcodec_receive_packet(m_context, m_packet) < 0)
        return false;
    // Copied before the unref, which gives up the packet's data.
    out.assign(m_packet->data, m_packet->data + m_packet->size);
    av->av_packet_unref(m_packet);
    return true;
}
