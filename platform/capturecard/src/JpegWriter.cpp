#include "JpegWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace {

struct Contexts {
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* toFull = nullptr;
    ~Contexts()
    {
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(toFull);
    }
};

}  // namespace

bool WriteJpeg(const std::uint8_t* i420, int width, int height, std::uint32_t quality, std::vector<std::uint8_t>& jpeg)
{
    if (!i420 || width <= 0 || height <= 0 || width % 2 || height % 2 || quality < 1 || quality > 100)
        return false;
    const AVCodec* mjpeg = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    Contexts c;
    if (!mjpeg || !(c.codec = avcodec_alloc_context3(mjpeg)) || !(c.frame = av_frame_alloc()) ||
        !(c.packet = av_packet_alloc()))
        return false;
    const int scale = 1 + static_cast<int>((100 - quality) * 30 / 99);
    c.codec->width = width;
    c.codec->height = height;
    c.codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
    c.codec->time_base = {1, 25};
    c.codec->flags |= AV_CODEC_FLAG_QSCALE;
    c.codec->qmin = 1;
    c.codec->qmax = 31;
    c.codec->global_quality = FF_QP2LAMBDA * scale;
    if (avcodec_open2(c.codec, mjpeg, nullptr) < 0)
        return false;
    c.frame->format = AV_PIX_FMT_YUVJ420P;
    c.frame->width = width;
    c.frame->height = height;
    c.frame->quality = c.codec->global_quality;
    if (av_frame_get_buffer(c.frame, 0) < 0)
        return false;
    // A JPEG holds full-range samples.
    c.toFull = sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_YUVJ420P, SWS_POINT,
                              nullptr, nullptr, nullptr);
    if (!c.toFull)
        return false;
    const std::uint8_t* in[4] = {i420, i420 + width * height, i420 + width * height * 5 / 4, nullptr};
    const int inStride[4] = {width, width / 2, width / 2, 0};
    sws_scale(c.toFull, in, inStride, 0, height, c.frame->data, c.frame->linesize);
    if (avcodec_send_frame(c.codec, c.frame) < 0 || avcodec_receive_packet(c.codec, c.packet) < 0)
        return false;
    jpeg.assign(c.packet->data, c.packet->data + c.packet->size);
    return true;
}
