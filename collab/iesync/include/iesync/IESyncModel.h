#pragma once
// The tabs of a co-browsing window and the rules by which they follow the
// leader, without a window: which tab a local or received address lands in,
// which tab is shown, what is announced to the other members, which pop-ups
// become tabs. The window makes the browser of each tab (IIESyncView) and
// hands the browsers' events back here.
//
// A tab that navigated because of a received command reports its address
// once loading finishes (its last address was not set by the command), so
// every received navigation is answered by one command 0 of that address;
// the leader's tab already holds it and does not navigate again.
//
// Threads: user-interface thread (the host's), as the window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "iesync/IESyncCmd.h"

// The browser of one tab, as the tab rules drive it.
class IIESyncBrowser {
public:
    // Destroys the tab's window.
    virtual ~IIESyncBrowser() = default;
    virtual void Navigate(const std::wstring& url) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Stop() = 0;
    virtual void Refresh() = 0;
};

struct CIESyncPane {
    bool mayOpenPopups = false;  // its pop-ups become tabs; otherwise refused
    bool broadcast = true;       // reports its new addresses with command 0
    std::uint32_t numberindex = 0;
    std::wstring lastUrl;  // the address last reported
    bool canGoBack = false;
    bool canGoForward = false;
    std::wstring caption;
    std::unique_ptr<IIESyncBrowser> browser;
};

class IIESyncView {
public:
    // The tab's window and browser; null when they cannot be made.
    virtual std::unique_ptr<IIESyncBrowser> CreateBrowser(CIESyncPane& pane) = 0;
    // Tabs were added or removed, or a caption or the checked tab changed.
    virtual void TabsChanged() = 0;
    // Show this pane (null: none) and hide the others.
    virtual void PaneActivated(CIESyncPane* pane) = 0;

protected:
    ~IIESyncView() = default;
};

class CIESyncModel : public CIESyncCmd {
public:
    static constexpr const wchar_t* kLoadingCaption = L"正在载入...";
    // A tab's caption keeps this many characters of the page title.
    static constexpr std::size_t kCaptionChars = 10;
    static constexpr int kTabWidth = 93;
    // Received addresses longer than this are ignored.
    static constexpr std::size_t kMaxUrl = 2048;

    using SendFn = std::function<void(CCmdPacket&)>;
    using IndexFn = std::function<std::uint32_t()>;
    using LogFn = std::function<void(const std::string&)>;

    // send: the host's SendIESyncPacket. newIndex: a fresh tab id for tabs
    // opened here (GenerateSSRC when empty).
    CIESyncModel(IIESyncView& view, SendFn send, IndexFn newIndex = {}, LogFn log = {});
    ~CIESyncModel() override;

    // An address of the local member (the host or the address box).
    void Navigate(const std::wstring& url);
    void OnIESyncPacket(const CCmdPacket& packet);
    // The tool bar's close button.
    void CloseCurrentPane();
    // The local member chose a tab.
    void OnTabClicked(CIESyncPane* pane);
    // Nothing is sent.
    void CloseAllPanes();

    // Events of a pane's browser.
    // The main frame finished a navigation at that address.
    void OnNavigateComplete(CIESyncPane& pane, const std::wstring& locationUrl);
    void OnTitleChange(CIESyncPane& pane, const std::wstring& title);
    // A page asks for a new window at url; true when a tab was opened for it.
    bool OnNewWindow(CIESyncPane& pane, const std::wstring& url);
    void OnCommandState(CIESyncPane& pane, bool canGoBack, bool canGoForward);
    // The page closed itself: its tab goes, nothing is sent.
    void OnPaneClosing(std::uint32_t numberindex);

    // The tool bar, on the shown tab.
    void Back();
    void Forward();
    void Stop();
    void Refresh();

    CIESyncPane* ActivePane() const { return m_active; }
    const std::vector<std::unique_ptr<CIESyncPane>>& Panes() const { return m_panes; }
    CIESyncPane* FindPaneByIndex(std::uint32_t numberindex) const;
    CIESyncPane* FindPaneByUrl(const std::wstring& url) const;

    static std::wstring TabCaption(const std::wstring& title);
    static int TabLeft(int index) { return index * kTabWidth; }
    // Only http and https addresses are taken from other members.
    static bool IsRemoteUrlAllowed(const std::wstring& url);

private:
    void SendPacket(CCmdPacket& packet) override;
    CIESyncPane* CreatePane(bool mayOpenPopups, std::uint32_t numberindex, bool broadcast);
    void ActivatePane(CIESyncPane* pane);
    void ShowAndAnnounce(CIESyncPane* pane);
    // Returns the first remaining pane, or null.
    CIESyncPane* RemovePane(CIESyncPane* pane);
    void LogOnce(bool& said, const std::string& text);

    IIESyncView& m_view;
    SendFn m_send;
    IndexFn m_newIndex;
    LogFn m_log;
    std::vector<std::unique_ptr<CIESyncPane>> m_panes;
    CIESyncPane* m_active = nullptr;
    bool m_saidScheme = false;
    bool m_saidLength = false;
    bool m_saidCommand = false;
};
