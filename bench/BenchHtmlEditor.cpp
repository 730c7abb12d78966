// The HTML editor's clean-up and paste, on an X server (run it under Xvfb).
// A 1 MiB web page (paragraphs, headings, styled spans, tables, links,
// pictures, scripts, comments) is cleaned as a received message is:
// parsed, reduced and written back, the median of 7 runs against libxml2
// parsing and writing the same page bare in the same run, at most 3 times
// as long. Then a 200 KiB page is pasted into the live editor, 20 times,
// from the clipboard with Ctrl+V (xdotool) to notification 5003 (p50 at most 250 ms, p99 at most
// 500 ms). Prints the figures and PASS or FAIL per limit; exits 1 on a
// failure.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "BenchFigures.h"
#include "HtmlEditor.h"
#include "webview/WebView.h"

namespace {

using bench::Check;
using bench::Clock;
using bench::Ms;
using bench::Percentile;

std::string WebPage(std::size_t bytes)
{
    std::string page =
        "<!DOCTYPE html><html><head><title>news</title><style>p{margin:0}</style>"
        "<script>var x = 1;</script></head><body>";
    for (int i = 0; page.size() < bytes; ++i) {
        page += "<h2 class=\"t\">Heading " + std::to_string(i) + "</h2>";
        page +=
            "<p style=\"color:#333\" onclick=\"go()\">Some <b>bold</b> and <span style=\"font-size:12px\">small"
            "</span> text with <a href=\"https://example.com/" +
            std::to_string(i) + "\">a link</a> and <i>more</i> words to read.</p>";
        page += "<table border=1><tr><th>h</th></tr><tr><td colspan=2>cell</td><td>x</td></tr></table>";
        page += "<div><center><font size=3>centred</font></center><img src=\"https://example.com/p.png\"></div>";
        page += "<!-- comment --><ul><li>one</li><li>two</li></ul>\n";
    }
    return page + "</body></html>";
}

double BareMs(const std::string& page)
{
    const auto t0 = Clock::now();
    htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8",
                                    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    xmlChar* out = nullptr;
    int size = 0;
    htmlDocDumpMemory(doc, &out, &size);
    xmlFree(out);
    xmlFreeDoc(doc);
    return Ms(Clock::now() - t0);
}

double CleanMs(const std::wstring& page)
{
    const auto t0 = Clock::now();
    CEditorDocument doc;
    doc.LoadHtml(page);
    const std::wstring out = doc.GetHtml();
    return out.empty() ? 0 : Ms(Clock::now() - t0);
}

void CleanUp()
{
    const std::string page = WebPage(1024 * 1024);
    const std::wstring wide = Utf8ToWide(page);
    std::vector<double> bare, clean;
    for (int i = 0; i < 7; ++i) {
        bare.push_back(BareMs(page));
        clean.push_back(CleanMs(wide));
    }
    const double b = Percentile(bare, 0.5), c = Percentile(clean, 0.5);
    std::printf("clean-up of a %zu-byte page: %.1f ms median, libxml2 bare parse and write %.1f ms (%.2f times)\n",
                page.size(), c, b, c / b);
    Check(c <= 3 * b, "clean-up at most 3 times libxml2's bare parse and write");
}

struct Owner : IHtmlEditorOwner {
    void OnEditorNotify(int code) override
    {
        if (code == kEditorCleaned)
            ++cleaned;
        if (code == kEditorReadyTick)
            ++ticks;
    }
    int cleaned = 0;
    int ticks = 0;
};

bool Pump(const std::function<bool()>& done, double limitMs)
{
    const auto t0 = Clock::now();
    while (!done()) {
        if (Ms(Clock::now() - t0) > limitMs)
            return false;
        wxTheApp->Yield(true);
    }
    return true;
}

void Paste()
{
    if (!kvweb::EngineAvailable()) {
        std::printf("paste: no web engine (%s)\n", kvweb::EngineError().c_str());
        Check(false, "the web engine is there");
        return;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(40, 40), wxSize(640, 480));
    auto* panel = new wxPanel(frame);
    auto* placeholder = new wxPanel(panel, wxID_ANY, wxPoint(0, 0), wxSize(620, 440));
    frame->Show();
    Owner owner;
    auto* editor = new CHtmlEditor;
    if (!editor->Create(placeholder, panel, &owner, false, true, EditorVariant::Full) ||
        !Pump([&] { return owner.ticks > 0; }, 20000)) {
        Check(false, "the editor is ready");
        frame->Destroy();
        return;
    }
    const std::string page = WebPage(200 * 1024);
    // A real paste: the page on the clipboard as HTML, Ctrl+V pressed in the
    // editor, which has the keyboard focus from a click.
    const wxPoint centre = editor->View()->Window()->GetScreenRect().GetPosition() + wxPoint(100, 20);
    std::system(("xdotool mousemove --sync " + std::to_string(centre.x) + " " + std::to_string(centre.y) +
                 " click 1 >/dev/null 2>&1")
                    .c_str());
    Pump([] { return false; }, 300);
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        editor->LoadHtml(L"<DIV>x</DIV>");
        const int loaded = owner.cleaned + 1;
        if (!Pump([&] { return owner.cleaned >= loaded; }, 20000))
            break;
        editor->ExecCommand(IDM_SELECTALL, std::int32_t{0}, false);
        if (wxTheClipboard->Open()) {
            wxTheClipboard->SetData(new wxHTMLDataObject(wxString::FromUTF8(page)));
            wxTheClipboard->Close();
        }
        Pump([] { return false; }, 50);
        const int before = owner.cleaned;
        const auto t0 = Clock::now();
        std::system("xdotool key --clearmodifiers ctrl+v >/dev/null 2>&1");
        if (!Pump([&] { return owner.cleaned > before; }, 20000))
            break;
        times.push_back(Ms(Clock::now() - t0));
    }
    // The last paste is in the document, cleaned.
    const std::wstring html = editor->GetHtml();
    const bool all = times.size() == 20 && html.find(L"Heading 100") != std::wstring::npos &&
                     html.find(L"onclick") == std::wstring::npos;
    std::printf("paste of a %zu-byte page until 5003: p50 %.1f ms, p99 %.1f ms (%zu of 20 runs)\n", page.size(),
                Percentile(times, 0.5), Percentile(times, 0.99), times.size());
    Check(all, "every paste reached the clean-up");
    Check(all && Percentile(times, 0.5) <= 250, "paste p50 at most 250 ms");
    Check(all && Percentile(times, 0.99) <= 500, "paste p99 at most 500 ms");
    frame->Destroy();
    Pump([] { return false; }, 200);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    CleanUp();
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    Paste();
    wxEntryCleanup();
    return bench::Failures() == 0 ? 0 : 1;
}
