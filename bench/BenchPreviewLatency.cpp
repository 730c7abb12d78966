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
#include <vector>

#include "interfaces/IVideoCap.h"
#include "ui/Screenshot.h"
#include "ui/WxThreadLoop.h"
#include "videoctrl/SyntheticCamera.h"

namespace {

using Clock = std::chrono::steady_clock;

class Notify final : public IVideoCapNotify {
public:
    void OnVideoCapData(const std::uint8_t*, std::uint32_t) override {}
    void OnVideoCapState(bool) override {}
    bool IsVideoCapEnable() override { return true; }
};

int NumberOnScreen(const wxImage& shot)
{
    const int w = shot.GetWidth(), h = shot.GetHeight();
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(w) * h * 3 / 2, 128);
    const unsigned char* rgb = shot.GetData();
    for (int i = 0; i < w * h; ++i)
        picture[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(16 + (rgb[i * 3] + rgb[i * 3 + 1] + rgb[i * 3 + 2]) / 3 * 219 / 255);
    return videoctrl::ReadTestPatternNumber(picture.data(), w, h);
}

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
        IVideoCap* cap = CreateVideoCaptureMgr(panel, VideoCaptureDeviceCount() - 1, VIDEO_CODEC_H264,
                                               VIDEO_SIZE_352X288, FRAME_RATE_15, VIDEO_QUALITY_3, false, false, notify);
        if (!cap)
            return 2;
        std::vector<double> latencies;
        int last = -1;
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            while (loop.Pending())
                loop.Dispatch();
            wxTheApp->ProcessPendingEvents();
            const wxPoint at = panel->GetScreenPosition();
            const wxImage shot = GrabScreen(CRect(CPoint(at.x, at.y), CSize(352, 288)));
            const auto seen = Clock::now();
            if (!shot.IsOk())
                continue;
            const int n = NumberOnScreen(shot);
            if (n > last) {
                std::lock_guard<std::mutex> l(lock);
                const auto it = handed.find(n);
                if (it != handed.end() && last >= 0)
                    latencies.push_back(std::chrono::duration<double, std::milli>(seen - it->second).count());
                last = n;
            }
        }
        cap->Release();
        videoctrl::SetSyntheticCameraObserver({});
        std::sort(latencies.begin(), latencies.end());
        if (latencies.empty()) {
            const wxPoint at = panel->GetScreenPosition();
            GrabScreen(CRect(CPoint(at.x, at.y), CSize(352, 288))).SaveFile("preview-latency.png", wxBITMAP_TYPE_PNG);
            std::fprintf(stderr, "no frame number read from the screen (last %d; see preview-latency.png)\n", last);
            status = 2;
        } else {
            const double p50 = latencies[latencies.size() / 2];
            const double p95 = latencies[std::min(latencies.size() - 1, latencies.size() * 95 / 100)];
            std::printf("preview latency over %zu pictures: p50 %.1f ms, p95 %.1f ms (goal p50 <= 50 ms)%s\n",
                        latencies.size(), p50, p95, p50 > 50 ? "  SHORT" : "");
            status = p50 > 50 ? 1 : 0;
        }
        frame->Destroy();
        while (loop.Pending())
            loop.Dispatch();
    }
    wxEntryCleanup();
    return status;
}
