#include "uibase/WebPane.h"

#include <wx/stattext.h>

namespace {

void ShowNoEngineLine(wxWindow* host)
{
    new wxStaticText(host, wxID_ANY, L"无法显示网页：没有可用的浏览器组件", wxPoint(8, 8));
}

}  // namespace

CWebPane::CWebPane(wxWindow* host, CWebNavigator::RULE rule, std::function<void()> navigated)
    : m_host(host), m_navigator(rule), m_navigated(std::move(navigated))
{
    host->Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        Layout();
    });
}

bool CWebPane::MakeBrowser()
{
    // The web engine is loaded and starts its processes and threads with
    // the first browser: a pane that is never asked for a page costs
    // nothing.
    if (m_browser || m_noEngine)
        return m_browser != nullptr;
    WebViewEvents events;
    // The navigation-completed notice of the browser.
    // The blank page the browser starts with completes on its own time,
    // perhaps after the pane's first navigation has begun: it says nothing
    // about the page asked for.
    events.navigated = [this](const std::wstring& url) {
        if (url != kvweb::kBlankUrl || m_navigator.CurrentUrl() == kvweb::kBlankUrl)
            m_navigator.Completed();
        if (url != kvweb::kBlankUrl && m_pageEvents.navigated)
            m_pageEvents.navigated(url);
    };
    events.loaded = [this](const std::wstring& url) {
        if (url == kvweb::kBlankUrl)
            return;
        ++m_loaded;
        if (m_pageEvents.loaded)
            m_pageEvents.loaded(url);
    };
    events.silencedDialog = [this] { ++m_silenced; };
    events.titleChanged = m_pageEvents.titleChanged;
    events.newWindow = m_pageEvents.newWindow;
    events.closing = m_pageEvents.closing;
    m_browser = kvweb::CreateWebView(m_host, IDC_BROWSER, wxPoint(-2, -2), m_host->GetClientSize() + wxSize(2, 2),
                                     std::move(events));
    if (!m_browser) {
        m_noEngine = true;
        ShowNoEngineLine(m_host);
        return false;
    }
    if (m_silent)
        m_browser->SetSilent(true);
    if (m_hideOverflow)
        m_browser->HideOverflow();
    return true;
}

void CWebPane::SetSilent(bool silent)
{
    m_silent = silent;
    if (m_browser)
        m_browser->SetSilent(silent);
}

void CWebPane::SetHideOverflow(bool hide)
{
    const bool was = m_hideOverflow;
    m_hideOverflow = hide;
    // A rule in place stays for the browser's pages: the engine keeps its
    // user scripts.
    if (m_browser && hide && !was)
        m_browser->HideOverflow();
}

bool CWebPane::Navigate(const std::wstring& url)
{
    if (!m_navigator.Request(url))
        return false;
    ++m_navigations;
    if (MakeBrowser())
        m_browser->LoadUrl(url);
    if (m_navigated)
        m_navigated();
    return true;
}

void CWebPane::Layout()
{
    wxWindow* window = m_browser ? m_browser->Window() : nullptr;
    if (!window)
        return;
    const wxSize client = m_host->GetClientSize();
    window->SetSize(-2, -2, client.x + 2, client.y + 2);
}
