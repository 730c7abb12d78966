#include "avencoder/MjpegEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

CMjpegEncoder::~CMjpegEncoder()
{
    Close();
}

void CMjpegEncoder::Close()
{
    avcodec_free_context(&m_context);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    sws_freeContext(m_toFull);
    m_toFull = nullptr;
    m_width = m_height = 0;
}

bool CMjpegEncoder::Open(int width, int height, int quantiser)
{
    Close();
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || quantiser < 1 || quantiser > 31)
        return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec || !(m_context = avcodec_alloc_context3(codec)) || !(m_frame = av_frame_alloc()) ||
        !(m_packet = av_packet_alloc())) {
        Close();
        return false;
    }
    m_context->width = width;
    m_context->height = height;
    m_context->pix_fmt = AV_PIX_FMT_YUVJ420P;
    m_context->time_base = {1, 25};
    m_context->flags |= AV_CODEC_FLAG_QSCALE;
    m_context->qmin = 1;
    m_context->qmax = 31;
    m_context->global_quality = FF_QP2LAMBDA * quantiser;
    if (avcodec_open2(m_context, codec, nullptr) < 0) {
        Close();
        return false;
    }
    m_frame->format = AV_PIX_FMT_YUVJ420P;
    m_frame->width = width;
    m_frame->height = height;
    m_frame->quality = m_context->global_quality;
    m_toFull = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_YUVJ420P, SWS_POINT,
                              nullptr, nullptr, nullptr);
    if (av_frame_get_buffer(m_frame, 0) < 0 || !m_toFull) {
        Close();
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

bool CMjpegEncoder::Encode(const std::uint8_t* i420, std::vector<std::uint8_t>& out)
{
    if (!m_context || !i420 || av_frame_make_writable(m_frame) < 0)
        return false;
    const int w = m_width, h = m_height;
    const std::uint8_t* in[4] = {i420, i420 + w * h, i420 + w * h * 5 / 4, nullptr};
    const int inStride[4] = {w, w / 2, w / 2, 0};
    sws_scale(m_toFull, in, inStride, 0, h, m_frame->data, m_frame->linesize);
    if (avcodec_send_frame(m_context, m_frame) < 0 || avcodec_receive_packet(m_context, m_packet) < 0)
        return false;
    out.assign(m_packet->data, m_packet->data + m_packet->size);
    av_packet_unref(m_packet);
    return true;
}
