/*
 * Keeps a row of buttons in step with the model's panes. The owner calls Sync after a change; it
 * drops buttons of removed panes, appends buttons for new ones, then refreshes captions and check
 * marks and lays the row out. A click goes to the model, which comes back through Sync.
 */
#include "DlgTab.h"

#include <algorithm>

#include "DlgIESync.h"
#include "IESyncImages.h"

// 186 x 32 dialog units of Tahoma 8.
namespace {
constexpr int kWidth = 279, kHeight = 52;
}

CTabButton::CTabButton(wxWindow* parent, UINT id, CIESyncPane* pane)
    : CButtonST(parent, id, pane->caption, CRect(0, 0, CIESyncModel::kTabWidth, CDlgTab::kTabHeight)), m_pane(pane)
{
}

CDlgTab::CDlgTab(CDlgIESync& owner, const CIESyncImages& images)
    : wxPanel(&owner, IDD, wxDefaultPosition, wxSize(kWidth, kHeight), wxBORDER_NONE), m_owner(owner), m_images(images)
{
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        ArrangeTabs();
    });
}

void CDlgTab::Sync(const std::vector<CIESyncPane*>& panes, const CIESyncPane* active)
{
    // Buttons of panes that went.
    for (auto it = m_tabs.begin(); it != m_tabs.end();) {
        // Compares addresses only: the pane behind a stale button is already destroyed and must
        // not be read. Hence this pass runs before the captions are taken.
        if (std::find(panes.begin(), panes.end(), (*it)->Pane()) == panes.end()) {
            (*it)->Destroy();
            it = m_tabs.erase(it);
        } else {
            ++it;
        }
    }
    // Panes are only ever appended: new ones come after every known one.
    for (CIESyncPane* pane : panes) {
        const bool known =
            std::any_of(m_tabs.begin(), m_tabs.end(), [pane](const CTabButton* t) { return t->Pane() == pane; });
        if (known)
            continue;
        auto* tab = new CTabButton(this, m_nextId++, pane);
        tab->SetTextLeftAlign(true);
        tab->SetFont(GetFont());
        tab->SetIcon(m_images.Get(CIESyncImages::GO));
        tab->OffsetColor(CButtonST::BTNST_COLOR_BK_IN, 30, true);
        // The click runs Sync again inside this handler; the button survives that because its pane
        // is still listed.
        tab->Bind(wxEVT_BUTTON, [this, tab](wxCommandEvent&) { m_owner.Model().OnTabClicked(tab->Pane()); });
        m_tabs.push_back(tab);
    }
    for (CTabButton* tab : m_tabs) {
        const std::wstring& caption = tab->Pane()->caption;
        // Label and tooltip are touched only when the caption differs, as Sync also runs for mere
        // changes of the shown tab.
        if (tab->GetLabel().ToStdWstring() != caption) {
            tab->SetLabel(caption);
            tab->CreateToolTip(caption, 100);
        }
        tab->SetCheck(tab->Pane() == active, true);
    }
    ArrangeTabs();
}

void CDlgTab::RemoveAllTabs()
{
    for (CTabButton* tab : m_tabs)
        tab->Destroy();
    m_tabs.clear();
}

// Position follows from the index alone, so a removed tab leaves no gap: the third button stands
// at 2 * 93 = 186.
void CDlgTab::ArrangeTabs()
{
    int index = 0;
    for (CTabButton* tab : m_tabs)
        tab->SetSize(CIESyncModel::TabLeft(index++), 0, CIESyncModel::kTabWidth, kTabHeight);
    Refresh();
}
