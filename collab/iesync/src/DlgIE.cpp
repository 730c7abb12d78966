#include "DlgIE.h"

namespace {

// 174 x 92 dialog units of Tahoma 8.
constexpr int kWidth = 261, kHeight = 150;

}  // namespace

CDlgIE::CDlgIE(wxWindow* parent, CIESyncModel& model, CIESyncPane& pane)
    : m_model(model),
      m_pane(pane),
      m_wnd(new wxPanel(parent, IDD, wxDefaultPosition, wxSize(kWidth, kHeight), wxBORDER_NONE)),
      m_web(m_wnd, CWebNavigator::RULE::UNLESS_LOADING)
{
    m_wnd->Hide();
    WebViewEvents events;
    // The main frame reached an address: back and forward are read anew and
    // the address is reported.
    events.navigated = [this](const std::wstring&) {
        IWebView* browser = m_web.Browser();
        if (!browser)
            return;
        m_model.OnCommandState(m_pane, browser->CanGoBack(), browser->CanGoForward());
        m_model.OnNavigateComplete(m_pane, browser->CurrentUrl());
        FitBrowser();
    };
    events.titleChanged = [this](const std::wstring& title) { m_model.OnTitleChange(m_pane, title); };
    events.newWindow = [this](const std::wstring& url) { m_model.OnNewWindow(m_pane, url); };
    // Reported from the loop: the pane goes with it.
    events.closing = [this] { m_model.OnPaneClosing(m_pane.numberindex); };
    m_web.SetPageEvents(std::move(events));
}

CDlgIE::~CDlgIE()
{
    m_wnd->Destroy();
}

void CDlgIE::Navigate(const std::wstring& url)
{
    m_web.Navigate(url);
}

void CDlgIE::GoBack()
{
    if (IWebView* b = m_web.Browser())
        b->GoBack();
}

void CDlgIE::GoForward()
{
    if (IWebView* b = m_web.Browser())
        b->GoForward();
}

void CDlgIE::Stop()
{
    if (IWebView* b = m_web.Browser())
        b->Stop();
}

void CDlgIE::Refresh()
{
    if (IWebView* b = m_web.Browser())
        b->Reload();
}
