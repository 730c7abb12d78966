#pragma once
// The browser view of a session window's web pane: a child window that the
// suite's web pane fills with a browser at its first navigation. The
// browser is silent (a page's script dialogs show nothing) and hides the
// page's overflow (no scroll bars); its own edge lies just outside the view.
//
// User-interface thread.
#include <string>

#include <wx/window.h>

#include "uibase/WebPane.h"

class COrbHtmlView : public wxWindow {
public:
    enum : UINT { IDC_VIEW = 11237 };

    COrbHtmlView(wxWindow* parent, const wxPoint& pos, const wxSize& size);

    // Always navigates: the pane decides before.
    void Navigate(const std::wstring& url);
    CWebPane& Pane() { return m_pane; }

private:
    CWebPane m_pane;
};
