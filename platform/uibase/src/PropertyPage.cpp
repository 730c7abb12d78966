/*
 * Gives a property sheet its pages: a panel that stays without a window until CreatePage is
 * called, and that reports changes of its modified state to the sheet.
 */
#include "uibase/PropertyPage.h"

#include "uibase/TreePropSheet.h"

CPropertyPage::CPropertyPage(UINT templateId, const std::wstring& caption, CSize size)
    : m_templateId(templateId), m_caption(caption), m_size(size)
{
}

CPropertyPage::~CPropertyPage() = default;

bool CPropertyPage::CreatePage(wxWindow* area, TreePropSheet::CTreePropSheet* sheet)
{
    if (m_created)
        return true;
    m_sheet = sheet;
    if (!wxPanel::Create(area, wxID_ANY, wxPoint(0, 0), wxSize(m_size.cx, m_size.cy), wxTAB_TRAVERSAL))
        return false;
    // Set before OnInitDialog, so a nested or later CreatePage returns at once and the page is
    // initialised only once.
    m_created = true;
    Hide();
    OnInitDialog();
    return true;
}

void CPropertyPage::SetModified(bool changed)
{
    m_modified = changed;
    if (m_sheet)
        m_sheet->OnPageModified();
}
