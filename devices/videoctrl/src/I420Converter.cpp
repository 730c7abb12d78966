/*
 * Turns pictures of one fixed source format and size into I420 of one fixed target size. Create
 * sets up the scaler context and, for Motion JPEG, a decoder; without a successful Create every
 * conversion is refused. ConvertToI420 checks the lengths, decodes a compressed frame first, lays
 * the picture into m_in and lets Scale run the scaler into m_out, from where it is copied tightly
 * packed to the caller. Pictures that are already I420 of the target size bypass the scaler. The
 * buffers are members reused from call to call, so one converter handles one picture at a time.
 */
#include "videoctrl/I420Converter.h"

#include <cstring>

#include "videocodec/VideoCodec.h"
#include "videoctrl/I420Convert.h"
#include "avcommon/AVLibrary.h"

namespace videoctrl {

namespace {

// The RGB types map to FFmpeg's BGR names because those give the byte order in memory: blue first,
// and for BGR0 a fourth byte that is ignored. AV_PIX_FMT_NONE tells Create to refuse the type.
AVPixelFormat SwsFormat(COLOR_SPACE_TYPE type)
{
    switch (type) {
    case COLOR_SPACE_I420:
    case COLOR_SPACE_MJPG:  // decoded to I420 first
        return AV_PIX_FMT_YUV420P;
    case COLOR_SPACE_RGB24:
        return AV_PIX_FMT_BGR24;
    case COLOR_SPACE_RGB32:
        return AV_PIX_FMT_BGR0;
    case COLOR_SPACE_YUY2:
        return AV_PIX_FMT_YUYV422;
    default:
        return AV_PIX_FMT_NONE;
    }
}

// I420 has one chroma sample for each 2 x 2 pixels, so odd sizes are refused along with zero and
// negative ones.
bool EvenPositive(int v)
{
    return v > 0 && v % 2 == 0;
}

}  // namespace

CI420Converter::~CI420Converter()
{
    Release();
}

bool CI420Converter::Create(COLOR_SPACE_TYPE source, int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    // Lets a converter be created again without leaking the old context or decoder. It also leaves
    // m_sws null on each early return below.
    Release();
    const AVPixelFormat format = SwsFormat(source);
    if (format == AV_PIX_FMT_NONE || !EvenPositive(srcWidth) || !EvenPositive(srcHeight) || !EvenPositive(dstWidth) ||
        !EvenPositive(dstHeight))
        return false;
    if (source == COLOR_SPACE_MJPG) {
        m_mjpg = CreateMJPGDecoder(srcWidth, srcHeight);
        if (!m_mjpg)
            return false;
    }
    const AVLibrary* av = LoadAVLibrary();
    if (!av) {
        Release();
        return false;
    }
    // With equal sizes only the pixel format changes, so nearest-point sampling is enough;
    // bilinear is for real scaling.
    const bool same = srcWidth == dstWidth && srcHeight == dstHeight;
    m_sws = av->sws_getContext(srcWidth, srcHeight, format, dstWidth, dstHeight, AV_PIX_FMT_YUV420P,
                               same ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_sws) {
        Release();
        return false;
    }
    m_source = source;
    m_srcWidth = srcWidth;
    m_srcHeight = srcHeight;
    m_dstWidth = dstWidth;
    m_dstHeight = dstHeight;
    return true;
}

void CI420Converter::Release()
{
    // A context exists only if the library was loaded in Create, so the pointer is used here
    // without a check.
    if (m_sws)
        LoadAVLibrary()->sws_freeContext(m_sws);
    m_sws = nullptr;
    if (m_mjpg)
        m_mjpg->Release();
    m_mjpg = nullptr;
    m_decoded.clear();
    // clear alone would keep the capacity of the last decoded picture.
    m_decoded.shrink_to_fit();
}

bool CI420Converter::Scale(std::uint8_t* dst)
{
    const AVLibrary* av = LoadAVLibrary();
    m_out.SetI420(m_dstWidth, m_dstHeight, m_dstWidth);
    // sws_scale returns the number of rows written, so zero or less is a failure; dst is then left
    // untouched.
    if (!m_sws || !av ||
        av->sws_scale(m_sws, m_in.Planes(), m_in.Strides(), 0, m_srcHeight, m_out.Planes(), m_out.Strides()) <= 0)
        return false;
    m_out.CopyTo(dst, false);
    return true;
}

bool CI420Converter::ConvertToI420(const std::uint8_t* src, std::uint32_t srcLength, std::uint8_t* dst,
                                   std::uint32_t* dstLength)
{
    if (!m_sws || !src || !dst)
        return false;
    // dstLength may be null; otherwise it holds the room in dst, and too little fails before any
    // work is done.
    const std::uint32_t dstSize = PictureSize(COLOR_SPACE_I420, m_dstWidth, m_dstHeight);
    if (dstLength && *dstLength < dstSize)
        return false;

    const std::uint8_t* picture = src;
    COLOR_SPACE_TYPE type = m_source;
    if (m_source == COLOR_SPACE_MJPG) {
        // The decoder checks the JPEG itself; its picture has the source's
        // size, whatever the length of the compressed frame.
        const std::uint32_t size = PictureSize(COLOR_SPACE_I420, m_srcWidth, m_srcHeight);
        m_decoded.resize(size);
        std::int32_t decodedLength = static_cast<std::int32_t>(size);
        // The decoder takes a signed length, so anything above 0x7FFFFFFF would turn negative in
        // the cast. A decoded picture of any other size than expected is refused, as the copies
        // below rely on it.
        if (srcLength > 0x7FFFFFFFu ||
            !m_mjpg->Decode(src, static_cast<std::int32_t>(srcLength), m_decoded.data(), &decodedLength) ||
            static_cast<std::uint32_t>(decodedLength) != size)
            return false;
        picture = m_decoded.data();
        type = COLOR_SPACE_I420;
    } else if (srcLength < PictureSize(m_source, m_srcWidth, m_srcHeight)) {
        // A longer sample is accepted and its surplus ignored; a shorter one would be read past
        // its end.
        return false;
    }

    const int w = m_srcWidth;
    const int h = m_srcHeight;
    switch (type) {
    case COLOR_SPACE_RGB24:
    case COLOR_SPACE_RGB32:
        // Bottom-up: flipped on the way in, so it comes out upright.
        m_in.SetPacked(w, h, type == COLOR_SPACE_RGB24 ? 3 : 4, w);
        m_in.CopyFrom(picture, true);
        return Scale(dst);
    case COLOR_SPACE_YUY2:
        m_in.SetPacked(w, h, 2, w);
        m_in.CopyFrom(picture, false);
        return Scale(dst);
    default:
        // Reached by I420 and by decoded Motion JPEG alike: both are tightly packed I420 here, so
        // equal sizes need just a copy.
        if (w == m_dstWidth && h == m_dstHeight) {
            std::memcpy(dst, picture, dstSize);
            return true;
        }
        m_in.SetI420(w, h, w);
        m_in.CopyFrom(picture, false);
        return Scale(dst);
    }
}

}  // namespace videoctrl

II420Converter* CreateI420Converter(COLOR_SPACE_TYPE source, std::int32_t srcWidth, std::int32_t srcHeight,
                                    std::int32_t dstWidth, std::int32_t dstHeight)
{
    auto* converter = new videoctrl::CI420Converter;
    if (!converter->Create(source, srcWidth, srcHeight, dstWidth, dstHeight)) {
        converter->Release();
        converter->DeleteThis();
        return nullptr;
    }
    return converter;
}
