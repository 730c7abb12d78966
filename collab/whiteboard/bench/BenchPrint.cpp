// Documents through the virtual printer against the tools they stand on, in
// the same run, with the private scheduler of the virtual printer:
// (1) a 50-page PDF from Dispcheck's start (after the board's two-second
//     wait) to its last page on the board, against pdftocairo rendering the
//     same PDF to uncompressed pictures (TIFF) at the same resolution: at
//     most 2.5 times;
// (2) a 20-page .docx the same way, against LibreOffice's own conversion to
//     PDF followed by pdftocairo: at most 1.5 times.
// (3) the same 50-page PDF printed on one member's board while a second
//     member's board is joined to it through the stand-in relay: the time
//     from the first member's last page on its board until the second
//     holds all 50 pages with their files in its own folder, at most 10 s
//     (the time from Dispcheck's start is noted beside it).
// Each side runs three times; the medians are compared.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "BenchFigures.h"
#include "FakeCanvas.h"
#include "PrivatePrinter.h"
#include "ShapeObj.h"
#include "TestDocuments.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "base/ThreadLoop.h"
#include "interfaces/ILocalMcuMgr.h"
#include "media/IWBSessionClient.h"
#include "media/WBChannel.h"
#include "nettest/LoopbackPort.h"
#include "nettest/ChildProcess.h"
#include "printblock/PrintQueue.h"
#include "printblock/SharedMemory.h"
#include "standin/StandinRelay.h"
#include "whiteboard/VirtualPrinter.h"
#include "whiteboard/WBImpl.h"

namespace fs = std::filesystem;
using namespace kvprint;

namespace {

constexpr int kRuns = 3;

class CNoView : public IPrintStateView {
public:
    void Show() override {}
    void Hide() override {}
    void SetText(const std::wstring&) override {}
    void SetProgress(int, int) override {}
};

// The real starter, noting when Dispcheck starts.
class CTimedStarter : public CProgramStarter {
public:
    bool Start(const std::wstring& program, const std::vector<std::wstring>& args) override
    {
        started = bench::Clock::now();
        return CProgramStarter::Start(program, args);
    }
    bench::Clock::time_point started;
};

double Median(std::vector<double> v)
{
    return bench::Percentile(std::move(v), 0.5);
}

// Milliseconds from Dispcheck's start to the last of pages on a fresh
// board; negative when the pages do not arrive.
double BoardTime(const std::string& doc, int pages)
{
    CHeadlessLoop loop;
    CScopedThreadLoop scope(&loop);
    CFakeCanvas canvas;
    CWBImpl board(canvas, WBEngineOptions{5000, L"C:\\kVTemp\\"});
    board.Create(1920, 2784);
    CSharedMemory block;
    block.Open(CSharedMemory::Reset::OncePerProcess);
    block.Write(kState, 0);
    CCupsPrintQueue queue;
    CTimedStarter starter;
    CNoView view;
    CVirtualPrinter printer(loop, block, queue, starter, view, {FSPath2WCS(KV_BIN_DIR "/"), 120000, L""});
    board.SetVirtualPrinter(&printer);
    const std::wstring name = FSPath2WCS(fs::path(doc).filename().string());
    board.OpenDocument(FSPath2WCS(doc), GetFileExtension(name), name);
    const bool ok = loop.RunUntil([&] { return board.PageCount() >= 1 + pages || !canvas.messages.empty(); }, 300000);
    const double ms = bench::Ms(bench::Clock::now() - starter.started);
    board.SetVirtualPrinter(nullptr);
    if (!ok || board.PageCount() != 1 + pages) {
        std::fprintf(stderr, "bench_print: %s gave %d pages\n", doc.c_str(), board.PageCount() - 1);
        return -1;
    }
    return ms;
}

// The host's side of a shown board: blocks the store addresses to the owner
// go to the engine; the engine's blocks enter the store as the owner's.
class CHostChannel : public CWBChannel {
public:
    CHostChannel(std::uint32_t id, CWBImpl& engine) : CWBChannel(id), m_engine(engine) {}
    void SendWBCommand(std::uint32_t sessionId, const char* data, int len) override
    {
        if (sessionId == kvmedia::kWBOwnerSession)
            m_engine.OnWBData(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(len));
        else
            CWBChannel::SendWBCommand(sessionId, data, len);
    }

private:
    CWBImpl& m_engine;
};

struct CNotify : IWBSessionClientNotify {
    std::atomic<int> connected{0};
    void OnWBSessionConnected(std::uint32_t) override { ++connected; }
};

// Whether every printed page of the board holds its picture with the file
// in the board's own folder.
bool HoldsPages(const CWBImpl& board, int pages)
{
    if (board.PageCount() != 1 + pages)
        return false;
    for (int k = 1; k <= pages; ++k) {
        CShapePage* p = board.PageAt(k);
        if (p == nullptr || p->Count() != 1)
            return false;
        auto* d = dynamic_cast<CDocImageObj*>(p->Shapes().begin()->second.get());
        std::error_code ec;
        if (d == nullptr || d->localPath.rfind(board.ReceivedFolder(), 0) != 0 ||
            fs::file_size(WCS2FSPath(d->localPath), ec) == 0 || ec)
            return false;
    }
    return true;
}

struct CRelayFigures {
    double fromLastPage = -1;  // from the first board's last page
    double fromStart = -1;     // from Dispcheck's start
};

// The document printed on board A while board B is joined to it through
// the stand-in relay; negative figures when B does not get every page.
CRelayFigures RelayTime(const std::string& doc, int pages, const std::string& folder)
{
    CRelayFigures out;
    CHeadlessLoop loop;
    CScopedThreadLoop scope(&loop);
    ILocalMcuMgr* manager = CreateLocalMcuMgr(0);
    CStandinRelay relay;
    std::string error;
    if (manager == nullptr || !relay.Start(CRelaySettings(), error)) {
        std::fprintf(stderr, "bench_print: the relay did not start: %s\n", error.c_str());
        return out;
    }
    const std::uint16_t relayPort = relay.OpenEndpoint(1, 1001);
    fs::remove_all(folder);
    CFakeCanvas ca, cb;
    CWBImpl a(ca, WBEngineOptions{5000, L"C:\\kVTemp\\"});
    CWBImpl b(cb, WBEngineOptions{5000, FSPath2WCS(folder + "/kVTemp/")});
    a.Create(1920, 2784);
    b.Create(1920, 2784);
    ca.sent.clear();
    cb.sent.clear();
    CHostChannel ha(61, a), hb(61, b);
    CNotify na, nb;
    auto join = [&](CHostChannel& channel, CNotify& notify) {
        channel.Connect();
        channel.AddSession(kvmedia::kWBOwnerSession);
        return CreateWBSessionClientUDP(notify, channel.GetWBChannelID(), nettest::kLoopback, 0, 0, relayPort, 0, 0, 0,
                                        0, false);
    };
    IWBSessionClient* ua = join(ha, na);
    IWBSessionClient* ub = join(hb, nb);
    // Hands each engine's blocks to its channel.
    auto pump = [&] {
        for (auto& blk : std::exchange(ca.sent, {}))
            ha.OnWBData(kvmedia::kWBOwnerSession, reinterpret_cast<const char*>(blk.data()),
                        static_cast<int>(blk.size()));
        for (auto& blk : std::exchange(cb.sent, {}))
            hb.OnWBData(kvmedia::kWBOwnerSession, reinterpret_cast<const char*>(blk.data()),
                        static_cast<int>(blk.size()));
    };
    const bool joined = ua && ub &&
                        loop.RunUntil(
                            [&] {
                                ua->IsDisconnected();
                                ub->IsDisconnected();
                                return na.connected.load() == 1 && nb.connected.load() == 1;
                            },
                            10000);
    if (joined) {
        CSharedMemory block;
        block.Open(CSharedMemory::Reset::OncePerProcess);
        block.Write(kState, 0);
        CCupsPrintQueue queue;
        CTimedStarter starter;
        CNoView view;
        CVirtualPrinter printer(loop, block, queue, starter, view, {FSPath2WCS(KV_BIN_DIR "/"), 120000, L""});
        a.SetVirtualPrinter(&printer);
        const std::wstring name = FSPath2WCS(fs::path(doc).filename().string());
        a.OpenDocument(FSPath2WCS(doc), GetFileExtension(name), name);
        bench::Clock::time_point last{};
        bool haveLast = false;
        const bool ok = loop.RunUntil(
            [&] {
                pump();
                if (!haveLast && a.PageCount() >= 1 + pages) {
                    last = bench::Clock::now();
                    haveLast = true;
                }
                return (haveLast && HoldsPages(b, pages)) || !ca.messages.empty();
            },
            300000);
        const auto now = bench::Clock::now();
        a.SetVirtualPrinter(nullptr);
        if (ok && haveLast && HoldsPages(b, pages)) {
            out.fromLastPage = bench::Ms(now - last);
            out.fromStart = bench::Ms(now - starter.started);
        } else {
            std::fprintf(stderr, "bench_print: the second board holds %d of %d pages (the first %d)\n",
                         b.PageCount() - 1, pages, a.PageCount() - 1);
        }
    } else {
        std::fprintf(stderr, "bench_print: the boards did not join the relay\n");
    }
    if (ub)
        ub->ReleaseConnections();
    if (ua)
        ua->ReleaseConnections();
    hb.ReleaseConnections();
    ha.ReleaseConnections();
    relay.Stop();
    manager->ReleaseConnections();
    return out;
}

double Timed(const std::vector<std::vector<std::string>>& commands, const std::string& log)
{
    const auto t0 = bench::Clock::now();
    for (const auto& c : commands)
        if (nettest::RunToEnd(c, log) != 0) {
            std::fprintf(stderr, "bench_print: %s failed\n", c[0].c_str());
            return -1;
        }
    return bench::Ms(bench::Clock::now() - t0);
}

}  // namespace

int main()
{
    if (::access("/usr/sbin/cupsd", X_OK) != 0 || !nettest::HaveProgram("pdftocairo") ||
        !nettest::HaveProgram("soffice")) {
        std::printf("bench_print: needs cups-daemon, poppler-utils and LibreOffice\n");
        return 1;
    }
    CPrivatePrinter tmp;
    if (!tmp.Started()) {
        std::printf("bench_print: the virtual printer did not start: %s\n", tmp.Log().c_str());
        return 1;
    }
    const std::string lo = "-env:UserInstallation=file://" + tmp.File("lo");

    // (1) 50 pages of PDF at the queue's 100 dpi.
    const std::string pdf = tmp.File("fifty.pdf");
    kvtestdoc::WriteColourPdf(pdf, 50);
    std::vector<double> ours, peer;
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(BoardTime(pdf, 50));
        fs::remove_all(tmp.File("cairo"));
        fs::create_directories(tmp.File("cairo"));
        peer.push_back(
            Timed({{"pdftocairo", "-tiff", "-tiffcompression", "none", "-r", "100", pdf, tmp.File("cairo/page")}},
                  tmp.File("peer.log")));
    }
    const double a = Median(ours), b = Median(peer);
    std::printf("(1) 50-page PDF to the board: %.0f ms; pdftocairo at 100 dpi: %.0f ms; ratio %.2f (limit 2.5)\n", a, b,
                a / b);
    bench::Check(a > 0 && b > 0 && a <= 2.5 * b, "a 50-page PDF within 2.5 times pdftocairo");

    // (2) 20 pages of .docx, made by LibreOffice from HTML with page breaks.
    std::ofstream html(tmp.File("twenty.html"));
    html << "<html><body>";
    for (int k = 1; k <= 20; ++k)
        html << "<h1>Page " << k << "</h1><p" << (k < 20 ? " style=\"page-break-after: always\"" : "")
             << ">Text of page " << k << " of the document, with a sentence or two to lay out.</p>";
    html << "</body></html>";
    html.close();
    nettest::RunToEnd({"soffice", lo, "--headless", "--norestore", "--convert-to", "docx:MS Word 2007 XML", "--outdir",
                       tmp.File("docs"), tmp.File("twenty.html")},
                      tmp.File("peer.log"));
    const std::string docx = tmp.File("docs/twenty.docx");
    // LibreOffice's first start in a profile is slow for both sides alike:
    // one conversion warms it before timing.
    Timed({{"soffice", lo, "--headless", "--norestore", "--convert-to", "pdf", "--outdir", tmp.File("warm"), docx}},
          tmp.File("peer.log"));
    ours.clear();
    peer.clear();
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(BoardTime(docx, 20));
        fs::remove_all(tmp.File("lo-out"));
        peer.push_back(Timed(
            {{"soffice", lo, "--headless", "--norestore", "--convert-to", "pdf", "--outdir", tmp.File("lo-out"), docx},
             {"pdftocairo", "-tiff", "-tiffcompression", "none", "-r", "100", tmp.File("lo-out/twenty.pdf"),
              tmp.File("lo-out/p")}},
            tmp.File("peer.log")));
    }
    const double c = Median(ours), d = Median(peer);
    std::printf(
        "(2) 20-page .docx to the board: %.0f ms; LibreOffice to PDF and pdftocairo: %.0f ms; ratio %.2f (limit "
        "1.5)\n",
        c, d, c / d);
    bench::Check(c > 0 && d > 0 && c <= 1.5 * d, "a 20-page .docx within 1.5 times LibreOffice and pdftocairo");

    // (3) the 50-page PDF to a second member through the relay.
    std::vector<double> fromLast, fromStart;
    for (int i = 0; i < kRuns; ++i) {
        const CRelayFigures f = RelayTime(pdf, 50, tmp.File("second"));
        fromLast.push_back(f.fromLastPage);
        fromStart.push_back(f.fromStart);
    }
    const double e = Median(fromLast), g = Median(fromStart);
    std::printf(
        "(3) 50-page PDF to a second member through the relay: %.0f ms after the first member's last page (limit "
        "10000); %.0f ms from Dispcheck's start\n",
        e, g);
    bench::Check(e >= 0 && *std::min_element(fromLast.begin(), fromLast.end()) >= 0 && e <= 10000,
                 "a second member holds all 50 pages within 10 s of the first member's last page");
    return bench::Failures() ? 1 : 0;
}
