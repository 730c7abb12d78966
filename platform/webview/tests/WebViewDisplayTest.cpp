// The browser made through the module, on a real X server: the engine comes
// in with the first browser, pages load, and the window goes with its
// object or with its parent, whichever goes first.
#include <cstdio>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/frame.h>

#include "MappedFiles.h"
#include "TempFolder.h"
#include "uitest/DisplayTest.h"
#include "uitest/LoopbackWeb.h"
#include "webview/WebView.h"

namespace {

using kvtest::WaitUntil;

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new kvtest::GuiEnvironment(kvtest::GuiOptions{"webview_display_tests", true, {}, {}}));

const std::initializer_list<std::string_view> kEngineLibraries = {"libwebkit2gtk", "libjavascriptcoregtk", "libflite",
                                                                  "libwx_gtk3u_webview"};

std::wstring FileUrl(const std::string& path)
{
    return wxFileSystem::FileNameToURL(wxFileName(wxString::FromUTF8(path))).ToStdWstring();
}

struct Seen {
    std::vector<std::wstring> navigated;
    std::vector<std::wstring> loaded;
};

WebViewEvents Recording(Seen& seen)
{
    WebViewEvents events;
    events.navigated = [&seen](const std::wstring& url) { seen.navigated.push_back(url); };
    events.loaded = [&seen](const std::wstring& url) { seen.loaded.push_back(url); };
    return events;
}

// ctest runs each case in a process of its own: nothing has loaded the
// engine before this one asks for it.
TEST(WebView, TheEngineComesWithTheFirstBrowserWhichLoadsPagesAndGoesWithItsObject)
{
    EXPECT_EQ(kvtest::MappedLibraries(kvtest::MappedFiles(), kEngineLibraries), "");
    if (!kvweb::EngineAvailable())
        GTEST_SKIP() << "no web engine: " << kvweb::EngineError();
    EXPECT_NE(kvtest::MappedLibraries(kvtest::MappedFiles(), {"libwebkit2gtk"}), "");
    // The version the editor reports (major * 10 + minor) is the installed
    // engine package's.
    if (FILE* p = ::popen("dpkg-query -W -f='${Version}\\n' libwebkit2gtk-4.0-37 2>/dev/null", "r")) {
        int major = 0, minor = 0;
        const bool read = std::fscanf(p, "%d.%d", &major, &minor) == 2;
        ::pclose(p);
        if (read) {
            EXPECT_EQ(kvweb::EngineVersion(), major * 10 + minor);
        }
    }

    CTempFolder tmp;
    std::ofstream(tmp / "page.htm") << "<html><body>page</body></html>";
    const std::wstring url = FileUrl(tmp / "page.htm");

    auto* frame = new wxFrame(nullptr, wxID_ANY, L"web", wxPoint(60, 60), wxSize(320, 240));
    frame->Show();
    Seen seen;
    std::unique_ptr<IWebView> view =
        kvweb::CreateWebView(frame, 1064, wxPoint(-2, -2), wxSize(322, 242), Recording(seen));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Window(), nullptr);
    EXPECT_EQ(view->Window()->GetParent(), frame);
    EXPECT_EQ(view->Window()->GetId(), 1064);
    EXPECT_EQ(view->Window()->GetPosition(), wxPoint(-2, -2));

    view->LoadUrl(url);
    ASSERT_TRUE(WaitUntil([&] { return !seen.loaded.empty() && seen.loaded.back() == url; }, 15000));
    EXPECT_FALSE(seen.navigated.empty());
    EXPECT_EQ(seen.navigated.back(), url);

    // The window goes with its object.
    wxWindow* window = view->Window();
    view.reset();
    EXPECT_EQ(frame->GetChildren().IndexOf(window), wxNOT_FOUND);
    frame->Destroy();
    EXPECT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
}

TEST(WebView, AParentDestroyedFirstTakesTheBrowserAlong)
{
    if (!kvweb::EngineAvailable())
        GTEST_SKIP() << "no web engine: " << kvweb::EngineError();
    auto* frame = new wxFrame(nullptr, wxID_ANY, L"web", wxPoint(60, 60), wxSize(320, 240));
    frame->Show();
    Seen seen;
    std::unique_ptr<IWebView> view =
        kvweb::CreateWebView(frame, wxID_ANY, wxPoint(0, 0), wxSize(320, 240), Recording(seen));
    ASSERT_NE(view, nullptr);
    view->LoadUrl(kvweb::kBlankUrl);
    delete frame;
    EXPECT_EQ(view->Window(), nullptr);
    // Neither a page asked for now nor the object's end reaches the window.
    view->LoadUrl(kvweb::kBlankUrl);
    view.reset();
    EXPECT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
}

// A page given as text, with the page's own scripts off: only this layer's
// scripts run and report through the message handler, and a navigation the
// events refuse asks nothing of the network.
TEST(WebView, TextPagesRunOnlyTheLayersScriptsAndRefusedNavigationsFetchNothing)
{
    if (!kvweb::EngineAvailable())
        GTEST_SKIP() << "no web engine: " << kvweb::EngineError();
    kvtest::LoopbackWeb web;
    auto* frame = new wxFrame(nullptr, wxID_ANY, L"web", wxPoint(60, 60), wxSize(320, 240));
    frame->Show();
    std::vector<std::wstring> asked;
    WebViewEvents events;
    events.navigating = [&asked](const std::wstring& url) {
        asked.push_back(url);
        return url == kvweb::kBlankUrl;
    };
    std::unique_ptr<IWebView> view = kvweb::CreateWebView(frame, wxID_ANY, wxPoint(0, 0), wxSize(320, 240), events);
    ASSERT_NE(view, nullptr);
    std::vector<std::wstring> messages;
    ASSERT_TRUE(
        view->AddScriptMessageHandler(L"kvtest", [&messages](const std::wstring& m) { messages.push_back(m); }));
    EXPECT_FALSE(view->AddScriptMessageHandler(L"kvtest", nullptr)) << "a name is taken once";
    ASSERT_TRUE(
        view->AddUserScript(L"document.addEventListener('DOMContentLoaded', function () {"
                            L"  window.webkit.messageHandlers.kvtest.postMessage('user:' + document.body.textContent);"
                            L"});",
                            true));
    view->SetPageScripts(false);
    view->LoadHtml(
        "<html><body>hello \xE5\xB7\xA5<script>window.webkit.messageHandlers.kvtest.postMessage('page')"
        "</script><img src=\"missing.png\" "
        "onerror=\"window.webkit.messageHandlers.kvtest.postMessage('handler')\"></body></html>",
        kvweb::kBlankUrl);
    ASSERT_TRUE(WaitUntil([&] { return !messages.empty(); }, 15000));
    EXPECT_EQ(messages.front(), L"user:hello \u5de5");
    std::wstring result;
    ASSERT_TRUE(view->RunScript(L"document.querySelectorAll('script').length", &result))
        << "the layer's own scripts run";
    EXPECT_EQ(result, L"0") << "the parser dropped the page's script";

    ASSERT_TRUE(view->RunScript(L"location.href = " + std::wstring(L"'") + web.PageUrl() + L"'; 1", nullptr));
    ASSERT_TRUE(WaitUntil([&] { return !asked.empty() && asked.back() == web.PageUrl(); }, 15000));
    EXPECT_TRUE(WaitUntil(kvtest::Settled()));
    EXPECT_EQ(web.PageRequests(), 0);
    EXPECT_EQ(web.Requests(), 0);
    for (const std::wstring& m : messages)
        EXPECT_TRUE(m.rfind(L"user:", 0) == 0) << wxString(m).ToStdString();
    view.reset();
    frame->Destroy();
    EXPECT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
}

}  // namespace
