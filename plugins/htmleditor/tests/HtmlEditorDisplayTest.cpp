// The editor in a test window on a real X server, with the web engine: the
// notifications its owner gets, the tool bar's commands and the keyboard's
// table shortcuts on the live page, the source view, the viewer's answers,
// and hostile markup shown in a viewer and an editor while a loopback canary
// server waits for any request it could make.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "HtmlEditor.h"
#include "ui/Screenshot.h"
#include "uitest/DisplayTest.h"
#include "uitest/LoopbackWeb.h"
#include "webview/WebView.h"

namespace {

using kvtest::Settled;
using kvtest::WaitUntil;

// The initialiser does the work: it registers the environment before main starts the tests.
// GoogleTest owns the object, so the pointer is not deleted.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new kvtest::GuiEnvironment(kvtest::GuiOptions{"htmleditor_display_tests", true, {}, {}}));

// Keeps what the editor reports in order of arrival. Tests mostly take a count before an action
// and wait for it to grow, because loading the first page has already left entries here.
struct RecordingOwner : IHtmlEditorOwner {
    void OnEditorNotify(int code) override { codes.push_back(code); }
    void OnEditorInitialised() override { ++initialised; }
    void OnEditorOpenLink(const std::wstring& url) override { links.push_back(url); }
    int Count(int code) const { return static_cast<int>(std::count(codes.begin(), codes.end(), code)); }

    std::vector<int> codes;
    std::vector<std::wstring> links;
    int initialised = 0;
};

// True means that xdotool ran and exited with 0, not that a window has handled the event; callers
// wait for the effect. args goes through a shell, so text with special characters needs quotes of
// its own.
bool Xdotool(const std::string& args)
{
    return std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

// Counts without overlap, moving on by the length of part. An empty part would match at the same
// place for ever, so it must not be empty.
std::size_t Occurrences(const std::wstring& text, const std::wstring& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Holds the owner and the steps shared by the display tests. Make creates the editor, Ready must
// succeed before it is used, and Load may then replace the page. Focus or CaretInCell has to come
// before any key press, because keys go to whichever window has the focus.
class HtmlEditorWindow : public kvtest::FrameHost {
protected:
    HtmlEditorWindow() : FrameHost("html editor") {}

    // An editor over a placeholder of the panel, ready.
    CHtmlEditor* Make(bool design, EditorVariant variant = EditorVariant::Full)
    {
        placeholder = new wxPanel(panel, wxID_ANY, wxPoint(8, 8), wxSize(340, 210));
        auto* editor = new CHtmlEditor;
        if (!editor->Create(placeholder, panel, &owner, false, design, variant)) {
            // ADD_FAILURE and not an ASSERT, since a function that returns a value cannot use one;
            // callers check for null.
            ADD_FAILURE() << "no editor: " << kvweb::EngineError();
            return nullptr;
        }
        // Create takes over the placeholder's place and hides it.
        EXPECT_FALSE(placeholder->IsShown());
        return editor;
    }
    bool Ready(CHtmlEditor* editor)
    {
        // The notification is awaited first and IsReady asked after it, so both have to agree.
        return WaitUntil([&] { return owner.Count(kEditorReadyTick) > 0; }, 15000) && editor->IsReady();
    }
    // Loads html and waits for it to be shown cleaned.
    bool Load(CHtmlEditor* editor, const std::wstring& html)
    {
        // Taken before LoadHtml: the first page has been counted already, and a notification that
        // came early would otherwise be missed.
        const int before = owner.Count(kEditorCleaned);
        return editor->LoadHtml(html) && WaitUntil([&] { return owner.Count(kEditorCleaned) > before; }, 15000);
    }
    // The script's value comes back as text, so callers compare with "true", "off" or "0".
    std::wstring Run(CHtmlEditor* editor, const std::wstring& script)
    {
        std::wstring out;
        editor->View()->RunScript(script, &out);
        return out;
    }
    // The centre of the first element matching selector, in the browser's
    // client coordinates.
    wxPoint Centre(CHtmlEditor* editor, const std::wstring& selector)
    {
        // The selector is set between single quotes in the script and must not contain one itself.
        // An answer "10,20,40,10" gives the point (30, 25); numbers that cannot be read stay 0.
        const std::wstring r = Run(editor, L"kvEditor.rect('" + selector + L"')");
        int x = 0, y = 0, w = 0, h = 0;
        std::swscanf(r.c_str(), L"%d,%d,%d,%d", &x, &y, &w, &h);
        return wxPoint(x + w / 2, y + h / 2);
    }
    // Gives the page the keyboard focus with a click at point.
    bool Focus(CHtmlEditor* editor, const wxPoint& point)
    {
        // The frame must be active and the page must have the focus; either one alone would not
        // bring the keys to the page.
        return kvtest::ClickUntil(editor->View()->Window(), point,
                                  [&] { return frame->IsActive() && Run(editor, L"document.hasFocus()") == L"true"; });
    }
    // Presses keys until done holds: a press that reached the page is not
    // repeated, but one the X server gave another window before the window
    // manager activated ours is.
    bool PressUntil(const std::string& keys, const std::function<bool()>& done)
    {
        // Up to three presses, with five seconds for each to take effect. done is asked before
        // another press, since a second Ctrl+T too many would put in a second table.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!Xdotool("key --clearmodifiers " + keys))
                return false;
            if (WaitUntil(done, 5000))
                return true;
        }
        return done();
    }

    // Puts the caret into the first table cell with a click.
    bool CaretInCell(CHtmlEditor* editor)
    {
        // The selection's anchor is often a text node, so the script climbs from it until it meets
        // a TD or runs out of parents.
        return kvtest::ClickUntil(editor->View()->Window(), Centre(editor, L"td"), [&] {
            return frame->IsActive() &&
                   Run(editor,
                       L"(function () { var n = window.getSelection().anchorNode;"
                       L" while (n && n.nodeName !== 'TD') n = n.parentNode; return !!n; })()") == L"true";
        });
    }

    RecordingOwner owner;
    wxPanel* placeholder = nullptr;
};

TEST_F(HtmlEditorWindow, ReadyOnceThenMovable)
{
    // GTEST_SKIP returns from the function it stands in, so the test body has to make this check
    // itself, before it creates an editor.
    if (!kvweb::EngineAvailable())
        GTEST_SKIP() << "no web engine: " << kvweb::EngineError();
    CHtmlEditor* editor = Make(true);
    ASSERT_NE(editor, nullptr);
    const wxRect start = editor->GetRect();
    EXPECT_EQ(start, wxRect(8, 8, 340, 210)) << "the placeholder's place";
    // Has to come before Ready, while the page is still loading; the refused move must leave the
    // rectangle alone.
    EXPECT_FALSE(editor->MoveEditor(wxRect(20, 20, 200, 100))) << "not ready yet";
    EXPECT_EQ(editor->GetRect(), start);
    ASSERT_TRUE(Ready(editor));
    // Guards the two indexed reads below.
    ASSERT_GE(owner.codes.size(), 2u);
    // The order is part of the contract: ready first, then the notice that the empty page has been
    // cleaned, and each of them once.
    EXPECT_EQ(owner.codes[0], kEditorReady);
    EXPECT_EQ(owner.codes[1], kEditorCleaned);
    EXPECT_EQ(owner.Count(kEditorReady), 1);
    EXPECT_EQ(owner.Count(kEditorCleaned), 1);
    EXPECT_EQ(owner.initialised, 1);
    EXPECT_TRUE(editor->MoveEditor(wxRect(20, 20, 200, 100)));
    EXPECT_EQ(editor->GetRect(), wxRect(20, 20, 200, 100));
    // The browser's own window has to follow, not just the rectangle the editor remembers.
    EXPECT_EQ(editor->View()->Window()->GetSize(), wxSize(200, 100));
}

TEST_F(HtmlEditorWindow, ToolBarCommandsReachTheDocument)
{
    if (!kvweb::EngineAvailable())
        GTEST_SKIP() << "no web engine: " << kvweb::EngineError();
    CHtmlEditor* editor = Make(true);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Ready(editor));
    ASSERT_TRUE(Load(editor, L"<DIV>hello world</DIV>"));
    EXPECT_EQ(editor->GetEditMode(), IDM_EDITMODE);
    // Bold and the sizes below act on this selection, so it must outlive each command.
    ASSERT_TRUE(editor->ExecCommand(IDM_SELECTALL, std::int32_t{0}, true));
    ASSERT_TRUE(editor->ExecCommand(IDM_BOLD, std::int32_t{0}, true));
    EXPECT_NE(editor->GetHtml().find(L"<B>hello world</B>"), std::wstring::npos) << WideToUtf8(editor->GetHtml());
    // The status is a set of bits, and the mask leaves the others out of the comparison.
    EXPECT_EQ(editor->QueryCommandStatus(IDM_BOLD) & kCommandLatched, kCommandLatched);

    // Size 5 on the HTML scale of 1 to 7 reads back as 24 pixels.
    ASSERT_TRUE(editor->ExecCommand(IDM_FONTSIZE, std::int32_t{5}, true));
    EXPECT_EQ(editor->GetFontSizePx(), 24u) << WideToUtf8(editor->GetHtml());
    ASSERT_TRUE(editor->ExecCommand(IDM_FONTSIZE_PX, std::int32_t{22}, true));
    const std::wstring html = editor->GetHtml();
    EXPECT_NE(html.find(L"font-size:22px"), std::wstring::npos) << WideToUtf8(html);
    // Both spellings are searched for, as the page carries the markers in lower case and the
    // document writes them in upper case.
    EXPECT_EQ(html.find(L"kvsel"), std::wstring::npos) << "no marker reaches GetHtml";
    EXPECT_EQ(html.find(L"KVSEL"), std::wstring::npos);
    EXPECT_EQ(editor->GetFontSizePx(), 22u);
    EditorValue value;
    ASSERT_TRUE(editor->QueryCommandValue(IDM_FONTSIZE_PX, value));
    EXPECT_EQ(std::get<std::int32_t>(value), 22);
    // The address is refused by its scheme, so the call returns false and no link is made.
    EXPECT_FALSE(editor->ExecCommand(IDM_HYPERLINK, std::wstring(L"javascript:alert(1)"), false));

    // Block formats come from the fixed list only.
    ASSERT_TRUE(editor->QueryCommandValue(IDM_GETBLOCKFMTS, value));
    // The formats come as one text with a name on each line, and such a name is what IDM_BLOCKFMT
    // takes back.
    EXPECT_NE(std::get<std::wstring>(value).find(L"Heading 2\n"), std::wstring::npos);
    EXPECT_FALSE(editor->ExecCommand(IDM_BLOCKFMT, std::wstring(L"script"), false));
    // The name is turned into its element, here H2. "script" is a tag but no name in the list, so
    // it was refused above.
    ASSERT_TRUE(editor->ExecCommand(IDM_BLOCKFMT, std::wstring(L"Heading 2"), false));
    EXPECT_NE(editor->GetHtml().find(L"<H2>"), std::wstring::npos) << WideToUtf8(editor->GetHtml());
    EXPECT_FALSE(editor->ExecCommand(2397, std::int32_t{0}, true)) << "no such command in this engine";
}

TEST_F(HtmlEditorWindow, CtrlTInsertsATableThatCtrlRAndCtrlOGrow)
{
    if (!kvweb::EngineAvailable())
        GTEST_SKIP() << "no web engine: " << kvweb::EngineError();
    CHtmlEditor* editor = Make(true);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Ready(editor));
    ASSERT_TRUE(Focus(editor, wxPoint(30, 12)));
    ASSERT_TRUE(PressUntil("ctrl+t", [&] { return editor->GetHtml().find(L"<TABLE") != std::wstring::npos; }));
    const std::wstring cell = L"<TD><DIV>&nbsp;</DIV></TD>";
    // TBODY is there because the browser's HTML parser adds it to a table; the same table in a
    // document without a browser has none.
    const std::wstring table = L"<TABLE border=1 cellpadding=3><TBODY><TR>" + cell + cell + L"</TR><TR>" + cell + cell +
                               L"</TR></TBODY></TABLE>";
    EXPECT_NE(editor->GetHtml().find(table), std::wstring::npos) << WideToUtf8(editor->GetHtml());

    // Inserting leaves the caret outside the cells, and the row command needs one to start from.
    // One more row makes 2 + 1 = 3.
    ASSERT_TRUE(CaretInCell(editor));
    ASSERT_TRUE(PressUntil("ctrl+r", [&] { return Occurrences(editor->GetHtml(), L"<TR>") == 3; }))
        << WideToUtf8(editor->GetHtml());
    // The caret is set again because the page has changed under it. Three rows of three cells give
    // the 9.
    ASSERT_TRUE(CaretInCell(editor));
    ASSERT_TRUE(PressUntil("ctrl+o", [&] { return Occurrences(editor->GetHtml(), L"<TD>") == 9; }))
        << WideToUtf8(editor->GetHtml());
    // Shows that no repeated key press has put in a second table.
    EXPECT_EQ(Occurrences(editor->GetHtml(), L"<TABLE"), 1u);
}

TEST_F(HtmlEditorWindow, TheSourceViewAndBackCleansWhatWasTyped)
{
    if (!kvweb::EngineAvailable())
        GTEST_SKIP() << "no web engine: " << kvweb::EngineError();
    CHtmlEditor* editor = Make(true);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Ready(editor));
    ASSERT_TRUE(Load(editor, L"<DIV>a<BR>b</DIV>"));
    editor->SetSourceMode(true, true);
    EXPECT_EQ(editor->GetEditMode(), IDM_VIEWSOURCE);
    EXPECT_TRUE(editor->SourceControl()->IsShown());
    // The source view starts a new line before BR, which the loaded text did not have.
    EXPECT_NE(editor->SourceControl()->GetValue().ToStdWstring().find(L"a\r\n<BR>b"), std::wstring::npos)
        << editor->SourceControl()->GetValue().utf8_string();

    editor->SourceControl()->SetFocus();
    editor->SourceControl()->SetValue(wxEmptyString);
    // The focus change and the emptied field must be through before the keys are sent, or the
    // first of them could be lost.
    ASSERT_TRUE(WaitUntil(Settled()));
    // These are real key events. The single quotes keep the shell from reading the angle brackets
    // as redirections.
    ASSERT_TRUE(Xdotool("type --delay 5 '<DIV><CENTER>typed</CENTER></DIV>'"));
    // The field may still be taking in keys after xdotool has returned, so the test waits for the
    // last characters.
    ASSERT_TRUE(WaitUntil([&] { return editor->SourceControl()->GetValue().EndsWith("</DIV>"); }, 10000));
    const wxString typed = editor->SourceControl()->GetValue();
    EXPECT_FALSE(editor->Navigate(L"http://127.0.0.1:9/")) << "refused in the source view";
    // What the user typed must survive the refused navigation.
    EXPECT_EQ(editor->SourceControl()->GetValue(), typed);

    const int before = owner.Count(kEditorCleaned);
    editor->SetSourceMode(false, true);
    ASSERT_TRUE(WaitUntil([&] { return owner.Count(kEditorCleaned) > before; }, 15000));
    const std::wstring html = editor->GetHtml();
    // Going back cleans the typed source: the CENTER element goes and its text stays.
    EXPECT_NE(html.find(L"<DIV>typed</DIV>"), std::wstring::npos) << WideToUtf8(html);
    EXPECT_EQ(html.find(L"CENTER"), std::wstring::npos);
}

TEST_F(HtmlEditorWindow, AViewerIsLatchedInBrowseModeAndIgnoresShortcuts)
{
    if (!kvweb::EngineAvailable())
        GTEST_SKIP() << "no web engine: " << kvweb::EngineError();
    CHtmlEditor* editor = Make(false, EditorVariant::Older);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Ready(editor));
    ASSERT_TRUE(Load(editor, L"<DIV>view only</DIV>"));
    EXPECT_EQ(editor->GetEditMode(), IDM_BROWSEMODE);
    // Compared whole and not by mask, so no bit besides the latched one may be set.
    EXPECT_EQ(editor->QueryCommandStatus(IDM_BROWSEMODE), kCommandLatched);
    for (int command : {IDM_EDITMODE, IDM_VIEWSOURCE, IDM_BOLD, IDM_FONTSIZE, 1021, 1022, 2397})
        EXPECT_EQ(editor->QueryCommandStatus(command), 0) << command;
    EXPECT_FALSE(editor->ExecCommand(IDM_BOLD, std::int32_t{0}, true));
    // Without the focus the key press would not reach the page, and finding no table would prove
    // nothing.
    ASSERT_TRUE(Focus(editor, Centre(editor, L"div")));
    // Pressed once and without PressUntil, because there is no effect to wait for; Settled gives a
    // wrong one time to show.
    ASSERT_TRUE(Xdotool("key --clearmodifiers ctrl+t"));
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(Run(editor, L"document.designMode"), L"off");
    EXPECT_EQ(editor->GetHtml().find(L"TABLE"), std::wstring::npos);
}

// --- hostile markup against a canary ---

std::wstring Fixture(const kvtest::LoopbackWeb& canary);

TEST_F(HtmlEditorWindow, APasteIsCleanedBeforeItIsInserted)
{
    if (!kvweb::EngineAvailable())
        GTEST_SKIP() << "no web engine: " << kvweb::EngineError();
    // Lives until the end of the test, so a request that comes late is still counted.
    kvtest::LoopbackWeb canary;
    CHtmlEditor* editor = Make(true);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Ready(editor));
    ASSERT_TRUE(wxTheClipboard->Open());
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxHTMLDataObject(Fixture(canary)));
    wxTheClipboard->Close();
    ASSERT_TRUE(Focus(editor, wxPoint(30, 12)));
    const int before = owner.Count(kEditorCleaned);
    ASSERT_TRUE(PressUntil("ctrl+v", [&] { return owner.Count(kEditorCleaned) > before; }));
    const std::wstring html = editor->GetHtml();
    EXPECT_NE(html.find(L"Hostile fixture text"), std::wstring::npos) << WideToUtf8(html);
    EXPECT_EQ(html.find(L"onerror"), std::wstring::npos) << WideToUtf8(html);
    // The canary's address must be gone from the text as well, not just the elements that would
    // have loaded it.
    EXPECT_EQ(html.find(L"127.0.0.1"), std::wstring::npos) << WideToUtf8(html);
    // Asks the live page too, since GetHtml shows the document's text and not what the browser
    // holds.
    EXPECT_EQ(
        Run(editor, L"document.querySelectorAll('script,iframe,object,embed,link,style,[onerror],[onload]').length"),
        L"0");
    // A request may follow the insertion with a delay, so the count is read once things have
    // settled.
    ASSERT_TRUE(WaitUntil(Settled()));
    EXPECT_EQ(canary.Requests(), 0);
}

// Reads the hostile page and puts the canary's address wherever CANARY stands. A file that cannot
// be opened gives an empty text, which the searches for the fixture's sentence would report.
std::wstring Fixture(const kvtest::LoopbackWeb& canary)
{
    std::ifstream in(std::string(KV_EDITOR_TEST_DATA) + "/hostile.html", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string address = wxString(canary.Url("")).utf8_string();
    // Each search starts from the beginning again, so the loop ends only because the address does
    // not contain the word CANARY itself.
    for (std::size_t at; (at = text.find("CANARY")) != std::string::npos;)
        text.replace(at, 6, address);
    return Utf8ToWide(text);
}

TEST_F(HtmlEditorWindow, TheCanaryHearsFromTheRawFixture)
{
    // The fixture's scripts and pictures do call the canary when a plain
    // browser shows it: a silence below means something.
    if (!kvweb::EngineAvailable())
        GTEST_SKIP() << "no web engine: " << kvweb::EngineError();
    kvtest::LoopbackWeb canary;
    // A bare web view without the editor, so nothing cleans the markup before it is shown.
    std::unique_ptr<IWebView> plain = kvweb::CreateWebView(panel, wxID_ANY, wxPoint(0, 0), wxSize(340, 240), {});
    ASSERT_NE(plain, nullptr);
    plain->LoadHtml(WideToUtf8(Fixture(canary)), kvweb::kBlankUrl);
    // At least three requests, not an exact number: it is enough to show that the fixture has more
    // than one way to call out.
    EXPECT_TRUE(WaitUntil([&] { return canary.Requests() >= 3; }, 15000)) << canary.Requests();
}

// The parameter is the design flag given to Make: false shows the fixture in a viewer, true in an
// editor.
class HostileShown : public HtmlEditorWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(HostileShown, NothingCallsOutAndTheTextAndPictureShow)
{
    if (!kvweb::EngineAvailable())
        GTEST_SKIP() << "no web engine: " << kvweb::EngineError();
    kvtest::LoopbackWeb canary;
    CHtmlEditor* editor = Make(GetParam());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(Ready(editor));
    ASSERT_TRUE(Load(editor, Fixture(canary)));
    ASSERT_TRUE(WaitUntil(Settled()));

    // The text shows, and the inline picture is drawn red.
    EXPECT_NE(Run(editor, L"document.body.innerText").find(L"Hostile fixture text \u5de5\u4f5c\u65e5\u5fd7"),
              std::wstring::npos);
    const wxPoint picture = Centre(editor, L"img");
    // The script gives client coordinates, while the grab and the mouse need screen coordinates.
    const wxPoint onScreen = editor->View()->Window()->ClientToScreen(picture);
    ASSERT_TRUE(WaitUntil(
        [&] {
            // Grabs 8 by 8 pixels around the picture's centre and tests the one at (4, 4). The
            // limits leave room for small colour differences, and the grab is repeated because
            // painting may come after the load has been reported.
            const wxImage shot = GrabScreen(CRect(onScreen.x - 4, onScreen.y - 4, onScreen.x + 4, onScreen.y + 4));
            return shot.IsOk() && shot.GetRed(4, 4) > 200 && shot.GetGreen(4, 4) < 60 && shot.GetBlue(4, 4) < 60;
        },
        10000))
        << "the data: picture at " << picture.x << "," << picture.y;

    // The link that was javascript: is clicked as a user would.
    const wxPoint link = editor->View()->Window()->ClientToScreen(Centre(editor, L"a"));
    // The click goes through the X server like a user's, and --sync waits until the pointer has
    // arrived.
    ASSERT_TRUE(Xdotool("mousemove --sync " + std::to_string(link.x) + " " + std::to_string(link.y) + " click 1"));
    ASSERT_TRUE(WaitUntil(Settled()));
    // A round trip through the engine after the click: whatever the click
    // started has been asked of the network by now.
    EXPECT_EQ(Run(editor, L"document.querySelectorAll('script,iframe,object,embed,link,style').length"), L"0");
    EXPECT_EQ(canary.Requests(), 0);
    // The cleaned link must not be passed to the owner for opening either.
    EXPECT_TRUE(owner.links.empty());
}

// The generator gives the two runs readable names in place of an index.
INSTANTIATE_TEST_SUITE_P(ViewerAndEditor, HostileShown, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Editor" : "Viewer"; });

}  // namespace
