#pragma once
// CVideoCaptureGraph: one camera negotiated to a picture format, routed to
// input 0 where it has inputs, throttled to the frame rate and shown in a
// preview render window filling the caller's preview window; each accepted
// sample goes to OnSample and then to the preview.
//
// Threads: Build, Run, TearDown, the position and the property page on the
// building thread; OnSample on the camera's streaming thread. TearDown
// stops the camera, which waits for that thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "videoctrl/CameraSource.h"
#include "videoctrl/FrameThrottle.h"
#include "videoctrl/I420Converter.h"
#include "videoctrl/VideoRenderGraph.h"

namespace videoctrl {

// Shows the camera's controls in a modal dialog owned by owner; set applies
// one change.
using ControlsDialogFn = std::function<void(wxWindow* owner, const std::vector<CameraControl>& controls,
                                            const std::function<bool(std::uint32_t id, int value)>& set)>;

// What the graph needs of the program around it: where previews are drawn
// and how the property dialog is shown.
struct CaptureEnvironment {
    IVideoSurfaceFactory* surfaces = nullptr;
    ControlsDialogFn controlsDialog;
};

class CVideoCaptureGraph {
public:
    explicit CVideoCaptureGraph(CaptureEnvironment env) : m_env(std::move(env)) {}
    virtual ~CVideoCaptureGraph();
    CVideoCaptureGraph(const CVideoCaptureGraph&) = delete;
    CVideoCaptureGraph& operator=(const CVideoCaptureGraph&) = delete;

    bool Build(wxWindow* preview, int camera, KVVIDEO_SIZE_TYPE size, FRAME_RATE_TYPE rate);
    bool Run();
    void TearDown();

    int SetVideoPosition(int x, int y, int width, int height);
    void ShowDevicePropertyPage();

    COLOR_SPACE_TYPE ColourSpace() const { return m_format.colourSpace; }
    int DeliveredWidth() const { return m_format.width; }
    int DeliveredHeight() const { return m_format.height; }
    // The preview (null without a preview window); for tests.
    const CVideoRenderGraph* Preview() const { return m_preview.get(); }

protected:
    // An accepted sample, its real length and the negotiated colour space.
    virtual void OnSample(const std::uint8_t* data, std::uint32_t length, COLOR_SPACE_TYPE space) = 0;

private:
    void OnCameraSample(const std::uint8_t* data, std::uint32_t length);

    CaptureEnvironment m_env;
    std::unique_ptr<ICameraSource> m_camera;
    CameraFormat m_format{static_cast<COLOR_SPACE_TYPE>(6), 0, 0};
    wxWindow* m_window = nullptr;
    int m_inputs = 0;
    bool m_running = false;
    CFrameThrottle m_throttle;
    std::unique_ptr<CVideoRenderGraph> m_preview;
    // Streaming thread: the sample as I420 for the preview.
    CI420Converter m_previewConvert;
    std::vector<std::uint8_t> m_previewPicture;
};

}  // namespace videoctrl
