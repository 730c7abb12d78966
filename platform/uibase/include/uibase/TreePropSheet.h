#pragma once
// A property sheet whose pages are chosen in a tree on its left, as the
// options sheet of the main window is. Pages are added before DoModal and
// belong to the sheet from then on (a page is a window, and its window goes
// with the sheet's); the sheet makes their windows as they are first shown.
//
// User-interface thread.
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/treectrl.h>

#include "uibase/KVUIBaseExport.h"
#include "uibase/PropertyPage.h"
#include "ui/WinTypes.h"

class wxButton;
class wxStaticText;
class wxPanel;

namespace TreePropSheet {

// The apply button's id, which pages use to reach it.
enum : UINT { ID_APPLY_NOW = 12321 };

class KVUIBASE_API CTreePropSheet : public wxDialog {
public:
    CTreePropSheet(const std::wstring& caption, wxWindow* parent = nullptr, UINT selectPage = 0);
    ~CTreePropSheet() override;

    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }

    // treeViewMode: pages in a tree with its lines and nodes ("A::B" makes a
    // branch); off, a flat list. pageCaption: a caption band above the page
    // with its name. treeImages: the pages' pictures in the tree.
    void SetTreeViewMode(bool treeViewMode = true, bool pageCaption = false, bool treeImages = true);
    // Shows the page (by index or by pointer) and selects it in the tree.
    // False when the page is unknown or the current page refuses to go.
    bool SelectPageTreeItem(int page);
    bool SetActivePage(CPropertyPage* page);

    // Makes the window; DoModal does it when needed.
    bool CreateSheet();
    // IDOK (1) after "确定", IDCANCEL (2) otherwise.
    int DoModal();

    // Runs OnApply of every page made so far; the first that refuses is
    // shown and the result is false.
    bool Apply();
    // The apply button follows the pages' modified marks.
    void OnPageModified();
    wxButton* GetApplyButton() const { return m_apply; }
    wxTreeCtrl* GetTree() const { return m_tree; }
    // The tree item of a page (an invalid id before the window is made).
    wxTreeItemId GetPageItem(int page) const;

private:
    void BuildTree();
    wxTreeItemId FindOrAddNode(const wxTreeItemId& parent, const wxString& name);
    void OnTreeSelChanging(wxTreeEvent& ev);
    void OnTreeSelChanged(wxTreeEvent& ev);
    void OnButton(wxCommandEvent& ev);
    void OnClose(wxCloseEvent& ev);
    bool ShowPage(int index);
    void Cancel();
    int PageOfItem(const wxTreeItemId& item) const;

    std::wstring m_caption;
    UINT m_startPage;
    bool m_treeViewMode = true;
    bool m_pageCaption = false;
    bool m_treeImages = true;
    bool m_created = false;
    bool m_selecting = false;
    std::vector<CPropertyPage*> m_pages;
    std::vector<wxTreeItemId> m_items;
    int m_active = -1;
    wxTreeCtrl* m_tree = nullptr;
    wxStaticText* m_captionBand = nullptr;
    wxPanel* m_pageArea = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_apply = nullptr;
};

}  // namespace TreePropSheet
