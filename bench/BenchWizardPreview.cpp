// The video wizard's preview page on an X server (run it under Xvfb) with
// the synthetic camera: the lower window shows the camera's stream encoded
// and decoded, the upper the camera itself. Both windows are grabbed on
// every pass of the wizard's event loop and their frame numbers read; a
// number's delay is the time the lower window first shows it less the time
// the upper did. Prints p50 and p95; exit status 1 when p50 is above
// 100 ms, 2 when no number could be read.
//
// bench_wizard_preview [seconds]   (10 by default)
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/wizard.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "BenchWizard.h"
#include "ScreenLatency.h"
#include "SetupVideoCaptureDlg.h"
#include "SetupVideoPlayPage.h"
#include "SetupVideoPlayerDlg.h"
#include "interfaces/AVWizard.h"
#include "interfaces/IVideoCap.h"
#include "interfaces/IVideoPlayMgr.h"
#include "ui/WxThreadLoop.h"

namespace {

using benchscreen::Clock;

using benchwizard::Press;
using benchwizard::RunUntil;

// Next until the page holding id is up.
bool NextTo(wxWizard* wizard, int id)
{
    Press(wizard, wxID_FORWARD);
    return RunUntil([&] { return wizard->GetCurrentPage() && wizard->GetCurrentPage()->FindWindow(id); }, 10000);
}

int Measure(int seconds)
{
    wxWizard* wizard = nullptr;
    if (!RunUntil([&] { return (wizard = benchwizard::FindWizard(kVideoWizardTitle)) != nullptr; }, 10000)) {
        std::fprintf(stderr, "the wizard did not show\n");
        return 2;
    }
    if (!NextTo(wizard, 9016) || !NextTo(wizard, CSetupVideoPlayPage::IDC_CAPTURE_FRAME)) {
        std::fprintf(stderr, "the preview page did not show\n");
        Press(wizard, wxID_CANCEL);
        return 2;
    }
    auto* page = static_cast<CSetupVideoPlayPage*>(static_cast<wxWizardPageSimple*>(wizard->GetCurrentPage()));
    int status = 2;
    if (page->CaptureWindow() && page->PlayerWindow() && page->PlayerWindow()->Player() &&
        RunUntil([&] { return page->PlayerWindow()->Player()->GetVideoWidth() > 0; }, 30000)) {
        // A second for the encoder and both windows to settle.
        RunUntil([] { return false; }, 1000);
        auto* loop = static_cast<wxGUIEventLoop*>(wxEventLoopBase::GetActive());
        int lastUpper = -1, lastLower = -1;
        const std::vector<double> delays = benchscreen::TrailingLatencies(
            *loop, page->CaptureWindow(), page->PlayerWindow(), seconds, lastUpper, lastLower);
        if (delays.empty())
            std::fprintf(stderr, "no frame number read from both windows (last %d above, %d below)\n", lastUpper,
                         lastLower);
        else
            status = benchscreen::ReportLatencies("lower preview behind the upper", delays, 100);
    } else {
        std::fprintf(stderr, "the lower window decodes nothing\n");
    }
    Press(wizard, wxID_CANCEL);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    wxInitAllImageHandlers();
    VideoCaptureDeviceInit(false);
    int status = 2;
    {
        // The user-interface thread's loop, which the player needs.
        CWxThreadLoop threadLoop;
        int device = VideoCaptureDeviceCount() - 1, codec = VIDEO_CODEC_H264, rate = 2, size = 4, quality = 3;
        bool deinterlace = false, denoise = false;
        wxTheApp->CallAfter([&] { status = Measure(seconds); });
        DoVideoSettingWizard(device, codec, rate, size, quality, deinterlace, denoise, nullptr);
    }
    wxEntryCleanup();
    return status;
}
