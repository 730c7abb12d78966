/*
 * Hosts one web pane in a panel and builds the URL of the local office page.
 */
#include "shell/DlgIE1.h"

#include <wx/filesys.h>

CDlgIE1::CDlgIE1(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    m_pane = std::make_unique<CWebPane>(this, CWebNavigator::RULE::ONLY_NEW);
}

CDlgIE1::~CDlgIE1() = default;

bool CDlgIE1::Navigate(const std::wstring& url)
{
    return m_pane->Navigate(url);
}

std::wstring CDlgIE1::OfficePageUrl(const std::wstring& appFolder)
{
    // The two parts are joined as they are; no separator is added between them.
    return wxFileSystem::FileNameToURL(wxFileName(appFolder + kOfficePage)).ToStdWstring();
}
