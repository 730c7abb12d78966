// The session window's opening on an X server (run it under Xvfb): the time
// from making the window to its being laid out and painted, p50 and p95 over
// 50 windows after a warm-up, against an empty skinned window of the same
// size opened in the same run (at most 3 times its p95, and under 200 ms at
// p95); and the resident memory with 10 windows open (no web pane) and
// after 100 open-and-release cycles (at most 5 MB above the level after the
// first cycle). Prints the figures and PASS or FAIL per limit; exits 1 on a
// failure.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>

#include "BenchFigures.h"
#include "DlgMsgBench.h"
#include "DlgMsg.h"
#include "NullDlgMsgNotify.h"
#include "ui/WxThreadLoop.h"

namespace {

using bench::Check;
using bench::Clock;
using bench::Ms;
using bench::Percentile;

double ResidentMB()
{
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

bool Pump(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > until)
            return false;
        wxTheApp->Yield(true);
    }
    return true;
}

// Opens the window make gives, shown, and waits until its client area has
// painted; the milliseconds that took.
double OpenUntilPainted(const std::function<CSkinDialog*()>& make, CSkinDialog*& made)
{
    bool painted = false;
    const auto start = Clock::now();
    made = make();
    made->GetClientPanel()->Bind(wxEVT_PAINT, [&painted](wxPaintEvent& ev) {
        painted = true;
        ev.Skip();
    });
    if (!Pump([&] { return painted && made->IsShownOnScreen(); }))
        std::fprintf(stderr, "a window did not paint\n");
    return Ms(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    {
        CWxThreadLoop loop;
        bench::LoadDefaultSkin();
        NullDlgMsgNotify host;
        const bench::SessionUsers users;
        const tagUserInfo& peer = users.peer;
        const tagUserInfo& self = users.self;
        // An empty folder: no settings file, so no web pane.
        const std::wstring folder = L"/nonexistent/";

        CSkinDialog* made = nullptr;
        const auto session = [&] {
            auto* w = new CDlgMsg(host, peer, self, folder, loop);
            w->Create();
            w->ShowSession(false);
            return static_cast<CSkinDialog*>(w);
        };
        const auto empty = [&] {
            auto* w = new CSkinDialog(29000, nullptr, CDlgMsg::kClientSize, L"empty");
            w->SkinMe(L"CChatDialog");
            w->Create();
            w->Show();
            return w;
        };
        const auto close = [&](CSkinDialog* w) {
            if (auto* d = dynamic_cast<CDlgMsg*>(w))
                d->Release();
            else
                w->Destroy();
            Pump([] { return wxTopLevelWindows.IsEmpty(); });
        };

        std::vector<double> sessionMs, emptyMs;
        for (int i = 0; i < 55; ++i) {
            const double s = OpenUntilPainted(session, made);
            close(made);
            const double e = OpenUntilPainted(empty, made);
            close(made);
            if (i >= 5) {
                sessionMs.push_back(s);
                emptyMs.push_back(e);
            }
        }
        const double sp50 = Percentile(sessionMs, 0.5), sp95 = Percentile(sessionMs, 0.95);
        const double ep50 = Percentile(emptyMs, 0.5), ep95 = Percentile(emptyMs, 0.95);
        std::printf(
            "open to painted, 50 windows: session p50 %.1f ms p95 %.1f ms; empty skinned p50 %.1f ms p95 "
            "%.1f ms\n",
            sp50, sp95, ep50, ep95);
        Check(sp95 <= 3 * ep95, "session window p95 at most 3 times the empty window's");
        Check(sp95 < 200, "session window p95 under 200 ms");

        std::vector<CDlgMsg*> open;
        for (int i = 0; i < 10; ++i) {
            OpenUntilPainted(session, made);
            open.push_back(static_cast<CDlgMsg*>(made));
        }
        const double tenOpen = ResidentMB();
        for (CDlgMsg* w : open)
            w->Release();
        Pump([] { return wxTopLevelWindows.IsEmpty(); });
        OpenUntilPainted(session, made);
        close(made);
        const double afterFirst = ResidentMB();
        for (int i = 0; i < 100; ++i) {
            OpenUntilPainted(session, made);
            close(made);
        }
        const double afterHundred = ResidentMB();
        std::printf(
            "resident: %.1f MB with 10 windows open; %.1f MB after the first cycle, %.1f MB after 100 "
            "(%+.1f MB)\n",
            tenOpen, afterFirst, afterHundred, afterHundred - afterFirst);
        Check(afterHundred - afterFirst <= 5.0, "100 open-and-release cycles at most 5 MB above the first");
        UnInitSkin();
    }
    wxEntryCleanup();
    return bench::Failures() ? 1 : 0;
}
