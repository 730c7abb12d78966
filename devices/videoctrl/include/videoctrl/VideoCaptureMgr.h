#pragma once
// CVideoCaptureMgr: one video source turned into a stream of encoded frames
// with VIDEO_FRAME_HEAD in front. Device indices below the card-channel
// count are capture-card channels, the rest cameras.
//
// Camera road: each accepted sample that the caller wants is converted to
// I420 of the chosen size, post-processed, encoded, numbered and handed on.
// Card road: the card encodes by itself; its pictures go on with codec 4
// and sequence 0, while its raw CIF pictures feed the preview.
//
// Threads: as IVideoCap says; the frame path runs on the camera's
// streaming thread or the card's channel thread and only there, so its
// buffers need no lock.
#include <cstdint>
#include <vector>

#include "interfaces/IVideoCap.h"
#include "interfaces/IVideoEncodeMgr.h"
#include "videoctrl/CardVideoChannel.h"
#include "videoctrl/VideoCaptureGraph.h"
#include "videoctrl/VideoFrameBuilder.h"
#include "videoctrl/VideoPostProcess.h"

namespace videoctrl {

class CVideoCaptureMgr final : public CVideoCaptureGraph, public IVideoCap, public CCardVideoChannel {
public:
    CVideoCaptureMgr(IVideoCapNotify& notify, CaptureEnvironment env);
    ~CVideoCaptureMgr() override;

    // Opens device index; on failure the caller releases the manager.
    bool Open(wxWindow* window, int index, KVVIDEO_CODEC_TYPE codec, KVVIDEO_SIZE_TYPE size, FRAME_RATE_TYPE rate,
              KVVIDEO_QUALITY_TYPE quality, bool denoise, bool deinterlace);
    bool IsCard() const { return m_card; }

    int SetVideoPosition(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void Release() override;
    void RequestKeyFrame() override;
    void ShowDevicePropertyPage() override;
    void ShowCrossbarPropertyPage() override {}
    bool SaveSnapshot(const std::wstring& path) override;
    int RepaintVideo(wxWindow* window, wxDC* dc) override;
    bool IsDenoise() override { return !m_card && m_post.IsDenoise(); }
    void SetDenoise(bool on) override;
    bool IsDeinterlace() override;
    void SetDeinterlace(bool on) override;

private:
    void OnSample(const std::uint8_t* data, std::uint32_t length, COLOR_SPACE_TYPE space) override;
    bool IsEnable() override { return m_notify.IsVideoCapEnable(); }
    void OnEncodedFrame(const std::uint8_t* data, std::uint32_t length, bool key, KVVIDEO_CODEC_TYPE codec,
                        std::uint16_t sequence, std::uint16_t width, std::uint16_t height) override;
    void CloseCamera();

    IVideoCapNotify& m_notify;
    bool m_card = false;
    IVideoEncodeMgr* m_encoder = nullptr;
    KVVIDEO_CODEC_TYPE m_codec = VIDEO_CODEC_NONE;
    int m_width = 0;
    int m_height = 0;
    std::uint16_t m_sequence = 0;
    CI420Converter m_converter;
    CVideoPostProcess m_post;
    CVideoFrameBuilder m_frames;
    // Streaming thread: the converted picture and the encoded one.
    std::vector<std::uint8_t> m_picture;
    std::vector<std::uint8_t> m_encoded;
};

// What CreateVideoCaptureMgr does, in the given environment.
IVideoCap* CreateCaptureMgr(const CaptureEnvironment& env, wxWindow* window, int index, KVVIDEO_CODEC_TYPE codec,
                            KVVIDEO_SIZE_TYPE size, FRAME_RATE_TYPE rate, KVVIDEO_QUALITY_TYPE quality, bool denoise,
                            bool deinterlace, IVideoCapNotify& notify);

}  // namespace videoctrl
