#pragma once
// One tab's browser pane: the suite's web pane over the web engine, whose
// page events go to the tab rules (title, address reached, back and forward
// state, pop-ups, the page closing its window).
//
// User-interface thread.
#include <string>

#include <wx/panel.h>

#include "iesync/IESyncModel.h"
#include "uibase/WebPane.h"

class CDlgIE final : public IIESyncBrowser {
public:
    enum : UINT { IDD = 26001, IDC_BROWSER = 26009 };

    CDlgIE(wxWindow* parent, CIESyncModel& model, CIESyncPane& pane);
    // Destroys the pane's window and its browser.
    ~CDlgIE() override;

    wxWindow* GetWnd() const { return m_wnd; }
    CWebPane& Web() { return m_web; }
    void FitBrowser() { m_web.Layout(); }

    void Navigate(const std::wstring& url) override;
    void GoBack() override;
    void GoForward() override;
    void Stop() override;
    void Refresh() override;

private:
    CIESyncModel& m_model;
    CIESyncPane& m_pane;
    wxPanel* m_wnd;
    CWebPane m_web;
};
