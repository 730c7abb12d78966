// Co-browsing on an X server (run it under Xvfb): alice (creator of room 1)
// leads and bob follows, each with a co-browsing window behind a thin room
// host over a real server client of the stand-in servers in this process.
// For each of 50 pages of a loopback web server started here, the time from
// alice's page loaded to bob's page loaded, against bob's browser loading
// the same page by itself in the same run: at most 1.5 times at p95. The
// server forbids caching, so that neither load finds the page kept.
// Prints the figures and PASS or FAIL; exits 1 on a failure.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "DlgIE.h"
#include "DlgIESync.h"
#include "RoomHost.h"
#include "base/HeadlessLoop.h"
#include "nettest/ChildProcess.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinHarness.h"
#include "webview/WebView.h"

namespace {

using bench::Clock;
using bench::Ms;
using bench::Percentile;
using roomtest::RoomHost;

constexpr int kPages = 50;

// The standard library's server, with every answer marked not to be kept.
const char* const kServer = R"(
import functools, http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()
    def log_message(self, *args):
        pass
handler = functools.partial(Handler, directory=sys.argv[2])
http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), handler).serve_forever()
)";

// A page of some weight: a title, a style sheet and about 20 KB of text.
std::string Page(int i)
{
    std::string html = "<html><head><title>Page " + std::to_string(i) +
                       "</title><style>p{font:14px sans-serif;margin:4px}</style></head><body>";
    for (int p = 0; p < 100; ++p)
        html += "<p>Paragraph " + std::to_string(p) + " of page " + std::to_string(i) +
                ": the weekly review of the research team, its agenda, minutes and open items.</p>";
    return html + "</body></html>";
}

class CBench {
public:
    CBench(CHeadlessLoop& loop, const CStandinHarness& harness) : m_loop(loop), m_harness(harness) {}

    // The event loop and the clients' loop together, until the condition
    // holds; the time it was first seen to hold.
    bool Pump(const std::function<bool()>& until, Clock::time_point* at = nullptr, int ms = 15000)
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            m_loop.RunPending();
            if (until()) {
                if (at)
                    *at = Clock::now();
                return true;
            }
            if (Clock::now() > end)
                return false;
            wxTheApp->Yield(true);
            wxMilliSleep(0);
        }
    }

    bool Enter(RoomHost& h, const std::string& user)
    {
        return roomtest::EnterRoom(h, m_harness, user,
                                   [this](const std::function<bool()>& until) { return Pump(until); });
    }

private:
    CHeadlessLoop& m_loop;
    const CStandinHarness& m_harness;
};

// The browser of the one tab a window shows.
CDlgIE* ShownBrowser(CDlgIESync& window)
{
    CIESyncPane* pane = window.Model().ActivePane();
    return pane ? static_cast<CDlgIE*>(pane->browser.get()) : nullptr;
}

bool HasLoaded(CDlgIE* browser, int before, const std::wstring& url)
{
    return browser && browser->Web().LoadedCount() > before && browser->Web().Browser() &&
           browser->Web().Browser()->CurrentUrl() == url;
}

int Run()
{
    if (!kvweb::EngineAvailable()) {
        std::fprintf(stderr, "no web engine: %s\n", kvweb::EngineError().c_str());
        return 2;
    }
    nettest::CTempDir dir;
    for (int i = 0; i < kPages; ++i)
        std::ofstream(dir.File("p" + std::to_string(i) + ".html")) << Page(i);
    const std::uint16_t port = nettest::FreeLoopbackPort();
    nettest::CChildProcess server;
    if (!server.Start({"python3", "-c", kServer, std::to_string(port), dir.Path()}, dir.File("server.log")) ||
        !nettest::WaitForListener(port)) {
        std::fprintf(stderr, "the web server did not start\n");
        return 2;
    }
    const auto url = [port](int i, const char* query) {
        return L"http://127.0.0.1:" + std::to_wstring(port) + L"/p" + std::to_wstring(i) + L".html" +
               std::wstring(query, query + std::char_traits<char>::length(query));
    };

    CHeadlessLoop loop;
    SetCurrentThreadLoop(&loop);
    CStandinHarness harness;
    if (!harness.Start()) {
        std::fprintf(stderr, "stand-in: %s\n", harness.LastError().c_str());
        return 2;
    }
    CBench bench(loop, harness);
    RoomHost alice{1001};
    RoomHost bob{1002};
    alice.leading = true;
    if (!bench.Enter(alice, "alice") || !bench.Enter(bob, "bob")) {
        std::fprintf(stderr, "the members could not enter room 1\n");
        return 2;
    }

    auto* frame = new wxFrame(nullptr, wxID_ANY, "co-browsing", wxPoint(0, 0), wxSize(1280, 560));
    auto* left = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(640, 540));
    auto* right = new wxPanel(frame, wxID_ANY, wxPoint(640, 0), wxSize(640, 540));
    frame->Show();
    auto* leader = static_cast<CDlgIESync*>(CreateIESync(alice, left));
    auto* follower = static_cast<CDlgIESync*>(CreateIESync(bob, right));
    if (!leader || !follower) {
        std::fprintf(stderr, "no co-browsing window\n");
        return 2;
    }
    bob.window = follower;
    leader->OnResizedWnd(620, 520, true);
    follower->OnResizedWnd(620, 520, true);

    // The first page opens alice's tab and, through the room, bob's.
    leader->Navigate(url(0, ""));
    if (!bench.Pump([&] { return HasLoaded(ShownBrowser(*follower), 0, url(0, "")); })) {
        std::fprintf(stderr, "the first page did not reach bob\n");
        return 2;
    }
    CDlgIE* const ahead = ShownBrowser(*leader);
    CDlgIE* const behind = ShownBrowser(*follower);

    std::printf("co-browsing: the leader's page loaded to the follower's, %d pages\n", kPages);
    std::vector<double> follow, alone, whole;
    for (int i = 1; i <= kPages; ++i) {
        const int page = i % kPages;
        // Alice follows a link in her tab; her window announces the address
        // and bob's tab takes it.
        const int aheadBefore = ahead->Web().LoadedCount(), behindBefore = behind->Web().LoadedCount();
        const Clock::time_point start = Clock::now();
        ahead->Navigate(url(page, ""));
        Clock::time_point aliceLoaded, bobLoaded;
        if (!bench.Pump([&] { return HasLoaded(ahead, aheadBefore, url(page, "")); }, &aliceLoaded) ||
            !bench.Pump([&] { return HasLoaded(behind, behindBefore, url(page, "")); }, &bobLoaded)) {
            std::fprintf(stderr, "page %d did not load at both\n", page);
            return 2;
        }
        follow.push_back(Ms(bobLoaded - aliceLoaded));
        whole.push_back(Ms(bobLoaded - start));

        // Bob's browser loads the same page by itself (another address, so
        // that his tab's last address changes and the next command moves it).
        const int before = behind->Web().LoadedCount();
        const Clock::time_point own = Clock::now();
        behind->Navigate(url(page, "?alone"));
        Clock::time_point ownLoaded;
        if (!bench.Pump([&] { return HasLoaded(behind, before, url(page, "?alone")); }, &ownLoaded)) {
            std::fprintf(stderr, "page %d did not load at bob alone\n", page);
            return 2;
        }
        alone.push_back(Ms(ownLoaded - own));
    }
    const double f95 = Percentile(follow, 0.95), a95 = Percentile(alone, 0.95);
    std::printf("  alice's page loaded to bob's: p50 %.1f ms, p95 %.1f ms\n", Percentile(follow, 0.5), f95);
    std::printf("  bob loading the page alone:   p50 %.1f ms, p95 %.1f ms\n", Percentile(alone, 0.5), a95);
    std::printf("  alice's click to bob's page loaded: p50 %.1f ms, p95 %.1f ms\n", Percentile(whole, 0.5),
                Percentile(whole, 0.95));
    std::printf("  ratio at p95: %.2f\n", a95 > 0 ? f95 / a95 : 0.0);
    bench::Check(f95 <= 1.5 * a95, "at most 1.5 times the follower's own load at p95");

    bob.window = nullptr;
    leader->Release();
    follower->Release();
    frame->Destroy();
    wxTheApp->Yield(true);
    for (RoomHost* h : {&alice, &bob})
        h->client->Release();
    loop.RunPending();
    SetCurrentThreadLoop(nullptr);
    harness.Stop();
    return bench::Failures() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const int status = Run();
    wxEntryCleanup();
    return status;
}
