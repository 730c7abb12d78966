/*
 * Sets the pane's silent and overflow options at construction, before Navigate can be called, then
 * forwards each address unchanged.
 */
#include "OrbHtmlView.h"

COrbHtmlView::COrbHtmlView(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, IDC_VIEW, pos, size, wxCLIP_CHILDREN | wxBORDER_NONE), m_pane(this, CWebNavigator::RULE::ALWAYS)
{
    m_pane.SetSilent(true);
    m_pane.SetHideOverflow(true);
}

void COrbHtmlView::Navigate(const std::wstring& url)
{
    m_pane.Navigate(url);
}
