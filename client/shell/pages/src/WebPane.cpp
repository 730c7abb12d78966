#include "shell/WebPane.h"

#include <wx/stattext.h>
#include <wx/webview.h>

namespace {

void ShowNoEngineLine(wxWindow* host)
{
    new wxStaticText(host, wxID_ANY, L"无法显示网页：没有可用的浏览器组件", wxPoint(8, 8));
}

}  // namespace

CWebPane::CWebPane(wxWindow* host, CWebNavigator::RULE rule, std::function<void()> navigated)
    : m_host(host), m_navigator(rule), m_navigated(std::move(navigated))
{
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) {
        m_noEngine = true;
        ShowNoEngineLine(host);
        return;
    }
    host->Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        Layout();
    });
}

bool CWebPane::MakeBrowser()
{
    // The web engine starts its processes and threads with its first view:
    // a pane that is never asked for a page costs nothing.
    if (m_browser || m_noEngine)
        return m_browser != nullptr;
    m_browser = wxWebView::New(m_host, IDC_BROWSER, wxWebViewDefaultURLStr, wxPoint(-2, -2),
                               m_host->GetClientSize() + wxSize(2, 2));
    if (!m_browser) {
        m_noEngine = true;
        ShowNoEngineLine(m_host);
        return false;
    }
    // The navigation-completed notice of the browser.
    // The blank page the browser starts with completes on its own time,
    // perhaps after the pane's first navigation has begun: it says nothing
    // about the page asked for.
    m_browser->Bind(wxEVT_WEBVIEW_NAVIGATED, [this](wxWebViewEvent& ev) {
        if (ev.GetURL() != wxWebViewDefaultURLStr || m_navigator.CurrentUrl() == wxWebViewDefaultURLStr)
            m_navigator.Completed();
        ev.Skip();
    });
    m_browser->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& ev) {
        if (ev.GetURL() != wxWebViewDefaultURLStr)
            ++m_loaded;
        ev.Skip();
    });
    return true;
}

bool CWebPane::Navigate(const std::wstring& url)
{
    if (!m_navigator.Request(url))
        return false;
    ++m_navigations;
    if (MakeBrowser())
        m_browser->LoadURL(url);
    if (m_navigated)
        m_navigated();
    return true;
}

void CWebPane::Layout()
{
    if (!m_browser)
        return;
    const wxSize client = m_host->GetClientSize();
    m_browser->SetSize(-2, -2, client.x + 2, client.y + 2);
}
