/*
 * The editor keeps its content twice, in the browser's page and in m_doc, and copies between them.
 * ShowDocument sends m_doc to the page, ReadPage brings the page's markup back, and AtSelection
 * does a round trip around a change made natively. Each load ends in a ready message from the
 * bridge script, which leads to OnReady; until the first one m_ready is false and the methods that
 * need the page refuse or answer from m_doc. In source mode a text box stands in for the page, and
 * SetSourceMode carries the text across.
 */
#include "HtmlEditor.h"

#include <fstream>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fontenum.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "EditorBridge.h"
#include "webview/WebView.h"

namespace {

// Written first into the page's head: nothing but the document itself and
// its inline pictures, fonts and styles; eval for the engine's own script
// runner, which wraps what the editor runs in it.
const char* const kPagePolicy =
    "<META http-equiv=Content-Security-Policy content=\"default-src 'none'; img-src data:; font-src data:; "
    "style-src 'unsafe-inline'; script-src 'unsafe-eval'\">";

// The DIV gives the empty body a block to type into.
const wchar_t* const kBlankPage = L"<HTML><HEAD></HEAD><BODY><DIV></DIV></BODY></HTML>";

// Puts the policy ahead of the rest of the head, since a policy in a META does not cover what
// comes before it. The search is for upper-case tags; both are six characters long, hence the
// offset. A page without a head gets one after its HTML tag, or at the very start if that is
// absent too.
std::string WithPolicy(std::string page)
{
    const std::size_t head = page.find("<HEAD>");
    if (head != std::string::npos)
        return page.insert(head + 6, kPagePolicy);
    const std::size_t html = page.find("<HTML>");
    return page.insert(html == std::string::npos ? 0 : html + 6, std::string("<HEAD>") + kPagePolicy + "</HEAD>");
}

// Makes a quoted script literal, so that quotes and line breaks in an address or a paste stay data
// and cannot end the expression they are put into.
std::wstring ScriptText(const std::wstring& text)
{
    return Utf8ToWide(JsonStringLiteral(WideToUtf8(text)));
}

struct CommandName {
    int id;
    const wchar_t* name;
};

// Ids that map straight to execCommand. Block formats and pixel sizes are missing on purpose:
// ExecCommand handles them before it looks here.
const CommandName kCommands[] = {
    {IDM_BOLD, L"bold"},
    {IDM_ITALIC, L"italic"},
    {IDM_UNDERLINE, L"underline"},
    {IDM_ORDERLIST, L"insertOrderedList"},
    {IDM_UNORDERLIST, L"insertUnorderedList"},
    {IDM_INDENT, L"indent"},
    {IDM_OUTDENT, L"outdent"},
    {IDM_JUSTIFYLEFT, L"justifyLeft"},
    {IDM_JUSTIFYCENTER, L"justifyCenter"},
    {IDM_JUSTIFYRIGHT, L"justifyRight"},
    {IDM_FONTNAME, L"fontName"},
    {IDM_FORECOLOR, L"foreColor"},
    {IDM_FONTSIZE, L"fontSize"},
    {IDM_HYPERLINK, L"createLink"},
    {IDM_HORIZONTALLINE, L"insertHorizontalRule"},
    {IDM_SELECTALL, L"selectAll"},
};

// The block formats of the tool bar's list and the tags the engine's
// formatBlock makes of them.
struct BlockFormat {
    // Compared exactly, case included, with the name passed to ExecCommand.
    const wchar_t* name;
    const wchar_t* tag;
};

const BlockFormat kBlockFormats[] = {
    {L"Normal", L"div"},   {L"Formatted", L"pre"}, {L"Address", L"address"},
    {L"Heading 1", L"h1"}, {L"Heading 2", L"h2"},  {L"Heading 3", L"h3"},
    {L"Heading 4", L"h4"}, {L"Heading 5", L"h5"},  {L"Heading 6", L"h6"},
};

// Null means the id has no direct engine command; callers must test for it before building a
// script.
const wchar_t* CommandOf(int id)
{
    for (const CommandName& c : kCommands) {
        if (c.id == id)
            return c.name;
    }
    return nullptr;
}

// A colour as the dialogs pass it (0x00BBGGRR) or as text.
std::wstring ColourText(const EditorValue& value)
{
    // The low byte is red, so 0x000080FF becomes #FF8000.
    if (const auto* n = std::get_if<std::int32_t>(&value)) {
        const auto c = static_cast<std::uint32_t>(*n);
        return wxString::Format("#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF).ToStdWstring();
    }
    return VariantToString(value);
}

}  // namespace

void IHtmlEditorOwner::OnEditorOpenLink(const std::wstring& url)
{
    wxLaunchDefaultBrowser(url);
}

CHtmlEditor::CHtmlEditor() = default;

CHtmlEditor::~CHtmlEditor()
{
    // The browser's handlers reach this object: it goes first.
    m_view.reset();
}

// Success means that the first load has begun, not that the editor can be used: that starts with
// OnReady. The placeholder lends its position and size and is hidden, and may be null, in which
// case a default rectangle is used.
bool CHtmlEditor::Create(wxWindow* placeholder, wxWindow* parent, IHtmlEditorOwner* owner, bool bodyOnly,
                         bool designMode, EditorVariant variant)
{
    m_placeholder = placeholder;
    m_owner = owner;
    m_bodyOnly = bodyOnly;
    m_design = designMode;
    m_variant = variant;
    m_ready = false;
    m_cleanupPending = false;
    m_doc = std::make_unique<CEditorDocument>(variant);
    wxRect rect(0, 0, 200, 100);
    if (placeholder) {
        // The placeholder may sit in another window than parent, so its position goes through
        // screen coordinates.
        rect = wxRect(parent->ScreenToClient(placeholder->GetScreenPosition()), placeholder->GetSize());
        placeholder->Hide();
    }
    if (!wxPanel::Create(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE))
        return false;
    m_source = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxPoint(0, 0), rect.GetSize(),
                              wxTE_MULTILINE | wxTE_RICH2 | wxHSCROLL | wxTE_DONTWRAP);
    wxFontInfo font(wxSize(0, 14));
    if (wxFontEnumerator::IsValidFacename("Courier New"))
        font.FaceName("Courier New");
    else
        font.Family(wxFONTFAMILY_TELETYPE);
    m_source->SetFont(wxFont(font));
    m_source->Hide();

    // Both events share one test, but a new window has no verdict to return: at most its address
    // is handed to the owner.
    WebViewEvents events;
    events.navigating = [this](const std::wstring& url) { return OnNavigating(url); };
    events.newWindow = [this](const std::wstring& url) { OnNavigating(url); };
    m_view = kvweb::CreateWebView(this, wxID_ANY, wxPoint(0, 0), rect.GetSize(), std::move(events));
    if (!m_view)
        return false;
    m_view->SetSilent(true);
    m_view->SetPageScripts(false);
    // The handler and the script must be in place before the first load below, or that page's
    // ready message would be lost and m_ready would stay false.
    if (!m_view->AddScriptMessageHandler(kEditorBridgeHandler, [this](const std::wstring& m) { OnBridgeMessage(m); }) ||
        !m_view->AddUserScript(kEditorBridgeScript, false))
        return false;
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        FitChildren();
        ev.Skip();
    });
    m_doc->LoadHtml(kBlankPage);
    ShowDocument();
    return true;
}

// The hidden child is sized as well, so switching between page and source needs no new layout.
void CHtmlEditor::FitChildren()
{
    const wxSize size = GetClientSize();
    if (m_view && m_view->Window())
        m_view->Window()->SetSize(0, 0, size.x, size.y);
    if (m_source)
        m_source->SetSize(0, 0, size.x, size.y);
}

// Refused until the first page is ready. The placeholder follows along so that it appears in the
// right place when ShowEditor hides the editor.
bool CHtmlEditor::MoveEditor(const wxRect& rect)
{
    if (!m_ready)
        return false;
    SetSize(rect);
    if (m_placeholder)
        m_placeholder->SetSize(rect);
    FitChildren();
    return true;
}

void CHtmlEditor::ShowEditor(bool visible)
{
    // Kept because SetSourceMode calls ShowEditor again with it to swap the two children without
    // changing the editor's own visibility.
    m_visible = visible;
    if (m_placeholder)
        m_placeholder->Show(!visible);
    Show(visible);
    m_source->Show(visible && m_sourceMode);
    if (m_view && m_view->Window())
        m_view->Window()->Show(visible && !m_sourceMode);
}

// Source mode hides the design flag but does not clear it, so leaving source mode returns to the
// earlier mode.
int CHtmlEditor::GetEditMode() const
{
    if (m_sourceMode)
        return IDM_VIEWSOURCE;
    return m_design ? IDM_EDITMODE : IDM_BROWSEMODE;
}

// Callers read result as soon as this returns, and false also covers a missing browser.
bool CHtmlEditor::Script(const std::wstring& script, std::wstring* result)
{
    return m_view && m_view->RunScript(script, result);
}

void CHtmlEditor::Notify(int code)
{
    if (m_owner)
        m_owner->OnEditorNotify(code);
}

void CHtmlEditor::ShowDocument()
{
    // Set before the load starts, because OnNavigating lets through only an address equal to this
    // one.
    m_ownLoad = kvweb::kBlankUrl;
    if (m_view)
        m_view->LoadHtml(WithPolicy(m_doc->GetPageHtml()), kvweb::kBlankUrl);
}

// Returns whether the browser may go on. The owner is called later through CallAfter, outside the
// browser's own callback, with its own copy of the address. In design mode a link does nothing.
bool CHtmlEditor::OnNavigating(const std::wstring& url)
{
    if (url == m_ownLoad)
        return true;
    // A viewer's link goes to the desktop's browser; nothing else is opened.
    if (!m_design && m_owner && IsAllowedLinkAddress(WideToUtf8(url)))
        CallAfter([this, url] { m_owner->OnEditorOpenLink(url); });
    return false;
}

// The tests do not depend on their order: keyup:13 has a u where key: has its colon. A key message
// must be exactly five characters, so index 4 is its one letter; the offset 6 is the length of
// both longer prefixes.
void CHtmlEditor::OnBridgeMessage(const std::wstring& message)
{
    if (message == L"ready")
        OnReady();
    else if (message == L"blur")
        Notify(kEditorFocusLost);
    else if (message.rfind(L"key:", 0) == 0 && message.size() == 5)
        OnKey(message[4]);
    else if (message.rfind(L"keyup:", 0) == 0)
        OnKeyUp(std::wcstol(message.c_str() + 6, nullptr, 10));
    else if (message.rfind(L"paste:", 0) == 0)
        OnPaste(message.substr(6));
}

// Runs after each load, not just the first, since design mode belongs to the page and is lost with
// it.
void CHtmlEditor::OnReady()
{
    Script(std::wstring(L"kvEditor.design(") + (m_design ? L"true" : L"false") + L")");
    if (!m_ready) {
        // Set before the owner is told, so that its callback can already use the methods that need
        // a ready page.
        m_ready = true;
        if (m_owner)
            m_owner->OnEditorInitialised();
        Notify(kEditorReady);
        Notify(kEditorCleaned);
    }
    if (m_cleanupPending) {
        // Cleared before the notice, so that a LoadHtml made from within it can set the flag again
        // for its own page.
        m_cleanupPending = false;
        Notify(kEditorCleaned);
    }
    CallAfter([this] { Notify(kEditorReadyTick); });
}

// With marked set, the markers stay in the page as well as in m_doc, so the caller must run
// kvEditor.restore() afterwards.
bool CHtmlEditor::ReadPage(bool marked)
{
    if (marked)
        Script(L"kvEditor.mark()");
    std::wstring page;
    if (!Script(L"kvEditor.html()", &page) || !m_doc->AttachPageHtml(WideToUtf8(page)))
        return false;
    // The policy belongs to the page only; left in, it would show up in GetHtml and be added a
    // second time by ShowDocument.
    m_doc->RemoveMeta(L"Content-Security-Policy");
    return true;
}

// op works on m_doc and must return true for its change to reach the page. Restoring is not
// conditional, because the markers may be in the page even when the read or op failed; after
// setBody it finds the ones carried in the new body.
bool CHtmlEditor::AtSelection(const std::function<bool(CEditorDocument&)>& op)
{
    if (!m_ready || m_sourceMode)
        return false;
    const bool read = ReadPage(true);
    const bool changed = read && op(*m_doc);
    if (changed)
        Script(L"kvEditor.setBody(" + Utf8ToWide(JsonStringLiteral(m_doc->GetPageBodyHtml())) + L")");
    Script(L"kvEditor.restore()");
    return changed;
}

// Returns true only when the change was made; a page that is not ready, browse mode and source
// mode all refuse.
bool CHtmlEditor::ExecCommand(int command, const EditorValue& value, bool showUi)
{
    if (!m_ready || !m_design || m_sourceMode)
        return false;
    if (command == IDM_FONTSIZE_PX) {
        const auto* px = std::get_if<std::int32_t>(&value);
        if (!px || *px <= 0)
            return false;
        // The engine's fontSize knows only the steps 1 to 7, so the selection first gets the
        // largest step and SetFontSizePx then works on the markup read back.
        Script(L"kvEditor.exec('fontSize', '7')");
        const std::uint32_t size = static_cast<std::uint32_t>(*px);
        return AtSelection([size](CEditorDocument& d) { return d.SetFontSizePx(size); });
    }
    if (command == IDM_BLOCKFMT) {
        // Only a format of the list: the name never reaches the page.
        const std::wstring wanted = VariantToString(value);
        for (const BlockFormat& f : kBlockFormats) {
            std::wstring result;
            if (wanted == f.name)
                return Script(L"kvEditor.exec('formatBlock', '" + std::wstring(f.tag) + L"')", &result) &&
                       result == L"1";
        }
        return false;
    }
    const wchar_t* name = CommandOf(command);
    if (!name)
        return false;
    std::wstring argument;
    if (command == IDM_FORECOLOR) {
        argument = ColourText(value);
    } else if (command == IDM_HYPERLINK) {
        argument = VariantToString(value);
        if (argument.empty() && showUi)
            argument = wxGetTextFromUser(L"URL:", L"Hyperlink", L"http://", this).ToStdWstring();
        // Tested after the prompt, so a typed address passes the same check as one given by the
        // caller.
        if (!IsAllowedLinkAddress(WideToUtf8(argument)))
            return false;
    } else {
        argument = VariantToString(value);
    }
    std::wstring result;
    const bool ok = Script(L"kvEditor.exec('" + std::wstring(name) + L"', " + ScriptText(argument) + L")", &result) &&
                    result == L"1";
    // Sent whether or not the engine accepted the command, and deferred so the owner is not
    // entered from within this call.
    CallAfter([this] { Notify(kEditorUpdateUi); });
    return ok;
}

// Mode ids are answered from the flags alone. Other ids get the bits of kvEditor.state, or 0 when
// nothing can be edited.
int CHtmlEditor::QueryCommandStatus(int command)
{
    switch (command) {
    case IDM_BROWSEMODE:
        return m_design ? 0 : kCommandLatched;
    case IDM_EDITMODE:
        return m_design ? kCommandLatched : 0;
    case IDM_VIEWSOURCE:
        return m_sourceMode ? kCommandLatched : 0;
    default:
        break;
    }
    const wchar_t* name = CommandOf(command);
    if (!m_design || !m_ready || m_sourceMode || !name)
        return 0;
    std::wstring result;
    if (!Script(L"kvEditor.state('" + std::wstring(name) + L"')", &result))
        return 0;
    return static_cast<int>(std::wcstol(result.c_str(), nullptr, 10));
}

// Block names come back in table order, each ended by a line break. A font size of 0 means it
// could not be read, although the result is still true.
bool CHtmlEditor::QueryCommandValue(int command, EditorValue& value)
{
    if (command == IDM_GETBLOCKFMTS) {
        std::wstring names;
        for (const BlockFormat& f : kBlockFormats)
            names += std::wstring(f.name) + L"\n";
        value = names;
        return true;
    }
    if (command != IDM_FONTSIZE_PX || m_variant == EditorVariant::Older)
        return false;
    value = static_cast<std::int32_t>(GetFontSizePx());
    return true;
}

// Needs the markers to find the selection, but leaves the body alone; restore only takes them out
// and selects again.
std::uint32_t CHtmlEditor::GetFontSizePx()
{
    if (!m_ready || m_sourceMode || !ReadPage(true))
        return 0;
    const std::uint32_t px = m_doc->GetFontSizePx();
    Script(L"kvEditor.restore()");
    return px;
}

// Text that is too long or that the document refuses leaves the shown page alone. The pending flag
// makes OnReady report the cleaned state, which a plain reload for a mode switch does not.
bool CHtmlEditor::LoadHtml(const std::wstring& html)
{
    if (html.size() > kMaxEditorHtmlBytes || !m_doc->LoadHtml(html))
        return false;
    m_cleanupPending = true;
    ShowDocument();
    return true;
}

// Reads without markers, so the selection is not touched. Before the first ready, and in source
// mode, the answer is m_doc as last stored.
std::wstring CHtmlEditor::GetHtml()
{
    if (!m_sourceMode && m_ready)
        ReadPage(false);
    return m_doc->GetHtml();
}

// designMode counts only when the source flag stays false; a call that switches source mode leaves
// m_design as it is.
void CHtmlEditor::SetSourceMode(bool source, bool designMode)
{
    if (source != m_sourceMode) {
        if (source) {
            if (m_ready)
                ReadPage(false);
            m_doc->Cleanup();
            std::wstring text = m_bodyOnly ? m_doc->GetBody(false).GetInnerHtml() : m_doc->GetHtml();
            if (m_variant == EditorVariant::Full) {
                // Puts each BR on a new line. The step of 6 passes the two inserted characters and
                // the four of the tag; in a<BR>b the tag is found at 1, moves to 3, and the search
                // resumes at 7. A smaller step could find the same tag forever.
                for (std::size_t at = 0; (at = text.find(L"<BR>", at)) != std::wstring::npos; at += 6)
                    text.insert(at, L"\r\n");
            }
            m_source->SetValue(text);
            m_sourceMode = true;
        } else {
            const std::wstring text = m_source->GetValue().ToStdWstring();
            m_sourceMode = false;
            LoadHtml(m_bodyOnly ? L"<HTML><HEAD></HEAD><BODY>" + text + L"</BODY></HTML>" : text);
        }
    } else if (!m_sourceMode && designMode != m_design) {
        // The reload below replaces the page, so edits made in it must reach m_doc first.
        if (m_ready)
            ReadPage(false);
        m_design = designMode;
        ShowDocument();
    }
    ShowEditor(m_visible);
    CallAfter([this] { Notify(kEditorUpdateUi); });
}

bool CHtmlEditor::Navigate(const std::wstring& url)
{
    if (m_sourceMode || !m_view)
        return false;
    SetSourceMode(false, false);
    // Must follow SetSourceMode, which may call ShowDocument and overwrite the expected address.
    m_ownLoad = url;
    m_view->LoadUrl(url);
    return true;
}

int CHtmlEditor::GetMshtmlVersion()
{
    return kvweb::EngineVersion();
}

// Accepts a plain file name beside the executable: a slash or two dots in it is refused, as is a
// file that does not exist.
bool CHtmlEditor::NavigateResource(const std::wstring& name)
{
    if (m_variant == EditorVariant::Older || name.empty() || name.find(L"..") != std::wstring::npos ||
        name.find(L'/') != std::wstring::npos)
        return false;
    const wxFileName file(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(), name);
    return file.FileExists() && Navigate(wxFileSystem::FileNameToURL(file).ToStdWstring());
}

bool CHtmlEditor::SaveAs()
{
    wxFileDialog dialog(this, wxEmptyString, wxStandardPaths::Get().GetDocumentsDir(), L"DhtmlEdit.htm",
                        L"HTML (*.htm;*.html)|*.htm;*.html", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Binary mode keeps the line ends exactly as they are in the markup.
    std::ofstream out(dialog.GetPath().utf8_string(), std::ios::binary);
    out << WideToUtf8(GetHtml());
    return static_cast<bool>(out);
}

// The page has already cancelled the browser's action for these keys, so a letter not handled here
// does nothing.
void CHtmlEditor::OnKey(wchar_t key)
{
    if (GetEditMode() != IDM_EDITMODE)
        return;
    switch (key) {
    case L'T':
        AtSelection([](CEditorDocument& d) { return d.InsertTable(2, 2); });
        break;
    case L'R':
        AtSelection([](CEditorDocument& d) {
            // Outside a table this returns false, so AtSelection leaves the body as it is.
            if (!d.GetSelectedCell().IsValid())
                return false;
            d.InsertRow(true);
            return true;
        });
        break;
    case L'O':
        AtSelection([](CEditorDocument& d) {
            if (!d.GetSelectedCell().IsValid())
                return false;
            d.InsertColumn(true);
            return true;
        });
        break;
    case L'H':
        ExecCommand(IDM_HORIZONTALLINE, std::int32_t{0}, true);
        break;
    case L'S':
        SaveAs();
        break;
    default:
        break;  // Ctrl+N: the browser's new window stays suppressed
    }
}

// Tidies up after Enter in two steps. If Enter (13) produced paragraphs, they become divisions and
// the flag is set; the next key release that converts nothing removes empty fonts once and clears
// it. Each step returns false when its count is 0, which spares the page a new body.
void CHtmlEditor::OnKeyUp(int keyCode)
{
    if (GetEditMode() != IDM_EDITMODE)
        return;
    if (keyCode == 13) {
        bool converted = false;
        AtSelection([&converted](CEditorDocument& d) { return converted = d.ConvertParagraphsToDivisions() > 0; });
        if (converted) {
            m_enterFixupPending = true;
            return;
        }
    }
    if (m_enterFixupPending) {
        m_enterFixupPending = false;
        AtSelection([](CEditorDocument& d) { return d.RemoveEmptyFonts() > 0; });
    }
}

// The bridge has already cancelled the browser's paste, so markup over the limit inserts nothing
// at all. The rest is cleaned before it enters the page.
void CHtmlEditor::OnPaste(const std::wstring& html)
{
    if (GetEditMode() != IDM_EDITMODE || html.size() > kMaxEditorHtmlBytes)
        return;
    Script(L"kvEditor.insert(" + ScriptText(CleanHtmlFragment(html)) + L")");
    Notify(kEditorCleaned);
}
