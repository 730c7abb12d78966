#pragma once
// CDlgIE1: the pane inside the main window that shows the office-tools page,
// "Webs/QOVOfficeTool.htm" of the application folder. It navigates only to
// an address it does not show already.
//
// Threads: user-interface thread.
#include <memory>
#include <string>

#include <wx/panel.h>

#include "uibase/WebPane.h"

class CDlgIE1 : public wxPanel {
public:
    enum : UINT { IDD = 345 };
    static constexpr wchar_t kOfficePage[] = L"Webs/QOVOfficeTool.htm";

    explicit CDlgIE1(wxWindow* parent);
    ~CDlgIE1() override;
    bool Navigate(const std::wstring& url);
    // The file URL of the office page below the application folder (which
    // ends with '/').
    static std::wstring OfficePageUrl(const std::wstring& appFolder);
    CWebPane& Pane() { return *m_pane; }

private:
    std::unique_ptr<CWebPane> m_pane;
};
