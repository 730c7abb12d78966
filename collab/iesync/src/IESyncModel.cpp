/*
 * Decides which tab an address lands in, which tab is shown and what the other members are told.
 * Local actions change the panes and send commands; received commands change them without sending,
 * though the page load they start is reported later by OnNavigateComplete. Panes live in m_panes,
 * and m_active points into that list or is null. CreatePane, ActivatePane and RemovePane keep the
 * two in step and notify the view after the change.
 */
#include "iesync/IESyncModel.h"

#include <algorithm>
#include <cwctype>

#include "base/Ssrc.h"
#include "base/TextConv.h"

// An empty generator is replaced here, because calling an empty std::function throws.
CIESyncModel::CIESyncModel(IIESyncView& view, SendFn send, IndexFn newIndex, LogFn log)
    : m_view(view),
      m_send(std::move(send)),
      m_newIndex(newIndex ? std::move(newIndex) : IndexFn(&GenerateSSRC)),
      m_log(std::move(log))
{
}

CIESyncModel::~CIESyncModel() = default;

void CIESyncModel::SendPacket(CCmdPacket& packet)
{
    if (m_send)
        m_send(packet);
}

bool CIESyncModel::IsRemoteUrlAllowed(const std::wstring& url)
{
    std::wstring scheme;
    const std::size_t colon = url.find(L':');
    if (colon == std::wstring::npos)
        return false;
    for (wchar_t c : url.substr(0, colon))
        scheme += static_cast<wchar_t>(std::towlower(c));
    return scheme == L"http" || scheme == L"https";
}

// A title of 10 characters stays whole; one of 11 becomes its first 10 plus three dots.
std::wstring CIESyncModel::TabCaption(const std::wstring& title)
{
    if (title.size() <= kCaptionChars)
        return title;
    return title.substr(0, kCaptionChars) + L"...";
}

CIESyncPane* CIESyncModel::FindPaneByIndex(std::uint32_t numberindex) const
{
    for (const auto& p : m_panes)
        if (p->numberindex == numberindex)
            return p.get();
    return nullptr;
}

// Matches the last reported address exactly; a tab that has not reported one yet is not found by
// its pending address.
CIESyncPane* CIESyncModel::FindPaneByUrl(const std::wstring& url) const
{
    for (const auto& p : m_panes)
        if (p->lastUrl == url)
            return p.get();
    return nullptr;
}

CIESyncPane* CIESyncModel::CreatePane(bool mayOpenPopups, std::uint32_t numberindex, bool broadcast)
{
    auto pane = std::make_unique<CIESyncPane>();
    pane->mayOpenPopups = mayOpenPopups;
    pane->numberindex = numberindex;
    pane->broadcast = broadcast;
    pane->caption = kLoadingCaption;
    // The pane joins the list only with a browser in place, which lets other methods use
    // pane->browser untested.
    pane->browser = m_view.CreateBrowser(*pane);
    if (!pane->browser)
        return nullptr;
    CIESyncPane* made = pane.get();
    m_panes.push_back(std::move(pane));
    m_view.TabsChanged();
    // Only the first tab is shown by itself; a later one stays hidden until something activates
    // it.
    if (m_panes.size() == 1)
        ActivatePane(made);
    return made;
}

void CIESyncModel::ActivatePane(CIESyncPane* pane)
{
    m_active = pane;
    m_view.PaneActivated(pane);
    m_view.TabsChanged();
}

void CIESyncModel::ShowAndAnnounce(CIESyncPane* pane)
{
    if (!pane)
        return;
    ActivatePane(pane);
    SendShow(pane->numberindex, pane->lastUrl);
}

CIESyncPane* CIESyncModel::RemovePane(CIESyncPane* pane)
{
    auto it = std::find_if(m_panes.begin(), m_panes.end(), [pane](const auto& p) { return p.get() == pane; });
    if (it == m_panes.end())
        return m_panes.empty() ? nullptr : m_panes.front().get();
    // The pane's window goes with its browser; the model forgets it first,
    // so nothing the window does on the way out reaches a dead pane.
    std::unique_ptr<CIESyncPane> gone = std::move(*it);
    m_panes.erase(it);
    // The shown pane is cleared before its browser is destroyed, so m_active never points to a
    // destroyed pane. Choosing the next tab is left to the caller.
    if (m_active == pane) {
        m_active = nullptr;
        m_view.PaneActivated(nullptr);
    }
    gone.reset();
    m_view.TabsChanged();
    return m_panes.empty() ? nullptr : m_panes.front().get();
}

void CIESyncModel::Navigate(const std::wstring& url)
{
    // An address already open is brought to the front instead of being loaded twice, and nothing
    // is sent.
    if (CIESyncPane* open = FindPaneByUrl(url)) {
        ActivatePane(open);
        return;
    }
    if (CIESyncPane* pane = CreatePane(true, m_newIndex(), true))
        pane->browser->Navigate(url);
}

void CIESyncModel::LogOnce(bool& said, const std::string& text)
{
    // Each kind of refusal has its own flag, so repeated bad commands cannot flood the log.
    // Without a logger the flag stays unset.
    if (said || !m_log)
        return;
    said = true;
    m_log(text);
}

void CIESyncModel::OnIESyncPacket(const CCmdPacket& packet)
{
    const std::uint8_t cmd = packet.GetAttribUC("iesync_cmd");
    const std::uint32_t numberindex = packet.GetAttribUL("numberindex");
    if (cmd == IESYNC_CLOSE) {
        if (CIESyncPane* pane = FindPaneByIndex(numberindex))
            RemovePane(pane);
        return;
    }
    if (cmd != IESYNC_NAVIGATE && cmd != IESYNC_SHOW) {
        LogOnce(m_saidCommand, "co-browsing: a command of unknown kind ignored");
        return;
    }
    const std::string raw = packet.GetAttrib("url");
    // Counts bytes of the ANSI text, before conversion: 2048 pass, 2049 are refused.
    if (raw.size() > kMaxUrl) {
        LogOnce(m_saidLength, "co-browsing: an address longer than 2048 characters ignored");
        return;
    }
    const std::wstring url = PA2W(raw);
    // Another member's command never opens a local file, a script or an
    // inline document here.
    if (!IsRemoteUrlAllowed(url)) {
        LogOnce(m_saidScheme, "co-browsing: an address other than http or https ignored");
        return;
    }
    CIESyncPane* pane = FindPaneByIndex(numberindex);
    if (!pane) {
        // Takes over the sender's tab id, so later commands find this tab. Its pop-ups are refused
        // here.
        pane = CreatePane(false, numberindex, true);
        if (!pane)
            return;
        pane->browser->Navigate(url);
    } else if (pane->lastUrl != url) {
        // A tab already at the address is not reloaded; a show command then merely activates it.
        pane->browser->Navigate(url);
    }
    if (cmd == IESYNC_SHOW)
        ActivatePane(pane);
}

void CIESyncModel::CloseCurrentPane()
{
    CIESyncPane* pane = m_active;
    if (!pane)
        return;
    // Copied first, as RemovePane destroys the pane. With tabs 5 and 9 open and 9 shown, close 9
    // is sent and then show 5; after the last tab only the close goes out.
    const std::uint32_t numberindex = pane->numberindex;
    CIESyncPane* next = RemovePane(pane);
    SendClose(numberindex);
    ShowAndAnnounce(next);
}

void CIESyncModel::OnTabClicked(CIESyncPane* pane)
{
    ShowAndAnnounce(pane);
}

void CIESyncModel::CloseAllPanes()
{
    // Cleared before the panes, so no call arriving during their destruction finds a dangling
    // active tab.
    m_active = nullptr;
    m_panes.clear();
    m_view.PaneActivated(nullptr);
    m_view.TabsChanged();
}

void CIESyncModel::OnNavigateComplete(CIESyncPane& pane, const std::wstring& locationUrl)
{
    if (!pane.broadcast)
        return;
    std::wstring url = locationUrl;
    const auto blank = [](wchar_t c) { return std::iswspace(c) != 0; };
    url.erase(url.begin(), std::find_if_not(url.begin(), url.end(), blank));
    url.erase(std::find_if_not(url.rbegin(), url.rend(), blank).base(), url.end());
    // Ends the exchange between members: when the answer to a navigation returns to a tab already
    // at that address, no further command follows.
    if (url.empty() || url == pane.lastUrl)
        return;
    pane.lastUrl = url;
    SendNavigate(pane.numberindex, url);
}

void CIESyncModel::OnTitleChange(CIESyncPane& pane, const std::wstring& title)
{
    pane.caption = TabCaption(title);
    m_view.TabsChanged();
}

bool CIESyncModel::OnNewWindow(CIESyncPane& pane, const std::wstring& url)
{
    if (!pane.mayOpenPopups)
        return false;
    // The pop-up's tab inherits the opener's broadcast setting and gets a fresh id of its own.
    CIESyncPane* popup = CreatePane(true, m_newIndex(), pane.broadcast);
    if (!popup)
        return false;
    // The engine gives no window object for the pop-up: the new tab loads
    // its address, and the pop-up loses its opener.
    popup->browser->Navigate(url);
    return true;
}

void CIESyncModel::OnCommandState(CIESyncPane& pane, bool canGoBack, bool canGoForward)
{
    pane.canGoBack = canGoBack;
    pane.canGoForward = canGoForward;
}

void CIESyncModel::OnPaneClosing(std::uint32_t numberindex)
{
    // Looked up by id, so a report for a tab already removed has no effect.
    if (CIESyncPane* pane = FindPaneByIndex(numberindex))
        RemovePane(pane);
}

void CIESyncModel::Back()
{
    // canGoBack is the state last reported through OnCommandState; without it, or without a shown
    // tab, the click is ignored.
    if (m_active && m_active->canGoBack)
        m_active->browser->GoBack();
}

void CIESyncModel::Forward()
{
    if (m_active && m_active->canGoForward)
        m_active->browser->GoForward();
}

void CIESyncModel::Stop()
{
    if (m_active)
        m_active->browser->Stop();
}

void CIESyncModel::Refresh()
{
    if (m_active)
        m_active->browser->Refresh();
}
