#pragma once
// A browser window of the web engine (WebKitGTK through wxWebView) for the
// suite's web panes. The engine, its JavaScript engine and the media and
// speech libraries it pulls in weigh tens of megabytes once mapped, so they
// are not linked: they come in with the module libKVWebView.so, which the
// first CreateWebView (or EngineAvailable) loads. A process that never
// shows a page never maps them.
//
// Threads: user-interface thread only.
#include <functional>
#include <memory>
#include <string>

#include <wx/gdicmn.h>

class wxWindow;

class IWebView {
public:
    // Destroys the browser window unless its parent already has.
    virtual ~IWebView() = default;
    // The browser window, a child of the parent it was made with; null once
    // the parent has destroyed it.
    virtual wxWindow* Window() const = 0;
    virtual void LoadUrl(const std::wstring& url) = 0;
    // Shows a document given as text (UTF-8); baseUrl is its address, which
    // its relative addresses and its events name.
    virtual void LoadHtml(const std::string& utf8, const std::wstring& baseUrl) = 0;
    // Off: the scripts a page brings (script elements, handler attributes,
    // javascript: addresses) never run; this layer's own (user scripts,
    // RunScript, the message handlers) still do. On at creation.
    virtual void SetPageScripts(bool enabled) = 0;
    // A script run in every page loaded from now on, before the page's own
    // content (atStart) or once its document is parsed.
    virtual bool AddUserScript(const std::wstring& script, bool atStart) = 0;
    // What a page script posts with
    // window.webkit.messageHandlers.<name>.postMessage(text) reaches handler,
    // as text, on the user-interface thread. False when the engine has no
    // such channel or the name is taken.
    virtual bool AddScriptMessageHandler(const std::wstring& name,
                                         std::function<void(const std::wstring& message)> handler) = 0;
    // Silent: the page's script dialogs (alert, confirm, prompt) are
    // answered at once without showing anything, as cancelled; the script
    // goes on.
    virtual void SetSilent(bool silent) = 0;
    // Every page loaded from now on hides its overflow: no scroll bars,
    // whatever the page's size.
    virtual void HideOverflow() = 0;
    // Runs a script in the current page and gives its result as text; false
    // when it failed. Waits for the engine (the event loop runs meanwhile).
    virtual bool RunScript(const std::wstring& script, std::wstring* result) = 0;
    // The address of the main frame's document.
    virtual std::wstring CurrentUrl() const = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Stop() = 0;
    virtual void Reload() = 0;
};

struct WebViewEvents {
    // A navigation was committed; the address it reached.
    std::function<void(const std::wstring& url)> navigated;
    // A document finished loading.
    std::function<void(const std::wstring& url)> loaded;
    // A script dialog was answered without showing it (silent browsers).
    std::function<void()> silencedDialog;
    // The page's title changed.
    std::function<void(const std::wstring& title)> titleChanged;
    // A page asked for a new window at that address (a link with a target
    // or window.open); the browser itself opens nothing. The engine hands
    // over no window object, so a page opened this way has no opener.
    std::function<void(const std::wstring& url)> newWindow;
    // The page closed its window (window.close()).
    std::function<void()> closing;
    // A navigation of the page or of one of its frames is about to start;
    // false stops it before anything is asked of the network.
    std::function<bool(const std::wstring& url)> navigating;
};

namespace kvweb {

struct WebViewModuleEntry;

// The page a new browser shows first; its events name this address.
inline constexpr const wchar_t* kBlankUrl = L"about:blank";

// Loads the module (once) and asks whether the engine can make a browser.
bool EngineAvailable();
// A browser at pos, size inside parent, showing kBlankUrl; null when the
// engine is not available.
std::unique_ptr<IWebView> CreateWebView(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                                        WebViewEvents events);
// Why the module could not be loaded; empty while it is loaded or untried.
std::string EngineError();
// The engine's version as major * 10 + minor (WebKitGTK 2.44 gives 64), 0
// when the engine is not available.
int EngineVersion();

// The loading itself, for a module of any name: EngineAvailable and
// CreateWebView use one over "libKVWebView.so", found as the suite's shared
// libraries are. A module that fails to load is not tried again; a loaded
// one stays for the life of the process (the engine keeps threads and
// types registered with GLib that an unload would leave dangling).
class CWebViewLoader {
public:
    explicit CWebViewLoader(std::string moduleName);

    bool EngineAvailable();
    std::unique_ptr<IWebView> CreateWebView(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                                            WebViewEvents events);
    const std::string& Error() const { return m_error; }
    int EngineVersion();

private:
    const WebViewModuleEntry* Load();

    std::string m_moduleName;
    bool m_tried = false;
    const WebViewModuleEntry* m_entry = nullptr;
    std::string m_error;
};

}  // namespace kvweb
