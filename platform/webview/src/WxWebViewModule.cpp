// libKVWebView.so: the browser window over wxWebView. Only this module links
// the web view library of wx, and through it WebKitGTK.
#include <dlfcn.h>
#include <glib-object.h>

#include <map>

#include <wx/app.h>
#include <wx/webview.h>
#include <wx/weakref.h>

#include "WebViewModuleEntry.h"

namespace {

const wchar_t* const kCloseHandler = L"kvclose";
const wchar_t* const kCloseScript =
    L"window.close = function () { window.webkit.messageHandlers.%s.postMessage('%s'); };";

class CWxWebView final : public IWebView {
public:
    CWxWebView(wxWebView* view, WebViewEvents events) : m_view(view), m_events(std::move(events))
    {
        view->Bind(wxEVT_WEBVIEW_NAVIGATED, [this](wxWebViewEvent& ev) {
            if (m_events.navigated)
                m_events.navigated(ev.GetURL().ToStdWstring());
            ev.Skip();
        });
        view->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& ev) {
            if (m_events.loaded)
                m_events.loaded(ev.GetURL().ToStdWstring());
            ev.Skip();
        });
        view->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, [this](wxWebViewEvent& ev) {
            if (m_events.titleChanged)
                m_events.titleChanged(ev.GetString().ToStdWstring());
            ev.Skip();
        });
        view->Bind(wxEVT_WEBVIEW_NAVIGATING, [this](wxWebViewEvent& ev) {
            if (m_events.navigating && !m_events.navigating(ev.GetURL().ToStdWstring()))
                ev.Veto();
            else
                ev.Skip();
        });
        view->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, [this](wxWebViewEvent& ev) { OnScriptMessage(ev); });
        view->Bind(wxEVT_WEBVIEW_NEWWINDOW, [this](wxWebViewEvent& ev) {
            if (m_events.newWindow)
                m_events.newWindow(ev.GetURL().ToStdWstring());
        });
        // wx has no event for a page closing its window: the engine's own
        // "close" signal on its view says it. The engine lets a page close
        // only a window a script opened; a page of a tab asking to close
        // still means its tab, so window.close() reports here as well.
        if (m_events.closing) {
            if (gpointer native = view->GetNativeBackend())
                m_closeHandler = g_signal_connect(native, "close", G_CALLBACK(&CWxWebView::OnClose), this);
            if (view->AddScriptMessageHandler(kCloseHandler))
                view->AddUserScript(wxString::Format(kCloseScript, kCloseHandler, kCloseHandler),
                                    wxWEBVIEW_INJECT_AT_DOCUMENT_START);
        }
    }
    ~CWxWebView() override
    {
        // The handlers above reach this object: the window goes with it.
        if (m_view) {
            if (m_dialogHandler != 0)
                g_signal_handler_disconnect(m_view->GetNativeBackend(), m_dialogHandler);
            if (m_closeHandler)
                g_signal_handler_disconnect(m_view->GetNativeBackend(), m_closeHandler);
            m_view->Destroy();
        }
    }
    std::wstring CurrentUrl() const override
    {
        return m_view ? m_view->GetCurrentURL().ToStdWstring() : std::wstring();
    }
    bool CanGoBack() const override { return m_view && m_view->CanGoBack(); }
    bool CanGoForward() const override { return m_view && m_view->CanGoForward(); }
    void GoBack() override
    {
        if (m_view)
            m_view->GoBack();
    }
    void GoForward() override
    {
        if (m_view)
            m_view->GoForward();
    }
    void Stop() override
    {
        if (m_view)
            m_view->Stop();
    }
    void Reload() override
    {
        if (m_view)
            m_view->Reload();
    }
    wxWindow* Window() const override { return m_view.get(); }
    void LoadUrl(const std::wstring& url) override
    {
        if (m_view)
            m_view->LoadURL(url);
    }
    void LoadHtml(const std::string& utf8, const std::wstring& baseUrl) override
    {
        if (m_view)
            m_view->SetPage(wxString::FromUTF8(utf8.data(), utf8.size()), baseUrl);
    }
    void SetPageScripts(bool enabled) override
    {
        // WebKit's "enable-javascript-markup": without it the parser drops
        // every script element, handler attribute and javascript: address,
        // while scripts run through the engine's own interfaces still work.
        if (!m_view || !m_view->GetNativeBackend())
            return;
        // The view's settings object is not one of its readable properties;
        // the engine, loaded with this module, hands it out by name.
        using GetSettings = GObject* (*)(gpointer view);
        static const auto getSettings =
            reinterpret_cast<GetSettings>(dlsym(RTLD_DEFAULT, "webkit_web_view_get_settings"));
        if (GObject* settings = getSettings ? getSettings(m_view->GetNativeBackend()) : nullptr)
            g_object_set(settings, "enable-javascript-markup", enabled ? TRUE : FALSE, nullptr);
    }
    bool AddUserScript(const std::wstring& script, bool atStart) override
    {
        return m_view && m_view->AddUserScript(
                             script, atStart ? wxWEBVIEW_INJECT_AT_DOCUMENT_START : wxWEBVIEW_INJECT_AT_DOCUMENT_END);
    }
    bool AddScriptMessageHandler(const std::wstring& name,
                                 std::function<void(const std::wstring& message)> handler) override
    {
        if (!m_view || name.empty() || name == kCloseHandler || m_handlers.count(name) ||
            !m_view->AddScriptMessageHandler(name))
            return false;
        m_handlers[name] = std::move(handler);
        return true;
    }
    void SetSilent(bool silent) override
    {
        m_silent = silent;
        if (!m_view || m_dialogHandler != 0)
            return;
        // The engine's "script-dialog" signal: a handler that returns true
        // has answered the dialog, and the engine shows none.
        m_dialogHandler = g_signal_connect(m_view->GetNativeBackend(), "script-dialog",
                                           G_CALLBACK(&CWxWebView::OnScriptDialog), this);
    }
    void HideOverflow() override
    {
        // Injected before the page's own content: the rule is in place when
        // the first layout happens, so no scroll bar ever shows.
        static const wchar_t* const kScript =
            L"(function(){var add=function(){var s=document.createElement('style');"
            L"s.textContent='html,body{overflow:hidden !important;}';"
            L"(document.head||document.documentElement).appendChild(s);};"
            L"if(document.documentElement)add();"
            L"else document.addEventListener('readystatechange',add,{once:true});})();";
        if (m_view)
            m_view->AddUserScript(kScript, wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    }
    bool RunScript(const std::wstring& script, std::wstring* result) override
    {
        if (!m_view)
            return false;
        wxString out;
        const bool ok = m_view->RunScript(script, &out);
        if (result)
            *result = out.ToStdWstring();
        return ok;
    }

private:
    void OnScriptMessage(wxWebViewEvent& ev)
    {
        const std::wstring name = ev.GetMessageHandler().ToStdWstring();
        const std::wstring body = ev.GetString().ToStdWstring();
        // Some wx versions leave the handler's name out of the event: the
        // close script's message names it too.
        if (name == kCloseHandler || (name.empty() && body == kCloseHandler)) {
            if (m_events.closing)
                OnClose(nullptr, this);
            return;
        }
        auto it = m_handlers.find(name);
        if (it == m_handlers.end() && name.empty() && m_handlers.size() == 1)
            it = m_handlers.begin();
        if (it != m_handlers.end() && it->second)
            it->second(body);
    }
    static gboolean OnScriptDialog(GObject*, gpointer, gpointer self)
    {
        auto* me = static_cast<CWxWebView*>(self);
        if (!me->m_silent)
            return FALSE;
        if (me->m_events.silencedDialog)
            me->m_events.silencedDialog();
        return TRUE;
    }
    static void OnClose(gpointer, gpointer self)
    {
        // Reported from the loop, not from inside the engine's signal: the
        // handler may well destroy this browser.
        // The call is the application's, not the view's, so that the view
        // may go while it runs; a view gone meanwhile says nothing.
        auto* me = static_cast<CWxWebView*>(self);
        if (me->m_view && wxTheApp)
            wxTheApp->CallAfter([view = me->m_view, me] {
                if (view && me->m_events.closing)
                    me->m_events.closing();
            });
    }

    wxWeakRef<wxWebView> m_view;
    WebViewEvents m_events;
    bool m_silent = false;
    gulong m_dialogHandler = 0;
    gulong m_closeHandler = 0;
    std::map<std::wstring, std::function<void(const std::wstring&)>> m_handlers;
};

bool EngineAvailable()
{
    return wxWebView::IsBackendAvailable(wxWebViewBackendDefault);
}

// window.open asks the engine for a new view, which this engine answers
// for wx by aborting the process when none is made. A link with a target
// asks the same as a navigation decision, which comes to us as a new-window
// event: pages that want a window get such a link, clicked for them.
const wchar_t* const kOpenAsLink =
    L"window.open = function (url) {"
    L"  var a = document.createElement('a');"
    L"  a.href = url === undefined ? 'about:blank' : String(url);"
    L"  a.target = '_blank';"
    L"  a.style.display = 'none';"
    L"  (document.body || document.documentElement).appendChild(a);"
    L"  a.click();"
    L"  a.remove();"
    L"  return null;"
    L"};";

IWebView* Create(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, WebViewEvents events)
{
    wxWebView* view = wxWebView::New(parent, id, kvweb::kBlankUrl, pos, size);
    if (!view)
        return nullptr;
    if (events.newWindow)
        view->AddUserScript(kOpenAsLink, wxWEBVIEW_INJECT_AT_DOCUMENT_START);
    return new CWxWebView(view, std::move(events));
}

bool EngineVersion(int& major, int& minor)
{
    if (!EngineAvailable())
        return false;
    const wxVersionInfo info = wxWebView::GetBackendVersionInfo();
    major = info.GetMajor();
    minor = info.GetMinor();
    return major > 0 || minor > 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const kvweb::WebViewModuleEntry KVWebViewModule = {
    kvweb::kWebViewModuleVersion, &EngineAvailable, &Create, &EngineVersion};
