#pragma once
// CVideoEncodeMgr: one encoder of the codec library behind IVideoEncodeMgr.
#include <atomic>
#include <cstdint>

#include "interfaces/IVideoEncodeMgr.h"

class IWMV9Encoder;
class IMpeg4Encoder;
class IX264Encoder;
class IXvidEncoder;

namespace videoctrl {

class CVideoEncodeMgr final : public IVideoEncodeMgr {
public:
    CVideoEncodeMgr() = default;
    ~CVideoEncodeMgr();
    CVideoEncodeMgr(const CVideoEncodeMgr&) = delete;
    CVideoEncodeMgr& operator=(const CVideoEncodeMgr&) = delete;

    // Creates and opens the encoder of the codec; false when there is none.
    bool Open(KVVIDEO_CODEC_TYPE codec, std::uint16_t width, std::uint16_t height, KVVIDEO_QUALITY_TYPE quality);

    void Release() override;
    bool EncodeFrame(const std::uint8_t* picture, std::int32_t* length, std::uint8_t* out,
                     std::int32_t* outLength, bool* keyFrame) override;
    void RequestKeyFrame() override { m_keyRequest.store(true); }
    void DeleteThis() override { delete this; }

private:
    void Close();

    IWMV9Encoder* m_wmv9 = nullptr;
    IMpeg4Encoder* m_mpeg4 = nullptr;
    IX264Encoder* m_x264 = nullptr;
    IXvidEncoder* m_xvid = nullptr;
    KVVIDEO_CODEC_TYPE m_codec = VIDEO_CODEC_NONE;
    std::atomic<bool> m_keyRequest{true};
};

}  // namespace videoctrl
