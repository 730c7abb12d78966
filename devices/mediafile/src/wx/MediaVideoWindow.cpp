/*
 * Makes a factory whose outputs each pair a child window with a render graph drawing in it.
 * Pictures go to the graph, visibility to the window, and position to both. The output owns the
 * pair; without a parent window the factory itself is empty.
 */
#include "mediafile/MediaVideoWindow.h"

#include <wx/window.h>

#include "interfaces/IVideoRenderGraph.h"

namespace mediafile {

namespace {

class CMediaVideoWindow final : public IMediaVideoOutput {
public:
    CMediaVideoWindow(wxWindow* box, IVideoRenderGraph* graph) : m_box(box), m_graph(graph) {}

    ~CMediaVideoWindow() override
    {
        // The graph was created on this window, so it goes before the window does.
        m_graph->Release();
        m_box->Destroy();
    }

    void Push(const std::uint8_t* i420, std::uint32_t length) override { m_graph->Push(i420, length); }

    void SetPosition(int x, int y, int width, int height) override
    {
        m_box->SetSize(x, y, width, height);
        // The graph fills the box and is placed relative to it, hence the zero origin.
        m_graph->SetVideoPosition(0, 0, width, height);
    }

    void Show(bool show) override { m_box->Show(show); }

private:
    wxWindow* m_box;
    IVideoRenderGraph* m_graph;
};

}  // namespace

MediaVideoOutputFactory RenderWindowOutputs(wxWindow* parent)
{
    if (!parent)
        return {};
    // The raw parent pointer is captured, so the parent must outlive the factory.
    return [parent](int width, int height) -> std::unique_ptr<IMediaVideoOutput> {
        auto* box =
            new wxWindow(parent, wxID_ANY, wxPoint(0, 0), parent->GetClientSize(), wxBORDER_NONE | wxCLIP_CHILDREN);
        IVideoRenderGraph* graph =
            CreateVideoRenderGraph(box, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
        if (!graph) {
            box->Destroy();
            return nullptr;
        }
        box->Show();
        return std::make_unique<CMediaVideoWindow>(box, graph);
    };
}

}  // namespace mediafile
