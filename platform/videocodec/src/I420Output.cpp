#include "I420Output.h"

#include "PictureSize.h"
#include "avcommon/AVLibrary.h"

CI420Output::~CI420Output()
{
    // A scaler was made with the library.
    if (m_scaler)
        LoadAVLibrary()->sws_freeContext(m_scaler);
}

bool CI420Output::Scaler(int format, bool fullRange, std::int32_t width, std::int32_t height)
{
    if (m_scaler && format == m_format && fullRange == m_fullRange && width == m_width && height == m_height)
        return true;
    const AVLibrary* av = LoadAVLibrary();
    if (!av)
        return false;
    av->sws_freeContext(m_scaler);
    m_scaler = av->sws_alloc_context();
    if (!m_scaler)
        return false;
    // The ranges must be known when the context is set up: a full-range
    // I420 source would otherwise be taken for a plain copy.
    av->av_opt_set_int(m_scaler, "srcw", width, 0);
    av->av_opt_set_int(m_scaler, "srch", height, 0);
    av->av_opt_set_int(m_scaler, "src_format", format, 0);
    av->av_opt_set_int(m_scaler, "src_range", fullRange ? 1 : 0, 0);
    av->av_opt_set_int(m_scaler, "dstw", width, 0);
    av->av_opt_set_int(m_scaler, "dsth", height, 0);
    av->av_opt_set_int(m_scaler, "dst_format", AV_PIX_FMT_YUV420P, 0);
    // The encoders and the renderer take limited-range pictures.
    av->av_opt_set_int(m_scaler, "dst_range", 0, 0);
    // Bicubic, as the ffmpeg command line converts: chroma of 4:2:2
    // pictures is filtered, not dropped, on the way to 4:2:0.
    av->av_opt_set_int(m_scaler, "sws_flags", SWS_BICUBIC, 0);
    if (av->sws_init_context(m_scaler, nullptr, nullptr) < 0) {
        av->sws_freeContext(m_scaler);
        m_scaler = nullptr;
        return false;
    }
    m_format = format;
    m_fullRange = fullRange;
    m_width = width;
    m_height = height;
    return true;
}

bool CI420Output::Write(const AVFrame& picture, std::int32_t width, std::int32_t height, std::uint8_t* out,
                        std::int32_t* outLength)
{
    const std::int32_t size = I420Size(width, height);
    const AVLibrary* av = LoadAVLibrary();
    if (!av || picture.width != width || picture.height != height || *outLength < size)
        return false;
    std::uint8_t* planes[4];
    int strides[4];
    av->av_image_fill_arrays(planes, strides, out, AV_PIX_FMT_YUV420P, width, height, 1);
    AVPixelFormat format = static_cast<AVPixelFormat>(picture.format);
    bool fullRange = picture.color_range == AVCOL_RANGE_JPEG;
    // JPEG's formats are the plain ones at full range.
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        format = AV_PIX_FMT_YUV420P;
        fullRange = true;
        break;
    case AV_PIX_FMT_YUVJ422P:
        format = AV_PIX_FMT_YUV422P;
        fullRange = true;
        break;
    case AV_PIX_FMT_YUVJ444P:
        format = AV_PIX_FMT_YUV444P;
        fullRange = true;
        break;
    case AV_PIX_FMT_YUVJ440P:
        format = AV_PIX_FMT_YUV440P;
        fullRange = true;
        break;
    case AV_PIX_FMT_YUVJ411P:
        format = AV_PIX_FMT_YUV411P;
        fullRange = true;
        break;
    default:
        break;
    }
    if (format == AV_PIX_FMT_YUV420P && !fullRange) {
        av->av_image_copy(planes, strides, const_cast<const std::uint8_t**>(picture.data), picture.linesize, format,
                          width, height);
    } else {
        if (!Scaler(format, fullRange, width, height))
            return false;
        if (av->sws_scale(m_scaler, picture.data, picture.linesize, 0, height, planes, strides) != height)
            return false;
    }
    *outLength = size;
    return true;
}
