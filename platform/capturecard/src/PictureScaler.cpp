/*
 * Scales I420 pictures with a libswscale context that is rebuilt only when a size changes. Equal
 * sizes are copied before the library is loaded, so they work without it.
 */
#include "PictureScaler.h"

#include <cstring>

#include "avcommon/AVLibrary.h"

CPictureScaler::~CPictureScaler()
{
    // A context was made with the library; a scaler that never scaled
    // does not load it.
    if (m_sws)
        LoadAVLibrary()->sws_freeContext(m_sws);
}

bool CPictureScaler::Scale(const std::uint8_t* in, int sw, int sh, std::uint8_t* out, int dw, int dh)
{
    // Odd sizes are refused because the chroma planes are exactly half as wide and high.
    if (!in || !out || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || sw % 2 || sh % 2 || dw % 2 || dh % 2)
        return false;
    if (sw == dw && sh == dh) {
        std::memcpy(out, in, static_cast<std::size_t>(sw) * sh * 3 / 2);
        return true;
    }
    const AVLibrary* av = LoadAVLibrary();
    if (!av)
        return false;
    if (!m_sws || m_from[0] != sw || m_from[1] != sh || m_to[0] != dw || m_to[1] != dh) {
        av->sws_freeContext(m_sws);
        m_sws = av->sws_getContext(sw, sh, AV_PIX_FMT_YUV420P, dw, dh, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr,
                                   nullptr, nullptr);
        // The null context left here makes the next call try again, whatever sizes are remembered.
        if (!m_sws)
            return false;
        m_from[0] = sw;
        m_from[1] = sh;
        m_to[0] = dw;
        m_to[1] = dh;
    }
    // For 352 x 288, U starts at byte 101376 and V at 126720.
    const std::uint8_t* src[4] = {in, in + sw * sh, in + sw * sh * 5 / 4, nullptr};
    const int srcStride[4] = {sw, sw / 2, sw / 2, 0};
    std::uint8_t* dst[4] = {out, out + dw * dh, out + dw * dh * 5 / 4, nullptr};
    const int dstStride[4] = {dw, dw / 2, dw / 2, 0};
    // sws_scale returns the number of rows written.
    return av->sws_scale(m_sws, src, srcStride, 0, sh, dst, dstStride) > 0;
}
