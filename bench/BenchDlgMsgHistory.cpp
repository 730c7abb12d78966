// The session window's conversation history with a long conversation, on
// an X server (run it under Xvfb): 10,000 entries of 40 to 80 characters,
// an emoticon in every tenth and a picture in every hundredth, appended to
// the history of a session window. Compares one more append (the call and
// the repaint it causes) at 10,000 entries with one at an empty view, p99 of
// 100 each (at most twice the empty view's and under 30 ms); the fill under
// 10 s with the resident memory growing by under 64 MB; a scroll from the
// top to the bottom repainted within 100 ms. Prints the figures and PASS or
// FAIL per limit; exits 1 on a failure. An argument gives another number of
// entries (the limits stay those of 10,000), for a quicker look.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

#include "BenchFigures.h"
#include "DlgMsgBench.h"
#include "DlgMsg.h"
#include "MsgRichEditView.h"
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

void Pump(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i)
        wxTheApp->Yield(true);
}

// Entry i: 40 to 80 characters, an emoticon code in every tenth and a
// picture in every hundredth.
std::wstring EntryText(int i)
{
    static const std::wstring words = L"这是一段会话记录的文字 the quick brown fox jumps over the lazy dog 0123456789 ";
    const std::size_t length = 40 + static_cast<std::size_t>(i * 7919 % 41);
    std::wstring text;
    while (text.size() < length)
        text += words.substr(static_cast<std::size_t>(i) % 10, length - text.size());
    if (i % 10 == 0)
        text.replace(text.size() / 2, 3, L"/:)");
    if (i % 100 == 0)
        text.replace(text.size() / 3, 6, L"/:<bo>");
    return text;
}

void AppendEntry(CMsgRichEditView& view, int i, const wxImage& picture)
{
    const std::wstring text = EntryText(i);
    if (i % 100 == 0) {
        CPictureList pictures;
        pictures.push_back(std::make_unique<CBitmap>(picture));
        view.AppendPeerRichMessage(L"鲍勃", text, pictures, L"Tahoma", 9, 0, 0);
    } else {
        view.AppendPeerMessage(L"鲍勃", text, L"Tahoma", 9, 0, 0);
    }
}

// One append and the repaint it causes, in milliseconds.
double TimedAppend(CMsgRichEditView& view, int i, const wxImage& picture)
{
    const auto start = Clock::now();
    AppendEntry(view, i, picture);
    view.Update();
    return Ms(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int entries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    {
        CWxThreadLoop loop;
        const std::wstring bin = bench::LoadDefaultSkin();
        NullDlgMsgNotify host;
        const bench::SessionUsers users;
        const tagUserInfo& peer = users.peer;
        const tagUserInfo& self = users.self;
        auto* window = new CDlgMsg(host, peer, self, bin, loop);
        window->Create();
        window->ShowSession(false);
        Pump(20);
        CMsgRichEditView& view = *window->GetHistory();
        wxImage picture(64, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                picture.SetRGB(x, y, static_cast<unsigned char>(x * 4), static_cast<unsigned char>(y * 5), 90);

        // One append at an empty view, 100 times.
        std::vector<double> empty;
        for (int i = 0; i < 110; ++i) {
            view.ClearAll();
            Pump();
            const double ms = TimedAppend(view, i + 1, picture);
            if (i >= 10)
                empty.push_back(ms);
        }
        view.ClearAll();
        Pump();
        std::printf("empty view: p99 %.2f ms\n", Percentile(empty, 0.99));

        const double before = ResidentMB();
        const auto fillStart = Clock::now();
        for (int i = 0; i < entries; ++i) {
            AppendEntry(view, i, picture);
            if (i % 500 == 0)
                Pump(1);
            if (i % 1000 == 999)
                std::printf("  %d entries after %.0f ms\n", i + 1, Ms(Clock::now() - fillStart));
        }
        view.Update();
        const double fillMs = Ms(Clock::now() - fillStart);
        Pump();
        const double grown = ResidentMB() - before;

        std::vector<double> full;
        for (int i = 0; i < 100; ++i) {
            full.push_back(TimedAppend(view, entries + 1 + i, picture));
            Pump(1);
        }
        const double e99 = Percentile(empty, 0.99), f99 = Percentile(full, 0.99);
        std::printf(
            "one append and its repaint, p50/p99 of 100: empty view %.2f/%.2f ms, at %d entries %.2f/%.2f ms "
            "(ratio %.2f)\n",
            Percentile(empty, 0.5), e99, entries, Percentile(full, 0.5), f99, e99 > 0 ? f99 / e99 : 0);
        std::printf("fill of %d entries: %.0f ms, resident memory %+.1f MB\n", entries, fillMs, grown);

        view.ShowPosition(0);
        view.Update();
        Pump();
        const auto scrollStart = Clock::now();
        view.ShowPosition(view.GetLastPosition());
        view.Update();
        const double scrollMs = Ms(Clock::now() - scrollStart);
        std::printf("scroll from the top to the bottom, repainted: %.1f ms\n", scrollMs);

        Check(f99 <= 2 * e99, "an append at 10,000 entries at most twice one at an empty view (p99)");
        Check(f99 < 30, "an append at 10,000 entries under 30 ms (p99)");
        Check(fillMs < 10000, "the fill of 10,000 entries under 10 s");
        Check(grown < 64, "resident memory grows by under 64 MB with 10,000 entries");
        Check(scrollMs <= 100, "a scroll from the top to the bottom repainted within 100 ms");
        window->Release();
        Pump(20);
        UnInitSkin();
    }
    wxEntryCleanup();
    return bench::Failures() ? 1 : 0;
}
