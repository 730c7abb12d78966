/*
 * Thins decoded pictures to a set rate, converts them from RGB32 to I420, shows them on an
 * optional output and hands them encoded to the listener. OnPicture does nothing until Open has
 * succeeded, and Open starts by closing whatever was open. Display and encoder share one converted
 * buffer, so a picture wanted by both is converted once.
 */
#include "mediafile/VideoGrabber.h"

#include <algorithm>
#include <new>

namespace mediafile {

void CFramePacer::SetRate(int fps)
{
    // The owners pass 5 or 25; a rate of 0 or less would divide by zero.
    m_fps = std::clamp(fps, 1, 1000);
    m_last.reset();
}

bool CFramePacer::Accept(std::int64_t ptsUs)
{
    constexpr std::int64_t kInterval = 1000000;
    // Multiplying by the rate makes one frame interval exactly 1000000 at whatever rate, with no
    // rounding to build up.
    const std::int64_t now = ptsUs * m_fps;
    if (!m_last) {
        m_last = now;
        return true;
    }
    // At 25 a second, pictures at 0, 33333, 66666 and 100000 us scale to 0, 833325, 1666650 and
    // 2500000. The second is refused; the third is accepted and moves the mark to 1000000, so the
    // fourth is accepted too.
    if (now - *m_last < kInterval)
        return false;
    // The overshoot past one interval is carried: the accepted time moves by
    // exactly one interval.
    *m_last += kInterval;
    return true;
}

bool CVideoGrabber::Open(int width, int height, int fps)
{
    Close();
    m_converter = CreateI420Converter(COLOR_SPACE_RGB32, width, height, width, height);
    if (!m_converter)
        return false;
    m_encoder = CreateVideoEncodeMgr(VIDEO_CODEC_XVID, static_cast<std::uint16_t>(width),
                                     static_cast<std::uint16_t>(height), VIDEO_QUALITY_3);
    if (!m_encoder) {
        // Gives back the converter made above, so that a failed Open leaves nothing half open.
        Close();
        return false;
    }
    // I420 takes one and a half bytes per pixel: 320 by 240 needs 115200.
    const std::size_t i420 = static_cast<std::size_t>(width) * height * 3 / 2;
    try {
        m_i420.assign(i420, 0);
        m_encoded.assign(i420, 0);
    } catch (const std::bad_alloc&) {
        Close();
        return false;
    }
    m_width = width;
    m_height = height;
    m_pacer.SetRate(fps);
    m_sequence = 0;
    return true;
}

void CVideoGrabber::Close()
{
    if (m_encoder)
        m_encoder->Release();
    m_encoder = nullptr;
    if (m_converter) {
        m_converter->Release();
        m_converter->DeleteThis();
    }
    m_converter = nullptr;
    m_width = m_height = 0;
}

void CVideoGrabber::RequestKeyFrame()
{
    if (m_encoder)
        m_encoder->RequestKeyFrame();
}

void CVideoGrabber::OnPicture(IMediaFileCaptureNotify& notify, const std::uint8_t* rgb32, std::uint32_t length,
                              std::int64_t ptsUs, IMediaVideoOutput* output)
{
    if (!m_converter || !rgb32)
        return;
    // The pacer is asked first, so its schedule moves on even while the listener declines
    // pictures.
    const bool encode = m_pacer.Accept(ptsUs) && notify.IsMediaFileVideoEnable();
    if (!encode && !output)
        return;
    std::uint32_t i420Length = static_cast<std::uint32_t>(m_i420.size());
    if (!m_converter->ConvertToI420(rgb32, length, m_i420.data(), &i420Length))
        return;
    if (output)
        output->Push(m_i420.data(), static_cast<std::uint32_t>(m_i420.size()));
    if (!encode)
        return;
    std::int32_t pictureLength = static_cast<std::int32_t>(m_i420.size());
    std::int32_t encodedLength = static_cast<std::int32_t>(m_encoded.size());
    bool key = false;
    if (!m_encoder->EncodeFrame(m_i420.data(), &pictureLength, m_encoded.data(), &encodedLength, &key) ||
        encodedLength <= 0)
        return;
    VIDEO_FRAME_HEAD head;
    head.keyFrame = key;
    head.sequence = m_sequence;
    head.codec = VIDEO_CODEC_XVID;
    head.width = static_cast<std::uint16_t>(m_width);
    head.height = static_cast<std::uint16_t>(m_height);
    std::uint32_t frameLength = 0;
    const std::uint8_t* frame =
        m_frame.Build(head, m_encoded.data(), static_cast<std::uint32_t>(encodedLength), frameLength);
    if (!frame)
        return;
    // Counted after the frame is built, so a failed encode leaves no gap in the numbers.
    ++m_sequence;
    notify.OnMediaFileVideoData(reinterpret_cast<const char*>(frame), static_cast<int>(frameLength));
}

}  // namespace mediafile
