// The chat list's append on an X server (run it under Xvfb): p99 of the next
// received line on a list already holding 10,000 entries, against the same
// appends on a list that starts empty, in the same run (at most 2 times).
// Prints the figures and PASS or FAIL; exits 1 on a failure.
//
// bench_chat_list [entries]   (10000 by default)
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "RichEditList.h"

namespace {

using bench::Clock;
using bench::Ms;
using bench::Percentile;

constexpr int kTimed = 200;
const CChatFormat kFormat{L"宋体", 10, 0x00C00000, 0};

std::wstring Text(int i)
{
    return L"第" + std::to_wstring(i) + L"行：今天下午三点开会 /:) 请准时参加";
}

// The appends of kTimed lines, each drawn before the next.
std::vector<double> TimeAppends(CRichEditList& list)
{
    std::vector<double> ms;
    for (int i = 0; i < kTimed; ++i) {
        const Clock::time_point start = Clock::now();
        list.AppendReceived(L"alice", 1767323045u + static_cast<std::uint32_t>(i), Text(i), kFormat);
        list.Update();
        ms.push_back(Ms(Clock::now() - start));
        wxTheApp->Yield(true);
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    const int entries = argc > 1 ? std::atoi(argv[1]) : 10000;
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "chat list", wxPoint(40, 40), wxSize(600, 420));
        auto* panel = new wxPanel(frame);
        frame->Show();
        CImageList emoticons(20);
        LoadEmotionImages(emoticons);
        auto* empty = new CRichEditList(panel, 1001, CRect(0, 0, 580, 190));
        auto* full = new CRichEditList(panel, 1002, CRect(0, 200, 580, 390));
        empty->SetImage(emoticons);
        full->SetImage(emoticons);
        for (int i = 0; i < 50; ++i)
            wxTheApp->Yield(true);

        std::printf("chat list: the next append, p99 over %d lines\n", kTimed);
        const Clock::time_point fillStart = Clock::now();
        full->Freeze();
        for (int i = 0; i < entries; ++i)
            full->AppendReceived(L"bob", 1767323045u, Text(i), kFormat);
        full->Thaw();
        wxTheApp->Yield(true);
        std::printf("  %d entries made in %.0f ms\n", entries, Ms(Clock::now() - fillStart));

        const std::vector<double> onEmpty = TimeAppends(*empty);
        const std::vector<double> onFull = TimeAppends(*full);
        const double e99 = Percentile(onEmpty, 0.99), f99 = Percentile(onFull, 0.99);
        std::printf("  empty list: p50 %.3f ms, p99 %.3f ms\n", Percentile(onEmpty, 0.5), e99);
        std::printf("  %d entries: p50 %.3f ms, p99 %.3f ms (%.2f times)\n", entries, Percentile(onFull, 0.5), f99,
                    e99 > 0 ? f99 / e99 : 0.0);
        bench::Check(f99 <= 2.0 * e99, "at most 2 times the empty list's p99");
        frame->Destroy();
        wxTheApp->Yield(true);
    }
    wxEntryCleanup();
    return bench::Failures() == 0 ? 0 : 1;
}
