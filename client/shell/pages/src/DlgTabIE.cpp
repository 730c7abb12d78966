/*
 * Hosts one web pane in a panel and passes addresses on to it.
 */
#include "shell/DlgTabIE.h"

CDlgTabIE::CDlgTabIE(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    m_pane = std::make_unique<CWebPane>(this, CWebNavigator::RULE::UNLESS_LOADING);
}

CDlgTabIE::~CDlgTabIE() = default;

bool CDlgTabIE::Navigate(const std::wstring& url)
{
    return m_pane->Navigate(url);
}
