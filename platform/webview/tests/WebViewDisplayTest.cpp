// The browser made through the module, on a real X server: the engine comes
// in with the first browser, pages load, and the window goes with its
// object or with its parent, whichever goes first.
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

}  // namespace
