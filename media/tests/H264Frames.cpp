/*
 * Makes H.264 test frames and judges them after their journey. The source paints a picture,
 * encodes it and puts a header with a running sequence number in front; the check reads that
 * header, demands the next number and decodes the picture. Each side owns its codec object and
 * releases it, and a null pointer stands for a codec that could not be opened.
 */
#include "H264Frames.h"

#include "interfaces/VideoTypes.h"
#include "videocodec/VideoCodec.h"

namespace {

constexpr int kWidth = CH264FrameSource::kWidth, kHeight = CH264FrameSource::kHeight;
// Planar 4:2:0: 76800 bytes of luma and 38400 of chroma, 115200 in all.
constexpr std::size_t kPictureBytes = kWidth * kHeight * 3 / 2;

}  // namespace

CH264FrameSource::CH264FrameSource() : m_out(1 << 20)
{
    m_encoder = CreateX264Encoder();
    if (m_encoder && !m_encoder->Open(kWidth, kHeight, 100, 5, 26)) {
        m_encoder->Release();
        m_encoder = nullptr;
    }
}

CH264FrameSource::~CH264FrameSource()
{
    if (m_encoder)
        m_encoder->Release();
}

std::string CH264FrameSource::Next(bool keyFrame)
{
    if (!m_encoder)
        return {};
    // A moving gradient, so that delta frames carry something.
    std::vector<std::uint8_t> picture(kPictureBytes, 128);
    // Only the luma is painted; the chroma behind it stays at 128, which is grey.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(x + y + 4 * m_sequence);
    std::int32_t length = static_cast<std::int32_t>(picture.size());
    std::int32_t outLength = static_cast<std::int32_t>(m_out.size());
    // Passed by pointer, so the header below is written from the value the encoder leaves here,
    // not from the request.
    bool key = keyFrame || m_sequence == 0;
    if (!m_encoder->Encode(picture.data(), &length, m_out.data(), &outLength, &key))
        return {};
    VIDEO_FRAME_HEAD head;
    head.keyFrame = key;
    // The number is used up only after a successful encode, so a failure leaves no gap.
    head.sequence = m_sequence++;
    head.codec = VIDEO_CODEC_H264;
    head.width = kWidth;
    head.height = kHeight;
    std::string frame(VideoFrameHeadSize(key), '\0');
    WriteVideoFrameHead(head, reinterpret_cast<std::uint8_t*>(frame.data()), frame.size());
    frame.append(reinterpret_cast<const char*>(m_out.data()), static_cast<std::size_t>(outLength));
    return frame;
}

CH264FrameCheck::CH264FrameCheck() : m_picture(kPictureBytes)
{
    m_decoder = CreateH264Deocder();
    if (m_decoder && !m_decoder->Open(kWidth, kHeight)) {
        m_decoder->Release();
        m_decoder = nullptr;
    }
}

CH264FrameCheck::~CH264FrameCheck()
{
    if (m_decoder)
        m_decoder->Release();
}

bool CH264FrameCheck::Take(const std::uint8_t* frame, std::size_t length)
{
    VideoFrameView view;
    bool ok = m_decoder && ReadVideoFrame(frame, length, view);
    // Until the first H.264 frame with a format, frames are refused without counting as errors.
    if (!m_any && !(ok && view.hasFormat && view.head.codec == VIDEO_CODEC_H264))
        return false;
    // The cast wraps as the counter does: 65535 is followed by 0.
    if (ok && m_any && view.head.sequence != static_cast<std::uint16_t>(m_last + 1))
        ok = false;
    if (ok) {
        m_any = true;
        // Set before decoding, so a picture that fails to decode does not make its successor look
        // out of order.
        m_last = view.head.sequence;
        std::int32_t in = static_cast<std::int32_t>(view.pictureLength);
        std::int32_t out = static_cast<std::int32_t>(m_picture.size());
        ok = m_decoder->Decode(view.picture, &in, m_picture.data(), &out);
    }
    ++(ok ? m_decoded : m_errors);
    return ok;
}
