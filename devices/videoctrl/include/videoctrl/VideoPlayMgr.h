#pragma once
// CVideoPlayMgr: one received stream decoded and shown through the play
// render graph. See interfaces/IVideoPlayMgr.h for the threads.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "base/ThreadLoop.h"
#include "interfaces/IVideoPlayMgr.h"
#include "videoctrl/VideoDecoder.h"
#include "videoctrl/VideoRenderGraph.h"

namespace videoctrl {

class CVideoPlayMgr final : public IVideoPlayMgr {
public:
    // A key frame is shown only when its RGB24 picture fits the render
    // graph's buffer and its size lies in these bounds.
    static bool AcceptableSize(int width, int height);

    CVideoPlayMgr(IVideoPlayMgrNotify& notify, wxWindow* window, IThreadLoop& loop, IVideoSurfaceFactory& surfaces);

    void PlayVideoFrame(const std::uint8_t* frame, std::uint32_t length) override;
    int SetVideoPosition(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void Release() override;
    bool SaveSnapshot(const std::wstring& path) override { return m_graph.SaveSnapshot(path); }
    int RepaintVideo(wxWindow* window, wxDC* dc) override { return m_graph.RepaintVideo(window, dc); }
    void SetOSDText(wxWindow* window, const std::wstring& text) override { m_graph.SetOSDText(window, text); }
    void ClearOSDText() override { m_graph.ClearOSDText(); }
    std::uint16_t GetVideoWidth() override { return m_graph.Width(); }
    std::uint16_t GetVideoHeight() override { return m_graph.Height(); }
    void ResetDecoder() override { m_waitKey = true; }

private:
    ~CVideoPlayMgr() = default;
    // Creating thread: the render graph for the newest format asked for.
    void Rebuild();

    struct Format {
        int codec = VIDEO_CODEC_NONE;
        int width = 0;
        int height = 0;
        std::uint64_t tag = 0;
    };

    IVideoPlayMgrNotify& m_notify;
    wxWindow* m_window;
    CVideoPlayGraph m_graph;
    // Receiving thread, under m_playLock.
    std::mutex m_playLock;
    bool m_released = false;
    CVideoDecoder m_decoder;
    // Read by the card player's thread too.
    std::atomic<std::uint64_t> m_tag{0};
    std::atomic<bool> m_waitKey{true};
    // The format the graph is to be built for, handed to the creating thread.
    std::mutex m_formatLock;
    Format m_wanted;
    std::unique_ptr<CCoalescedPost> m_rebuild;
};

// What CreateVideoPlayMgr does, with the given surfaces.
IVideoPlayMgr* CreatePlayMgr(IVideoPlayMgrNotify& notify, wxWindow* window, IVideoSurfaceFactory& surfaces);

}  // namespace videoctrl
