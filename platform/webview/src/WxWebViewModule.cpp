// libKVWebView.so: the browser window over wxWebView. Only this module links
// the web view library of wx, and through it WebKitGTK.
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
        if (m_view)
            m_view->Destroy();
    }
    wxWindow* Window() const override { return m_view.get(); }
    void LoadUrl(const std::wstring& url) override
    {
        if (m_view)
            m_view->LoadURL(url);
    }

private:
    wxWeakRef<wxWebView> m_view;
    WebViewEvents m_events;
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
