/*
 * Hides four video encoders behind one object that has at most one of them open. Open closes
 * whatever was there, creates the encoder for the codec and remembers the codec in m_codec, by
 * which EncodeFrame picks the encoder to call. A key frame request is kept in m_keyRequest until a
 * key frame has really come out.
 */
#include "videoctrl/VideoEncodeMgr.h"

#include "CodecRelease.h"

#include "videocodec/VideoCodec.h"

namespace videoctrl {

CVideoEncodeMgr::~CVideoEncodeMgr()
{
    Close();
}

bool CVideoEncodeMgr::Open(KVVIDEO_CODEC_TYPE codec, std::uint16_t width, std::uint16_t height,
                           KVVIDEO_QUALITY_TYPE quality)
{
    Close();
    bool open = false;
    switch (codec) {
    case VIDEO_CODEC_WMV9:
        m_wmv9 = CreateWMV9Encoder();
        open = m_wmv9 && m_wmv9->Open(width, height, 15, 5, WMV9QualitySetting(quality));
        break;
    case VIDEO_CODEC_MPEG4:
        m_mpeg4 = CreateMpeg4Encoder();
        open = m_mpeg4 && m_mpeg4->Open(width, height, 100, 5, 8);
        break;
    case VIDEO_CODEC_XVID:
        m_xvid = CreateXvidEncoder();
        open = m_xvid && m_xvid->Open(width, height, 8);
        break;
    case VIDEO_CODEC_H264:
        m_x264 = CreateX264Encoder();
        open = m_x264 && m_x264->Open(width, height, 100, 5, 26);
        break;
    default:
        break;
    }
    if (!open) {
        // Also frees an encoder that was created but would not open, so a failed Open leaves
        // m_codec at VIDEO_CODEC_NONE and EncodeFrame returns false.
        Close();
        return false;
    }
    m_codec = codec;
    return true;
}

void CVideoEncodeMgr::Close()
{
    CloseAndRelease(m_wmv9);
    CloseAndRelease(m_mpeg4);
    ReleaseCodec(m_x264);
    ReleaseCodec(m_xvid);
    m_codec = VIDEO_CODEC_NONE;
    // The first frame after the next Open is asked for as a key frame, since a receiver cannot
    // start from a delta.
    m_keyRequest = true;
}

void CVideoEncodeMgr::Release()
{
    Close();
    DeleteThis();
}

bool CVideoEncodeMgr::EncodeFrame(const std::uint8_t* picture, std::int32_t* length, std::uint8_t* out,
                                  std::int32_t* outLength, bool* keyFrame)
{
    if (!keyFrame)
        return false;
    // The request is taken back only once a key frame came out: a failed
    // encode would otherwise leave a receiver that asked for one waiting a
    // whole key interval.
    const bool requested = m_keyRequest.exchange(false);
    *keyFrame = requested;
    // keyFrame works both ways: it goes in as the request and is read afterwards as what the
    // encoder produced.
    bool ok = false;
    switch (m_codec) {
    case VIDEO_CODEC_WMV9:
        ok = m_wmv9->Encode(picture, length, out, outLength, keyFrame);
        break;
    case VIDEO_CODEC_MPEG4:
        ok = m_mpeg4->Encode(picture, length, out, outLength, keyFrame);
        break;
    case VIDEO_CODEC_XVID:
        ok = m_xvid->Encode(picture, length, out, outLength, keyFrame);
        break;
    case VIDEO_CODEC_H264:
        ok = m_x264->Encode(picture, length, out, outLength, keyFrame);
        break;
    default:
        break;
    }
    // Storing only true keeps a request that came in during the encode: the flag was cleared
    // before it, so a new request stays set for the next frame.
    if (requested && !(ok && *keyFrame))
        m_keyRequest.store(true);
    return ok;
}

}  // namespace videoctrl

IVideoEncodeMgr* CreateVideoEncodeMgr(KVVIDEO_CODEC_TYPE codec, std::uint16_t width, std::uint16_t height,
                                      KVVIDEO_QUALITY_TYPE quality)
{
    auto* mgr = new videoctrl::CVideoEncodeMgr;
    if (!mgr->Open(codec, width, height, quality)) {
        mgr->Release();
        return nullptr;
    }
    return mgr;
}
