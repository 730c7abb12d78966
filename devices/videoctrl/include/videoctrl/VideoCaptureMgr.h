#pragma once
// CVideoCaptureMgr: the camera road of the capture manager. Each accepted
// sample that the caller wants is converted to I420 of the chosen size,
// post-processed, encoded, numbered and handed on with its frame header.
// Device indices below the card-channel count are capture-card channels,
// which this build has none of.
//
// Threads: as IVideoCap says; the frame path runs on the camera's
// streaming thread and only there, so its buffers need no lock.
#include <cstdint>
#include <vector>

#include "interfaces/IVideoCap.h"
#include "interfaces/IVideoEncodeMgr.h"
#include "videoctrl/VideoCaptureGraph.h"
#include "videoctrl/VideoFrameBuilder.h"
#include "videoctrl/VideoPostProcess.h"

namespace videoctrl {

class CVideoCaptureMgr final : public CVideoCaptureGraph, public IVideoCap {
public:
    CVideoCaptureMgr(IVideoCapNotify& notify, CaptureEnvironment env);
    ~CVideoCaptureMgr() override;

    // Opens device index; on failure the caller releases the manager.
    bool Open(wxWindow* window, int index, KVVIDEO_CODEC_TYPE codec, KVVIDEO_SIZE_TYPE size, FRAME_RATE_TYPE rate,
              KVVIDEO_QUALITY_TYPE quality, bool denoise, bool deinterlace);

    int SetVideoPosition(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void Release() override;
    void RequestKeyFrame() override;
    void ShowDevicePropertyPage() override { CVideoCaptureGraph::ShowDevicePropertyPage(); }
    void ShowCrossbarPropertyPage() override {}
    bool SaveSnapshot(const std::wstring&) override { return false; }
    int RepaintVideo(wxWindow*, wxDC*) override { return 0; }
    bool IsDenoise() override { return m_post.IsDenoise(); }
    void SetDenoise(bool on) override { m_post.SetDenoise(on); }
    bool IsDeinterlace() override { return m_post.IsDeinterlace(); }
    void SetDeinterlace(bool on) override { m_post.SetDeinterlace(on); }

private:
    void OnSample(const std::uint8_t* data, std::uint32_t length, COLOR_SPACE_TYPE space) override;
    void OnEncodedFrame(const std::uint8_t* data, std::uint32_t length, bool key, std::uint16_t sequence);
    void CloseCamera();

    IVideoCapNotify& m_notify;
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
