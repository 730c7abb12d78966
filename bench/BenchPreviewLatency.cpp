// Preview latency of the camera road on an X server (run it under Xvfb):
// the synthetic camera at 30 frames per second through a capture manager
// whose preview fills a window; from the moment a sample is handed on to
// the moment its frame number is read back from the screen (grabbed every
// few milliseconds). Prints p50 and p95; exit status 1 when p50 is above
// 50 ms.
//
// bench_preview_latency [seconds]   (5 by default)
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "ScreenLatency.h"
#include "interfaces/IVideoCap.h"
#include "ui/Screenshot.h"
#include "ui/WxThreadLoop.h"
#include "videoctrl/SyntheticCamera.h"

namespace {

using benchscreen::Clock;

class Notify final : public IVideoCapNotify {
public:
    void OnVideoCapData(const std::uint8_t*, std::uint32_t) override {}
    void OnVideoCapState(bool) override {}
    bool IsVideoCapEnable() override { return true; }
};

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    wxInitAllImageHandlers();
    int status = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        CWxThreadLoop threadLoop;
        auto* frame = new wxFrame(nullptr, wxID_ANY, "preview latency", wxPoint(40, 40));
        auto* panel = new wxPanel(frame);
        frame->SetClientSize(352, 288);
        frame->Show();

        std::mutex lock;
        std::map<int, Clock::time_point> handed;
        videoctrl::SyntheticCameraSettings settings;
        settings.fps = 30;
        videoctrl::SetSyntheticCameraSettings(settings);
        videoctrl::SetSyntheticCameraObserver([&](std::uint32_t n) {
            std::lock_guard<std::mutex> l(lock);
            handed[static_cast<int>(n)] = Clock::now();
        });
        Notify notify;
        IVideoCap* cap =
            CreateVideoCaptureMgr(panel, VideoCaptureDeviceCount() - 1, VIDEO_CODEC_H264, VIDEO_SIZE_352X288,
                                  FRAME_RATE_15, VIDEO_QUALITY_3, false, false, notify);
        if (!cap)
            return 2;
        int last = -1;
        const std::vector<double> latencies = benchscreen::ScreenLatencies(
            loop, panel, 352, 288, seconds,
            [&](int n) -> std::optional<benchscreen::Clock::time_point> {
                std::lock_guard<std::mutex> l(lock);
                const auto it = handed.find(n);
                if (it == handed.end())
                    return std::nullopt;
                return it->second;
            },
            last);
        cap->Release();
        videoctrl::SetSyntheticCameraObserver({});
        if (latencies.empty()) {
            const wxPoint at = panel->GetScreenPosition();
            GrabScreen(CRect(CPoint(at.x, at.y), CSize(352, 288))).SaveFile("preview-latency.png", wxBITMAP_TYPE_PNG);
            std::fprintf(stderr, "no frame number read from the screen (last %d; see preview-latency.png)\n", last);
            status = 2;
        } else {
            status = benchscreen::ReportLatencies("preview latency", latencies, 50);
        }
        frame->Destroy();
        while (loop.Pending())
            loop.Dispatch();
    }
    wxEntryCleanup();
    return status;
}
