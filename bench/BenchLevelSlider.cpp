// Drawing time of the level-meter slider's SetLevel on an X server (run it
// under Xvfb), at channels of 90 and 300 pixels, as a share of the audio
// wizard's 200 ms feed period. Prints the mean and p95 of each; exit status
// 1 when a p95 is above 1 % of the period (2 ms).
//
// bench_level_slider [rounds]   (2000 by default)
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "avwizard/LevelSliderCtrl.h"

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    constexpr double kPeriodMs = 200.0;
    int status = 0;
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "level slider", wxPoint(40, 40), wxSize(400, 120));
        auto* panel = new wxPanel(frame);
        frame->Show();
        for (int channel : {90, 300}) {
            // The painted channel is 16 pixels narrower than the control.
            auto* slider = new CLevelSliderCtrl(panel, wxID_ANY, wxPoint(10, 10), wxSize(channel + 16, 24));
            slider->SetRange(0, 100);
            slider->SetPos(50);
            for (int i = 0; i < 50; ++i)
                wxTheApp->Yield(true);
            std::vector<double> ms;
            ms.reserve(static_cast<std::size_t>(rounds));
            for (int i = 0; i < rounds; ++i) {
                const auto start = std::chrono::steady_clock::now();
                slider->SetLevel(i % 10);
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            std::sort(ms.begin(), ms.end());
            double sum = 0;
            for (double v : ms)
                sum += v;
            const double mean = sum / static_cast<double>(ms.size());
            const double p95 = ms[ms.size() * 95 / 100];
            std::printf("channel %3d px: mean %.3f ms (%.3f %% of %g ms), p95 %.3f ms (%.3f %%)\n", channel, mean,
                        mean / kPeriodMs * 100, kPeriodMs, p95, p95 / kPeriodMs * 100);
            if (p95 > kPeriodMs / 100)
                status = 1;
            slider->Destroy();
        }
        frame->Destroy();
        wxTheApp->Yield(true);
    }
    wxEntryCleanup();
    return status;
}
