// libKVWebView.so: the browser window over wxWebView. Only this module links
// the web view library of wx, and through it WebKitGTK.
#include <glib-object.h>

#include <wx/webview.h>
#include <wx/weakref.h>

#include "WebViewModuleEntry.h"

namespace {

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
    }
    ~CWxWebView() override
    {
        // The handlers above reach this object: the window goes with it.
        if (m_view) {
            if (m_dialogHandler != 0)
                g_signal_handler_disconnect(m_view->GetNativeBackend(), m_dialogHandler);
            m_view->Destroy();
        }
    }
    wxWindow* Window() const override { return m_view.get(); }
    void LoadUrl(const std::wstring& url) override
    {
        if (m_view)
            m_view->LoadURL(url);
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
    static gboolean OnScriptDialog(GObject*, gpointer, gpointer self)
    {
        auto* me = static_cast<CWxWebView*>(self);
        if (!me->m_silent)
            return FALSE;
        if (me->m_events.silencedDialog)
            me->m_events.silencedDialog();
        return TRUE;
    }

    wxWeakRef<wxWebView> m_view;
    WebViewEvents m_events;
    bool m_silent = false;
    gulong m_dialogHandler = 0;
};

bool EngineAvailable()
{
    return wxWebView::IsBackendAvailable(wxWebViewBackendDefault);
}

IWebView* Create(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, WebViewEvents events)
{
    wxWebView* view = wxWebView::New(parent, id, kvweb::kBlankUrl, pos, size);
    if (!view)
        return nullptr;
    return new CWxWebView(view, std::move(events));
}

}  // namespace

extern "C" __attribute__((visibility("default")))
const kvweb::WebViewModuleEntry KVWebViewModule = {kvweb::kWebViewModuleVersion, &EngineAvailable, &Create};
