/*
 * Converts pictures between packed RGB or YUY2 and planar 4:2:0 at an unchanged size through
 * libswscale, and copies I420 planes. The way into I420 makes a new scaler context and working
 * pictures for each call, while CPictureToRGB keeps its own until the size or the row order of the
 * output changes, which suits a running stream. That state is not locked, so one object must not
 * convert on two threads at once. ConvertToI420 at the end is the checked entry that allocates its
 * result for the caller.
 */
#include "videoctrl/I420Convert.h"

#include <cstring>
#include <memory>
#include <utility>

#include "interfaces/I420Converter.h"
#include "avcommon/AVLibrary.h"

namespace videoctrl {

namespace {

// Copies one row in blocks of 64, then 16 bytes, then single bytes: the
// rows of the table sizes are multiples of 16, so the tail is rare.
inline void CopyRow(std::uint8_t* dst, const std::uint8_t* src, int n)
{
    int i = 0;
    // A row of 100 bytes goes as one block of 64, two of 16 and 4 single bytes.
    for (; i + 64 <= n; i += 64)
        std::memcpy(dst + i, src + i, 64);
    for (; i + 16 <= n; i += 16)
        std::memcpy(dst + i, src + i, 16);
    for (; i < n; ++i)
        dst[i] = src[i];
}

}  // namespace

// Width counts bytes, not pixels. With flip the source is read from its last row up, so of 4 rows,
// row 3 lands first. Source and target must not overlap, as the rows are copied with memcpy.
void CopyPlane(std::uint8_t* dst, int dstStride, const std::uint8_t* src, int srcStride, int width, int rows, bool flip)
{
    for (int r = 0; r < rows; ++r)
        CopyRow(dst + static_cast<std::ptrdiff_t>(r) * dstStride,
                src + static_cast<std::ptrdiff_t>(flip ? rows - 1 - r : r) * srcStride, width);
}

namespace {

// 4:2:0 halves both sizes: an odd one has no place in the block layout, and
// a size past this bound would overflow a 32-bit picture length.
bool ConvertibleSize(int width, int height)
{
    return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0 && width <= 8192 && height <= 8192;
}

struct SwsDeleter {
    // A context can only have come from a loaded library, so the pointer needs no check here.
    void operator()(SwsContext* c) const { LoadAVLibrary()->sws_freeContext(c); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;

// A packed source of bpp bytes per pixel into I420 of the same size. A
// bottom-up source is turned upright with flip; without it it is read as it
// lies.
bool PackedToI420(AVPixelFormat format, int bpp, int width, int height, const std::uint8_t* src, std::uint8_t* dst,
                  bool flip)
{
    const AVLibrary* av = LoadAVLibrary();
    if (!av || !src || !dst || !ConvertibleSize(width, height))
        return false;
    // The context takes the rounded width on both sides, so nothing is scaled and point sampling
    // is enough; the working pictures are laid out with the same column count to match it.
    const int columns = CSwsPicture::RoundedWidth(width);
    SwsPtr sws(av->sws_getContext(columns, height, format, columns, height, AV_PIX_FMT_YUV420P, SWS_POINT, nullptr,
                                  nullptr, nullptr));
    if (!sws)
        return false;
    CSwsPicture in;
    in.SetPacked(width, height, bpp, columns);
    in.CopyFrom(src, flip);
    CSwsPicture out;
    out.SetI420(width, height, columns);
    // sws_scale returns the number of rows it wrote; zero or less is a failure, and dst has not
    // been touched yet.
    if (av->sws_scale(sws.get(), in.Planes(), in.Strides(), 0, height, out.Planes(), out.Strides()) <= 0)
        return false;
    out.CopyTo(dst, false);
    return true;
}

}  // namespace

std::uint32_t PictureSize(COLOR_SPACE_TYPE type, std::uint32_t width, std::uint32_t height)
{
    // The arithmetic is 32-bit. Within the bound of ConvertibleSize the largest result is RGB32 at
    // 8192 by 8192, 268435456 bytes, which fits.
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
        // Zero marks a type without a known size.
        return 0;
    }
}

void CopyI420Planes(std::uint8_t* dstY, std::uint8_t* dstU, std::uint8_t* dstV, int dstStride, int dstUVStride,
                    const std::uint8_t* srcY, const std::uint8_t* srcU, const std::uint8_t* srcV, int srcStride,
                    int srcUVStride, int width, int height, bool flip)
{
    // The flip is done within each plane, so the planes keep their order. Width and height are
    // those of the luma; the chroma planes get half of both.
    CopyPlane(dstY, dstStride, srcY, srcStride, width, height, flip);
    CopyPlane(dstU, dstUVStride, srcU, srcUVStride, width / 2, height / 2, flip);
    CopyPlane(dstV, dstUVStride, srcV, srcUVStride, width / 2, height / 2, flip);
}

bool ConvertRGB24ToI420(int width, int height, const std::uint8_t* src, std::uint8_t* dst, bool flip)
{
    // RGB24 here has blue first in memory, which libswscale calls BGR24.
    return PackedToI420(AV_PIX_FMT_BGR24, 3, width, height, src, dst, flip);
}

bool ConvertRGB32ToI420(int width, int height, const std::uint8_t* src, std::uint8_t* dst, bool flip)
{
    // Blue first again, with a fourth byte that is ignored.
    return PackedToI420(AV_PIX_FMT_BGR0, 4, width, height, src, dst, flip);
}

bool ConvertYUY2ToI420(int width, int height, const std::uint8_t* src, std::uint8_t* dst)
{
    // YUY2 rows are taken as top-down, so there is no flip to ask for.
    return PackedToI420(AV_PIX_FMT_YUYV422, 2, width, height, src, dst, false);
}

bool ConvertI420ToRGB24(int width, int height, const std::uint8_t* src, std::uint8_t* dst)
{
    if (!ConvertibleSize(width, height))
        return false;
    CPictureToRGB convert;
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    // The picture comes out bottom-up, the row order that ConvertRGB24ToI420 turns upright with
    // flip. The lengths are computed, not measured, so the caller must provide the full buffers:
    // at 352 by 288 that is 152064 bytes in and 304128 out.
    return convert.Convert(COLOR_SPACE_I420, width, height, src, PictureSize(COLOR_SPACE_I420, w, h), dst,
                           PictureSize(COLOR_SPACE_RGB24, w, h), true);
}

CPictureToRGB::~CPictureToRGB()
{
    if (m_sws)
        LoadAVLibrary()->sws_freeContext(m_sws);
}

bool CPictureToRGB::Convert(COLOR_SPACE_TYPE type, int width, int height, const std::uint8_t* src,
                            std::size_t srcLength, std::uint8_t* dst, std::size_t dstLength, bool bottomUp)
{
    if (!src || !dst || !ConvertibleSize(width, height) || (type != COLOR_SPACE_I420 && type != COLOR_SPACE_YV12))
        return false;
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    // YV12 is as long as I420, so one size serves for both. Longer buffers are welcome, as the
    // spare room decides below whether they are used in place.
    if (srcLength < PictureSize(COLOR_SPACE_I420, w, h) || dstLength < PictureSize(COLOR_SPACE_RGB24, w, h))
        return false;
    const AVLibrary* av = LoadAVLibrary();
    if (!av)
        return false;
    const int format = bottomUp ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_RGB24;
    // The source type is not compared: YV12 uses the same context as I420, with its chroma planes
    // swapped further down.
    if (!m_sws || m_width != width || m_height != height || m_format != format) {
        // Freeing a null context does nothing, so the first call needs no special case.
        av->sws_freeContext(m_sws);
        const int columns = CSwsPicture::RoundedWidth(width);
        m_sws = av->sws_getContext(columns, height, AV_PIX_FMT_YUV420P, columns, height,
                                   static_cast<AVPixelFormat>(format), SWS_POINT, nullptr, nullptr, nullptr);
        // After a failed creation the sizes are zero and m_sws is null, so the next call tries
        // again.
        m_width = m_sws ? width : 0;
        m_height = m_sws ? height : 0;
        m_format = format;
        if (!m_sws)
            return false;
        m_in.SetI420(width, height, columns);
        m_out.SetPacked(width, height, 3, columns);
    }
    // Rows of whole blocks are read and written in place when the caller's
    // buffers have the room libswscale may go past them; a bottom-up
    // picture is then made by reading the source from its last row, so that
    // the rows are written in memory order and only the last can run over.
    const std::size_t inSize = PictureSize(COLOR_SPACE_I420, w, h), outSize = PictureSize(COLOR_SPACE_RGB24, w, h);
    const bool blocks = width % 16 == 0;
    const bool directOut = blocks && dstLength >= outSize + kSwsTailBytes;
    // A bottom-up picture is turned exactly once: here while reading if the output is written in
    // place, otherwise in the final CopyTo.
    const bool flipIn = directOut && bottomUp;
    const std::uint8_t* in[4] = {};
    int inStride[4] = {};
    if (blocks && srcLength >= inSize + kSwsTailBytes) {
        // At 352 by 288 the second plane starts at 101376 and the third, a quarter of the luma
        // further on, at 126720.
        const std::size_t y = std::size_t{w} * h;
        in[0] = src;
        in[1] = src + y;
        in[2] = src + y + y / 4;
        inStride[0] = width;
        inStride[1] = inStride[2] = width / 2;
        if (flipIn)
            for (int i = 0; i < 3; ++i) {
                // Points at the last row and walks backwards with a negative stride: for 288 rows,
                // luma starts at row 287 and chroma at row 143.
                in[i] += static_cast<std::ptrdiff_t>((i ? height / 2 : height) - 1) * inStride[i];
                inStride[i] = -inStride[i];
            }
    } else {
        // The flip happens during this copy, so the strides taken from the working picture stay as
        // they are.
        m_in.CopyFrom(src, flipIn);
        for (int i = 0; i < 3; ++i) {
            in[i] = m_in.Planes()[i];
            inStride[i] = m_in.Strides()[i];
        }
    }
    // YV12 stores V before U, while the context expects U first.
    if (type == COLOR_SPACE_YV12) {
        std::swap(in[1], in[2]);
        std::swap(inStride[1], inStride[2]);
    }
    if (directOut) {
        std::uint8_t* out[4] = {dst, nullptr, nullptr, nullptr};
        const int outStride[4] = {width * 3, 0, 0, 0};
        return av->sws_scale(m_sws, in, inStride, 0, height, out, outStride) > 0;
    }
    if (av->sws_scale(m_sws, in, inStride, 0, height, m_out.Planes(), m_out.Strides()) <= 0)
        return false;
    // A bottom-up picture has its last row first.
    m_out.CopyTo(dst, bottomUp);
    return true;
}

}  // namespace videoctrl

bool ConvertToI420(std::uint16_t width, std::uint16_t height, const std::uint8_t* src, std::uint32_t length,
                   COLOR_SPACE_TYPE type, std::uint8_t** out, std::uint32_t& outLength)
{
    // Cleared before any check, so a failed call leaves null and a length of 0.
    if (out)
        *out = nullptr;
    outLength = 0;
    // 4:2:0 needs even sizes: an odd one would write chroma rows past the
    // picture.
    if (!out || !src || width == 0 || height == 0 || width % 2 || height % 2)
        return false;
    // Sources that are already 4:2:0 are refused, not copied.
    if (type != COLOR_SPACE_RGB24 && type != COLOR_SPACE_RGB32 && type != COLOR_SPACE_YUY2)
        return false;
    // The length must match exactly, so rows with padding are refused: RGB24 at 640 by 480 has to
    // be 921600 bytes.
    if (length != videoctrl::PictureSize(type, width, height))
        return false;
    const std::uint32_t size = videoctrl::PictureSize(COLOR_SPACE_I420, width, height);
    // Without an exception, a lack of memory becomes a plain false. Until release the pointer
    // frees the array on a failed conversion; afterwards the caller owns it and must use delete[].
    std::unique_ptr<std::uint8_t[]> picture(new (std::nothrow) std::uint8_t[size]);
    if (!picture)
        return false;
    bool ok = false;
    // RGB sources are taken as bottom-up and turned upright, while YUY2 keeps its row order.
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
