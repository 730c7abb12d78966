#include "AVVideoDecoder.h"

#include <cstring>

#include "PictureSize.h"
#include "avcommon/AVDecodeOne.h"
#include "avcommon/AVLibrary.h"

CAVVideoDecoder::~CAVVideoDecoder()
{
    Close();
}

bool CAVVideoDecoder::Open(const char* codecName, std::int32_t width, std::int32_t height, const Options& options)
{
    Close();
    const AVLibrary* av = LoadAVLibrary();
    if (!av || !IsPictureSize(width, height))
        return false;
    const AVCodec* codec = av->avcodec_find_decoder_by_name(codecName);
    if (!codec)
        return false;
    m_ctx = av->avcodec_alloc_context3(codec);
    m_packet = av->av_packet_alloc();
    m_picture = av->av_frame_alloc();
    if (!m_ctx || !m_packet || !m_picture) {
        Close();
        return false;
    }
    // Streams without a size of their own (WMV9) take it from here; the
    // others announce theirs and are checked against it picture by picture.
    m_ctx->width = m_ctx->coded_width = width;
    m_ctx->height = m_ctx->coded_height = height;
    // Frame threads would hold pictures back by one frame per thread; slice
    // threads return each picture with its frame.
    m_ctx->thread_type = FF_THREAD_SLICE;
    m_ctx->thread_count = 0;
    m_ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (options.sequenceHeaderLength) {
        m_ctx->extradata =
            static_cast<std::uint8_t*>(av->av_mallocz(options.sequenceHeaderLength + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!m_ctx->extradata) {
            Close();
            return false;
        }
        std::memcpy(m_ctx->extradata, options.sequenceHeader, options.sequenceHeaderLength);
        m_ctx->extradata_size = static_cast<int>(options.sequenceHeaderLength);
    }
    m_refuseDamaged = options.refuseDamaged;
    if (m_refuseDamaged)
        m_ctx->err_recognition |= AV_EF_BITSTREAM | AV_EF_BUFFER | AV_EF_EXPLODE;
    if (av->avcodec_open2(m_ctx, codec, nullptr) < 0) {
        Close();
        return false;
    }
    m_width = width;
    m_height = height;
    return true;
}

void CAVVideoDecoder::Close()
{
    m_width = m_height = 0;
    // What is set was made with the library; a coder that was never
    // opened does not load it.
    if (!m_ctx && !m_packet && !m_picture)
        return;
    const AVLibrary* av = LoadAVLibrary();
    av->avcodec_free_context(&m_ctx);
    av->av_packet_free(&m_packet);
    av->av_frame_free(&m_picture);
}

bool CAVVideoDecoder::Decode(const std::uint8_t* frame, std::int32_t length, std::uint8_t* out, std::int32_t* outLength)
{
    if (!m_ctx || !frame || length <= 0 || !out || !outLength)
        return false;
    if (*outLength < I420Size(m_width, m_height))
        return false;
    return AVDecodeOne(m_ctx, m_packet, m_picture, frame, length, [&](const AVFrame& picture) {
        const bool damaged = picture.decode_error_flags != 0 || (picture.flags & AV_FRAME_FLAG_CORRUPT) != 0;
        return !(damaged && m_refuseDamaged) && m_output.Write(picture, m_width, m_height, out, outLength);
    });
}
