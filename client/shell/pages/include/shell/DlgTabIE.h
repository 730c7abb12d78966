#pragma once
// CDlgTabIE: the pane inside the main window that shows a web page chosen
// from the tab bar, in place of the contact, vodozad, group and department
// panels. A page still loading is not restarted by asking for it again.
//
// Threads: user-interface thread.
#include <memory>
#include <string>

#include <wx/panel.h>

#include "uibase/WebPane.h"

class CDlgTabIE : public wxPanel {
public:
    enum : UINT { IDD = 348 };

    explicit CDlgTabIE(wxWindow* parent);
    ~CDlgTabIE() override;
    bool Navigate(const std::wstring& url);
    CWebPane& Pane() { return *m_pane; }

private:
    std::unique_ptr<CWebPane> m_pane;
};
