/*
 * Connects one camera to the receiver of its samples and to an optional preview. Build negotiates
 * a format, opens the camera and prepares the preview; Run starts the stream; each sample then
 * passes the throttle in OnCameraSample, goes to OnSample in the camera's own format and,
 * converted to I420 if needed, to the preview. TearDown undoes all this and also precedes each
 * Build.
 */
#include "videoctrl/VideoCaptureGraph.h"

#include "base/Clock.h"

namespace videoctrl {

CVideoCaptureGraph::~CVideoCaptureGraph()
{
    TearDown();
}

bool CVideoCaptureGraph::Build(wxWindow* preview, int camera, KVVIDEO_SIZE_TYPE size, FRAME_RATE_TYPE rate)
{
    TearDown();
    std::uint16_t width = 0, height = 0;
    std::uint8_t fps = 0;
    if (!VideoSizeConvert(size, width, height) || !VideoFrameRateConvert(rate, fps))
        return false;
    m_camera = OpenCamera(camera);
    if (!m_camera)
        return false;

    CameraFormat current;
    const bool haveCurrent = m_camera->CurrentFormat(current);
    CameraFormat chosen;
    // The camera's current format is offered as a fallback only if it could be read, so the chosen
    // size may differ from the wanted one.
    if (!NegotiateFormat(m_camera->Formats(), haveCurrent ? &current : nullptr, width, height, chosen) ||
        !m_camera->Open(chosen, fps))
        return false;
    m_format = chosen;

    // Input 0 stands where a crossbar would route the analogue input.
    m_inputs = m_camera->InputCount();
    if (m_inputs > 0)
        m_camera->RouteInput(0);

    m_window = preview;
    if (preview && m_env.surfaces) {
        m_preview = std::make_unique<CVideoRenderGraph>(*m_env.surfaces);
        // A preview that cannot be built is dropped and capture goes on without it, whereas a
        // missing converter for an existing preview fails the whole Build. Both use the chosen
        // size, not the requested one.
        if (!m_preview->Build(preview, static_cast<std::uint16_t>(chosen.width),
                              static_cast<std::uint16_t>(chosen.height)))
            m_preview.reset();
        else if (chosen.colourSpace != COLOR_SPACE_I420 &&
                 !m_previewConvert.Create(chosen.colourSpace, chosen.width, chosen.height, chosen.width,
                                          chosen.height))
            return false;
    }
    // The camera may deliver faster than asked; the throttle holds the stream to the requested
    // rate.
    m_throttle.SetRate(fps);
    return true;
}

bool CVideoCaptureGraph::Run()
{
    // A second call while running changes nothing and returns true; without a camera the result is
    // false.
    if (!m_camera || m_running)
        return m_running;
    m_running = m_camera->Start([this](const std::uint8_t* data, std::uint32_t length) {
        OnCameraSample(data, length);
    });
    return m_running;
}

void CVideoCaptureGraph::TearDown()
{
    // Must come first: stopping joins the camera's thread, whose callback uses the preview, the
    // converter and the picture buffer released below.
    if (m_camera)
        m_camera->Stop();
    m_running = false;
    m_preview.reset();
    m_camera.reset();
    m_previewConvert.Release();
    m_previewPicture.clear();
    m_format = {static_cast<COLOR_SPACE_TYPE>(6), 0, 0};
    m_inputs = 0;
    m_window = nullptr;
}

int CVideoCaptureGraph::SetVideoPosition(int x, int y, int width, int height)
{
    // Without a preview there is nothing to move, and the result is 0.
    return m_preview ? m_preview->SetVideoPosition(x, y, width, height) : 0;
}

void CVideoCaptureGraph::ShowDevicePropertyPage()
{
    if (!m_camera || !m_env.controlsDialog)
        return;
    const std::vector<CameraControl> controls = m_camera->Controls();
    if (controls.empty())
        return;
    // The dialog's callback holds a plain pointer, so it must not be called after TearDown has
    // destroyed the camera.
    ICameraSource* camera = m_camera.get();
    m_env.controlsDialog(m_window, controls,
                         [camera](std::uint32_t id, int value) { return camera->SetControl(id, value); });
}

void CVideoCaptureGraph::OnCameraSample(const std::uint8_t* data, std::uint32_t length)
{
    // Runs on the camera's thread. A sample the throttle rejects reaches neither OnSample nor the
    // preview.
    if (!data || length == 0 || !m_throttle.Accept(GetTimestamp()))
        return;
    OnSample(data, length, m_format.colourSpace);
    if (!m_preview)
        return;
    if (m_format.colourSpace == COLOR_SPACE_I420) {
        m_preview->Push(data, length);
        return;
    }
    // A cut or broken sample is not shown; the stream goes on.
    m_previewPicture.resize(PictureSize(COLOR_SPACE_I420, m_format.width, m_format.height));
    std::uint32_t size = static_cast<std::uint32_t>(m_previewPicture.size());
    if (m_previewConvert.ConvertToI420(data, length, m_previewPicture.data(), &size))
        m_preview->Push(m_previewPicture.data(), size);
}

}  // namespace videoctrl
