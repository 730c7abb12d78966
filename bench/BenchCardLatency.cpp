// Card picture to screen on an X server (run it under Xvfb): a capture-card
// channel at CIF and 25 frames per second through a capture manager, its
// frames through a play manager whose window is grabbed every few
// milliseconds; from the moment the channel takes picture n to the moment n
// is read back from the play window. Prints p50 and p95; exit status 1 when
// p50 is above 100 ms (the card stream's framing holds each picture until
// the next one begins: 40 ms at this rate, on top of the 50 ms the camera
// preview is held to).
//
// bench_card_latency [seconds]   (5 by default)
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "ScreenLatency.h"
#include "capturecard/CardConfig.h"
#include "capturecard/CardSource.h"
#include "interfaces/IVideoCap.h"
#include "interfaces/IVideoPlayMgr.h"
#include "ui/Screenshot.h"
#include "ui/WxThreadLoop.h"
#include "videoctrl/SyntheticCamera.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using benchscreen::Clock;

std::mutex g_lock;
std::map<int, Clock::time_point> g_taken;

// The pattern at CIF, each picture's moment noted as the channel takes it.
class TimedPattern final : public ICardPictureSource {
public:
    bool Take(std::vector<std::uint8_t>& i420, int& width, int& height) override
    {
        width = 352;
        height = 288;
        i420.resize(352 * 288 * 3 / 2);
        videoctrl::DrawTestPattern(m_next, 352, 288, i420.data());
        std::lock_guard<std::mutex> l(g_lock);
        g_taken[static_cast<int>(m_next++)] = Clock::now();
        return true;
    }

private:
    std::uint32_t m_next = 0;
};

class Forward final : public IVideoCapNotify {
public:
    explicit Forward(IVideoPlayMgr* player) : m_player(player) {}
    void OnVideoCapData(const std::uint8_t* data, std::uint32_t length) override
    {
        m_player->PlayVideoFrame(data, length);
    }
    void OnVideoCapState(bool) override {}
    bool IsVideoCapEnable() override { return true; }

private:
    IVideoPlayMgr* m_player;
};

class PlayNotify final : public IVideoPlayMgrNotify {
public:
    void OnVideoPlayState(bool) override {}
};

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    av_log_set_level(AV_LOG_QUIET);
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
        auto* frame = new wxFrame(nullptr, wxID_ANY, "card latency", wxPoint(40, 40));
        auto* panel = new wxPanel(frame);
        frame->SetClientSize(2 * 352 + 10, 288);
        auto* preview = new wxPanel(panel, wxID_ANY, wxPoint(0, 0), wxSize(352, 288));
        auto* play = new wxPanel(panel, wxID_ANY, wxPoint(362, 0), wxSize(352, 288));
        frame->Show();

        SetCardConfigForTest(CardConfig{std::vector<CardChannelConfig>(1)});
        VideoCaptureDeviceInit(true);
        SetCardSourceFactory([](int, const std::string&, bool) { return std::make_unique<TimedPattern>(); });
        PlayNotify played;
        IVideoPlayMgr* player = CreateVideoPlayMgr(played, play);
        Forward forward(player);
        IVideoCap* cap = CreateVideoCaptureMgr(preview, 0, VIDEO_CODEC_H264, VIDEO_SIZE_352X288, FRAME_RATE_25,
                                               VIDEO_QUALITY_3, false, false, forward);
        if (!player || !cap)
            return 2;
        int last = -1;
        const std::vector<double> latencies = benchscreen::ScreenLatencies(
            loop, play, 352, 288, seconds,
            [](int n) -> std::optional<benchscreen::Clock::time_point> {
                std::lock_guard<std::mutex> l(g_lock);
                const auto it = g_taken.find(n);
                if (it == g_taken.end())
                    return std::nullopt;
                return it->second;
            },
            last);
        cap->Release();
        player->Release();
        VideoCaptureDeviceUninit();
        SetCardConfigForTest(std::nullopt);
        if (latencies.empty()) {
            std::fprintf(stderr, "no frame number read from the play window (last %d)\n", last);
            status = 2;
        } else {
            status = benchscreen::ReportLatencies("card picture to screen", latencies, 100);
        }
        frame->Destroy();
        while (loop.Pending())
            loop.Dispatch();
    }
    wxEntryCleanup();
    return status;
}
