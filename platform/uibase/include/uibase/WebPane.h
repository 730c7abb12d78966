#pragma once
// The browser inside a web pane: a browser of the web-view layer placed over
// the whole client area of its window, its own border pushed just outside,
// with the navigation rule of the pane. The browser, and with the first one
// the web engine itself, is made with the pane's first navigation. Without a
// web engine the pane then shows a line saying so and navigates nothing.
//
// Threads: user-interface thread.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <wx/window.h>

#include "ui/WinTypes.h"

#include "uibase/WebNavigator.h"
#include "webview/WebView.h"
#include "uibase/KVUIBaseExport.h"

class KVUIBASE_API CWebPane {
public:
    enum : UINT { IDC_BROWSER = 1064 };

    // host: the window the browser fills. navigated: a navigation started.
    CWebPane(wxWindow* host, CWebNavigator::RULE rule, std::function<void()> navigated = {});

    // What the owner hears of the page besides the pane's own use of it
    // (navigated and loaded come after the pane's handling, the blank first
    // page left out). Set before the first navigation.
    void SetPageEvents(WebViewEvents events) { m_pageEvents = std::move(events); }

    // Navigates under the pane's rule; true when it navigated.
    bool Navigate(const std::wstring& url);
    // The browser is placed at (-2, -2) and 2 pixels larger than the client
    // area each way.
    void Layout();

    // Browser settings, applied to the browser when it is made (and at once
    // to one that exists). Silent: the page's script dialogs are answered
    // without a dialog. Hidden overflow: pages show no scroll bars.
    void SetSilent(bool silent);
    void SetHideOverflow(bool hide);
    // Script dialogs a silent browser answered.
    int SilencedDialogCount() const { return m_silenced; }

    // Null until the first navigation.
    IWebView* Browser() const { return m_browser.get(); }
    const CWebNavigator& Navigator() const { return m_navigator; }
    // Navigations started, for the program's log and the tests.
    int NavigationCount() const { return m_navigations; }
    // The documents the browser finished loading.
    int LoadedCount() const { return m_loaded; }

private:
    bool MakeBrowser();

    wxWindow* m_host;
    std::unique_ptr<IWebView> m_browser;
    bool m_noEngine = false;
    CWebNavigator m_navigator;
    std::function<void()> m_navigated;
    WebViewEvents m_pageEvents;
    int m_navigations = 0;
    int m_loaded = 0;
    bool m_silent = false;
    bool m_hideOverflow = false;
    int m_silenced = 0;
};
