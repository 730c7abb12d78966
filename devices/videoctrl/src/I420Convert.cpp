#include "videoctrl/I420Convert.h"

#include <cstring>
#include <memory>

#include "interfaces/I420Converter.h"
#include "avcommon/AVLibrary.h"

namespace videoctrl {

namespace {

// Copies one row in blocks of 64, then 16 bytes, then single bytes: the
// rows of the table sizes are multiples of 16, so the tail is rare.
inline void CopyRow(std::uint8_t* dst, const std::uint8_t* src, int n)
{
    int i = 0;
    for (; i + 64 <= n; i += 64)
        std::memcpy(dst + i, src + i, 64);
    for (; i + 16 <= n; i += 16)
        std::memcpy(dst + i, src + i, 16);
    for (; i < n; ++i)
        dst[i] = src[i];
}

void CopyPlane(std::uint8_t* dst, int dstStride, const std::uint8_t* src, int srcStride, int width, int rows, bool flip)
{
    for (int r = 0; r < rows; ++r)
        CopyRow(dst + static_cast<std::ptrdiff_t>(r) * dstStride,
                src + static_cast<std::ptrdiff_t>(flip ? rows - 1 - r : r) * srcStride, width);
}

struct SwsDeleter {
    void operator()(SwsContext* c) const { LoadAVLibrary()->sws_freeContext(c); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;

// A packed source of bpp bytes per pixel into I420 of the same size. A
// bottom-up source is read from its last row upwards (a negative stride),
// which turns it upright; without flip it is read as it lies.
bool PackedToI420(AVPixelFormat format, int bpp, int width, int height, const std::uint8_t* src, std::uint8_t* dst,
                  bool flip)
{
    const AVLibrary* av = LoadAVLibrary();
    if (!av)
        return false;
    SwsPtr sws(av->sws_getContext(width, height, format, width, height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr,
                                  nullptr));
    if (!sws)
        return false;
    const int stride = width * bpp;
    const std::uint8_t* in[4] = {flip ? src + static_cast<std::ptrdiff_t>(height - 1) * stride : src, nullptr, nullptr,
                                 nullptr};
    const int inStride[4] = {flip ? -stride : stride, 0, 0, 0};
    const std::size_t y = static_cast<std::size_t>(width) * height;
    std::uint8_t* out[4] = {dst, dst + y, dst + y + y / 4, nullptr};
    const int outStride[4] = {width, width / 2, width / 2, 0};
    return av->sws_scale(sws.get(), in, inStride, 0, height, out, outStride) > 0;
}

}  // namespace

std::uint32_t PictureSize(COLOR_SPACE_TYPE type, std::uint32_t width, std::uint32_t height)
{
    const std::uint32_t pixels = width * height;
    switch (type) {
    case COLOR_SPACE_I420:
    case COLOR_SPACE_YV12:
        return pixels * 3 / 2;
    case COLOR_SPACE_RGB24:
        return pixels * 3;
    case COLOR_SPACE_RGB32:
        return pixels * 4;
    case COLOR_SPACE_YUY2:
        return pixels * 2;
    default:
        return 0;
    }
}

void CopyI420Planes(std::uint8_t* dstY, std::uint8_t* dstU, std::uint8_t* dstV, int dstStride, int dstUVStride,
                    const std::uint8_t* srcY, const std::uint8_t* srcU, const std::uint8_t* srcV, int srcStride,
                    int srcUVStride, int width, int height, bool flip)
{
    CopyPlane(dstY, dstStride, srcY, srcStride, width, height, flip);
    CopyPlane(dstU, dstUVStride, srcU, srcUVStride, width / 2, height / 2, flip);
    CopyPlane(dstV, dstUVStride, srcV, srcUVStride, width / 2, height / 2, flip);
}

bool ConvertRGB24ToI420(int width, int height, const std::uint8_t* src, std::uint8_t* dst, bool flip)
{
    return PackedToI420(AV_PIX_FMT_BGR24, 3, width, height, src, dst, flip);
}

bool ConvertRGB32ToI420(int width, int height, const std::uint8_t* src, std::uint8_t* dst, bool flip)
{
    return PackedToI420(AV_PIX_FMT_BGR0, 4, width, height, src, dst, flip);
}

bool ConvertYUY2ToI420(int width, int height, const std::uint8_t* src, std::uint8_t* dst)
{
    return PackedToI420(AV_PIX_FMT_YUYV422, 2, width, height, src, dst, false);
}

bool ConvertI420ToRGB24(int width, int height, const std::uint8_t* src, std::uint8_t* dst)
{
    CPictureToRGB convert;
    return convert.Convert(COLOR_SPACE_I420, width, height, src, dst, true);
}

CPictureToRGB::~CPictureToRGB()
{
    if (m_sws)
        LoadAVLibrary()->sws_freeContext(m_sws);
}

bool CPictureToRGB::Convert(COLOR_SPACE_TYPE type, int width, int height, const std::uint8_t* src, std::uint8_t* dst,
                            bool bottomUp)
{
    if (!src || !dst || width <= 0 || height <= 0 || (type != COLOR_SPACE_I420 && type != COLOR_SPACE_YV12))
        return false;
    const AVLibrary* av = LoadAVLibrary();
    if (!av)
        return false;
    const int format = bottomUp ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGB24;
    if (!m_sws || m_width != width || m_height != height || m_format != format) {
        av->sws_freeContext(m_sws);
        m_sws = av->sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, static_cast<AVPixelFormat>(format),
                                   SWS_POINT, nullptr, nullptr, nullptr);
        m_width = width;
        m_height = height;
        m_format = format;
        if (!m_sws)
            return false;
    }
    const std::size_t y = static_cast<std::size_t>(width) * height;
    const std::uint8_t* u = src + y;
    const std::uint8_t* v = src + y + y / 4;
    if (type == COLOR_SPACE_YV12)
        std::swap(u, v);
    // A bottom-up picture is written from its last row upwards.
    const int stride = width * 3;
    const std::uint8_t* in[4] = {src, u, v, nullptr};
    const int inStride[4] = {width, width / 2, width / 2, 0};
    std::uint8_t* out[4] = {bottomUp ? dst + static_cast<std::ptrdiff_t>(height - 1) * stride : dst, nullptr, nullptr,
                            nullptr};
    const int outStride[4] = {bottomUp ? -stride : stride, 0, 0, 0};
    return av->sws_scale(m_sws, in, inStride, 0, height, out, outStride) > 0;
}

}  // namespace videoctrl

bool ConvertToI420(std::uint16_t width, std::uint16_t height, const std::uint8_t* src, std::uint32_t length,
                   COLOR_SPACE_TYPE type, std::uint8_t** out, std::uint32_t& outLength)
{
    if (out)
        *out = nullptr;
    outLength = 0;
    // 4:2:0 needs even sizes: an odd one would write chroma rows past the
    // picture.
    if (!out || !src || width == 0 || height == 0 || width % 2 || height % 2)
        return false;
    if (type != COLOR_SPACE_RGB24 && type != COLOR_SPACE_RGB32 && type != COLOR_SPACE_YUY2)
        return false;
    if (length != videoctrl::PictureSize(type, width, height))
        return false;
    const std::uint32_t size = videoctrl::PictureSize(COLOR_SPACE_I420, width, height);
    std::unique_ptr<std::uint8_t[]> picture(new (std::nothrow) std::uint8_t[size]);
    if (!picture)
        return false;
    bool ok = false;
    switch (type) {
    case COLOR_SPACE_RGB24:
        ok = videoctrl::ConvertRGB24ToI420(width, height, src, picture.get(), true);
        break;
    case COLOR_SPACE_RGB32:
        ok = videoctrl::ConvertRGB32ToI420(width, height, src, picture.get(), true);
        break;
    default:
        ok = videoctrl::ConvertYUY2ToI420(width, height, src, picture.get());
        break;
    }
    if (!ok)
        return false;
    *out = picture.release();
    outLength = size;
    return true;
}
