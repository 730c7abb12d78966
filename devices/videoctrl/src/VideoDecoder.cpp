#include "videoctrl/VideoDecoder.h"

#include "CodecRelease.h"

#include "videocodec/VideoCodec.h"

namespace videoctrl {

bool CVideoDecoder::Open(int codec, int width, int height)
{
    Close();
    bool open = false;
    switch (codec) {
    case VIDEO_CODEC_WMV9:
        m_wmv9 = CreateWMV9Deocder();
        open = m_wmv9 && m_wmv9->Open(width, height, 0, 0);
        break;
    case VIDEO_CODEC_MPEG4:
        m_mpeg4 = CreateMpeg4Decoder();
        open = m_mpeg4 && m_mpeg4->Open(width, height);
        break;
    case VIDEO_CODEC_XVID:
        m_xvid = CreateXvidDecoder();
        open = m_xvid && m_xvid->Open(width, height);
        break;
    case VIDEO_CODEC_H264:
        m_h264 = CreateH264Deocder();
        open = m_h264 && m_h264->Open(width, height);
        break;
    case VIDEO_CODEC_CARD:
        m_card = CHikStreamPlayer::Create(*this);
        open = m_card != nullptr;
        break;
    default:
        break;
    }
    if (!open) {
        Close();
        return false;
    }
    m_codec = codec;
    m_width = width;
    m_height = height;
    m_output.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return true;
}

void CVideoDecoder::Close()
{
    CloseAndRelease(m_wmv9);
    CloseAndRelease(m_mpeg4);
    CloseAndRelease(m_h264);
    ReleaseCodec(m_xvid);
    // Waits for the player's thread: no picture comes to the sink after it.
    if (m_card)
        m_card->Close();
    m_card = nullptr;
    // With nothing open every key frame tries again, whatever its codec.
    m_codec = VIDEO_CODEC_NONE;
    m_width = m_height = 0;
    m_output.clear();
    m_outputLength = 0;
}

void CVideoDecoder::OnPicture(const std::uint8_t* picture, std::uint32_t size, int width, int height)
{
    if (m_sink)
        m_sink(picture, size, width, height);
}

bool CVideoDecoder::Matches(int codec, int width, int height) const
{
    return m_codec != VIDEO_CODEC_NONE && codec == m_codec && width == m_width && height == m_height;
}

bool CVideoDecoder::Decode(const std::uint8_t* picture, std::uint32_t length)
{
    if (!picture || length == 0 || length > 0x7FFFFFFFu || m_output.empty())
        return false;
    std::int32_t in = static_cast<std::int32_t>(length);
    // The capacity before every decode: a failed or short one must not
    // shrink the next.
    std::int32_t out = static_cast<std::int32_t>(m_output.size());
    bool ok = false;
    switch (m_codec) {
    case VIDEO_CODEC_WMV9:
        ok = m_wmv9->Decode(picture, &in, m_output.data(), &out);
        break;
    case VIDEO_CODEC_MPEG4:
        ok = m_mpeg4->Decode(picture, &in, m_output.data(), &out);
        break;
    case VIDEO_CODEC_XVID:
        ok = m_xvid->Decode(picture, in, m_output.data(), &out);
        break;
    case VIDEO_CODEC_H264:
        ok = m_h264->Decode(picture, &in, m_output.data(), &out);
        break;
    case VIDEO_CODEC_CARD:
        // A frame that does not fit the player's buffer is dropped; the
        // decoder conceals what it misses.
        m_card->Input(picture, length);
        return false;
    default:
        break;
    }
    m_outputLength = ok && out > 0 ? static_cast<std::uint32_t>(out) : 0;
    return ok && out > 0;
}

}  // namespace videoctrl
