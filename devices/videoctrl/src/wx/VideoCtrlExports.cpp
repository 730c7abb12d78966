// The factories of the video library that place their pictures in windows
// of the caller: they give the managers the render window and the camera
// property dialog.
#include "interfaces/IVideoCap.h"
#include "interfaces/IVideoRenderGraph.h"
#include "videoctrl/CameraControlsDialog.h"
#include "videoctrl/VideoCaptureMgr.h"
#include "videoctrl/VideoPlayMgr.h"
#include "videoctrl/VideoRenderGraph.h"
#include "videoctrl/VideoRenderWindow.h"

namespace {

// The preview graph on a render window, for pictures of other libraries.
class CExportedRenderGraph final : public IVideoRenderGraph {
public:
    CExportedRenderGraph() : m_graph(videoctrl::RenderWindowFactory()) {}

    bool Build(wxWindow* window, std::uint16_t width, std::uint16_t height)
    {
        return m_graph.Build(window, width, height);
    }
    void Push(const std::uint8_t* picture, std::uint32_t length) override { m_graph.Push(picture, length); }
    int SetVideoPosition(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override
    {
        return m_graph.SetVideoPosition(x, y, width, height);
    }
    void Release() override { delete this; }

private:
    ~CExportedRenderGraph() = default;

    videoctrl::CVideoRenderGraph m_graph;
};

}  // namespace

IVideoCap* CreateVideoCaptureMgr(wxWindow* window, int index, KVVIDEO_CODEC_TYPE codec, KVVIDEO_SIZE_TYPE size,
                                 FRAME_RATE_TYPE rate, KVVIDEO_QUALITY_TYPE quality, bool denoise, bool deinterlace,
                                 IVideoCapNotify& notify)
{
    return videoctrl::CreateCaptureMgr(videoctrl::WindowCaptureEnvironment(), window, index, codec, size, rate, quality,
                                       denoise, deinterlace, notify);
}

IVideoPlayMgr* CreateVideoPlayMgr(IVideoPlayMgrNotify& notify, wxWindow* window)
{
    return videoctrl::CreatePlayMgr(notify, window, videoctrl::RenderWindowFactory());
}

IVideoRenderGraph* CreateVideoRenderGraph(wxWindow* window, std::uint16_t width, std::uint16_t height)
{
    auto* graph = new CExportedRenderGraph;
    if (!graph->Build(window, width, height)) {
        graph->Release();
        return nullptr;
    }
    return graph;
}
