#pragma once
// The rich-text editor of the work-log, memo and system-message dialogs, and
// the read-only viewer of what other users sent: the web engine's browser
// (design mode on to compose, off to view) and a source view. The live
// document is the page's; the editor reads it whole, works on it with
// CEditorDocument and writes it back. Everything that enters is cleaned
// first, and the page runs no script of its own and loads nothing but the
// document: a content policy leads its head and every navigation but the
// editor's own is refused (a link clicked in a viewer goes to the desktop's
// browser).
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/panel.h>

#include "htmleditor/EditorDocument.h"
#include "htmleditor/EditorText.h"

class IWebView;
class wxTextCtrl;

// What the editor tells the dialog that holds it.
inline constexpr int kEditorReady = 5000;      // the document is ready the first time
inline constexpr int kEditorUpdateUi = 5001;   // the tool bar's states may have changed
inline constexpr int kEditorFocusLost = 5002;  // the browser lost the keyboard focus
inline constexpr int kEditorCleaned = 5003;    // ready the first time, and after every clean-up
inline constexpr int kEditorReadyTick = 5004;  // the document was found ready again

// The command numbers the dialogs issue.
inline constexpr int IDM_FONTNAME = 18;
inline constexpr int IDM_FONTSIZE = 19;
inline constexpr int IDM_SELECTALL = 31;
inline constexpr int IDM_BOLD = 52;
inline constexpr int IDM_FORECOLOR = 55;
inline constexpr int IDM_ITALIC = 56;
inline constexpr int IDM_JUSTIFYCENTER = 57;
inline constexpr int IDM_JUSTIFYLEFT = 59;
inline constexpr int IDM_JUSTIFYRIGHT = 60;
inline constexpr int IDM_UNDERLINE = 63;
inline constexpr int IDM_SAVEAS = 71;
inline constexpr int IDM_HYPERLINK = 2124;
inline constexpr int IDM_BROWSEMODE = 2126;
inline constexpr int IDM_EDITMODE = 2127;
inline constexpr int IDM_VIEWSOURCE = 2139;
inline constexpr int IDM_HORIZONTALLINE = 2150;
inline constexpr int IDM_GETBLOCKFMTS = 2233;
inline constexpr int IDM_BLOCKFMT = 2234;
inline constexpr int IDM_ORDERLIST = 2184;
inline constexpr int IDM_UNORDERLIST = 2185;
inline constexpr int IDM_INDENT = 2186;
inline constexpr int IDM_OUTDENT = 2187;
// The font size in pixels, the editor's own command.
inline constexpr int IDM_FONTSIZE_PX = 5005;

// Status flags of QueryCommandStatus.
inline constexpr int kCommandSupported = 1;
inline constexpr int kCommandEnabled = 2;
inline constexpr int kCommandLatched = 4;

class IHtmlEditorOwner {
public:
    virtual ~IHtmlEditorOwner() = default;
    // One of kEditorReady ... kEditorReadyTick.
    virtual void OnEditorNotify(int code) = 0;
    // Once, when the first page is up.
    virtual void OnEditorInitialised() {}
    // A link the user clicked in a viewer; the desktop's browser by default.
    virtual void OnEditorOpenLink(const std::wstring& url);
};

class CHtmlEditor : public wxPanel {
public:
    CHtmlEditor();
    ~CHtmlEditor() override;

    // Takes the placeholder's place in parent (hiding it) and loads a blank
    // page; false when the web engine or a control cannot be made.
    bool Create(wxWindow* placeholder, wxWindow* parent, IHtmlEditorOwner* owner, bool bodyOnly, bool designMode,
                EditorVariant variant);

    // Ignored (false) until the document has been ready once.
    bool MoveEditor(const wxRect& rect);
    void ShowEditor(bool visible);
    void SetSourceMode(bool source, bool designMode);
    int GetEditMode() const;
    bool IsReady() const { return m_view != nullptr && m_ready; }
    bool IsSourceMode() const { return m_sourceMode; }

    bool ExecCommand(int command, const EditorValue& value, bool showUi);
    int QueryCommandStatus(int command);
    // The pixel size (IDM_FONTSIZE_PX) and the block formats the tool bar
    // offers (IDM_GETBLOCKFMTS, one name a line) have a value here.
    bool QueryCommandValue(int command, EditorValue& value);

    // Shows html cleaned; false (nothing shown) above kMaxEditorHtmlBytes.
    bool LoadHtml(const std::wstring& html);
    // The whole document as the user left it.
    std::wstring GetHtml();
    std::uint32_t GetFontSizePx();
    // Refused while the source view is shown.
    bool Navigate(const std::wstring& url);
    // The web engine's major * 10 + minor; 0 without an engine.
    static int GetMshtmlVersion();
    // Opens a file of the program's folder.
    bool NavigateResource(const std::wstring& name);
    // Offers "DhtmlEdit.htm" in the documents folder and writes the document.
    bool SaveAs();

    // For the dialogs' tool bars and the tests.
    IWebView* View() const { return m_view.get(); }
    wxTextCtrl* SourceControl() const { return m_source; }

private:
    void OnBridgeMessage(const std::wstring& message);
    void OnReady();
    void OnKey(wchar_t key);
    void OnKeyUp(int keyCode);
    void OnPaste(const std::wstring& html);
    bool OnNavigating(const std::wstring& url);
    void ShowDocument();
    // Reads the page into m_doc; with marked, the selection markers are in it.
    bool ReadPage(bool marked);
    // The road of every change around the selection: mark it, read the page,
    // apply op, write the body back and put the selection back.
    bool AtSelection(const std::function<bool(CEditorDocument&)>& op);
    bool Script(const std::wstring& script, std::wstring* result = nullptr);
    void Notify(int code);
    void FitChildren();

    std::unique_ptr<IWebView> m_view;
    wxTextCtrl* m_source = nullptr;
    wxWindow* m_placeholder = nullptr;
    IHtmlEditorOwner* m_owner = nullptr;
    std::unique_ptr<CEditorDocument> m_doc;
    EditorVariant m_variant = EditorVariant::Full;
    bool m_bodyOnly = false;
    bool m_design = false;
    bool m_sourceMode = false;
    bool m_visible = true;
    bool m_ready = false;
    bool m_cleanupPending = false;
    bool m_enterFixupPending = false;
    // The address of the load the editor itself started; every other
    // navigation is refused.
    std::wstring m_ownLoad;
};
