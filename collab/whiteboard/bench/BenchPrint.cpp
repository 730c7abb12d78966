// Documents through the virtual printer against the tools they stand on, in
// the same run, with the private scheduler of the virtual printer:
// (1) a 50-page PDF from Dispcheck's start (after the board's two-second
//     wait) to its last page on the board, against pdftocairo rendering the
//     same PDF to uncompressed pictures (TIFF) at the same resolution: at
//     most 2.5 times;
// (2) a 20-page .docx the same way, against LibreOffice's own conversion to
//     PDF followed by pdftocairo: at most 1.5 times.
// Each side runs three times; the medians are compared.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "BenchFigures.h"
#include "FakeCanvas.h"
#include "PrivatePrinter.h"
#include "TestDocuments.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "base/ThreadLoop.h"
#include "nettest/ChildProcess.h"
#include "printblock/PrintQueue.h"
#include "printblock/SharedMemory.h"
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
    CVirtualPrinter printer(loop, block, queue, starter, view, {FSPath2WCS(KV_BIN_DIR "/"), 120000});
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
    return bench::Failures() ? 1 : 0;
}
