#pragma once
// The tab strip of a co-browsing window: one button per pane, 93 x 25,
// side by side in the order the panes were opened; the shown pane's button
// is checked. Tabs past the strip's right edge are cut off.
//
// User-interface thread.
#include <map>
#include <vector>

#include <wx/panel.h>

#include "uibase/ButtonST.h"

struct CIESyncPane;
class CDlgIESync;
class CIESyncImages;

class CTabButton : public CButtonST {
public:
    CTabButton(wxWindow* parent, UINT id, CIESyncPane* pane);
    CIESyncPane* Pane() const { return m_pane; }

private:
    CIESyncPane* m_pane;
};

class CDlgTab : public wxPanel {
public:
    enum : UINT { IDD = 26005, kFirstTabId = 20000 };
    static constexpr int kTabHeight = 25;

    CDlgTab(CDlgIESync& owner, const CIESyncImages& images);

    // Makes the buttons follow the panes (in order), their captions and
    // which one is checked.
    void Sync(const std::vector<CIESyncPane*>& panes, const CIESyncPane* active);
    void RemoveAllTabs();
    const std::vector<CTabButton*>& Tabs() const { return m_tabs; }

private:
    void ArrangeTabs();

    CDlgIESync& m_owner;
    const CIESyncImages& m_images;
    std::vector<CTabButton*> m_tabs;
    UINT m_nextId = kFirstTabId;
};
