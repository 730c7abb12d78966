/*
 * Runs a settings dialog in which a tree at the left chooses the page shown at the right.
 * CreateSheet builds the controls once, BuildTree fills the tree, and ShowPage creates a page's
 * window on its first showing. m_pages and m_items run in parallel: the same index names a page
 * and its tree item, and m_active is such an index or -1. The current page can refuse to be left
 * through OnKillActive. While m_selecting is set, the tree handlers ignore selections made by the
 * code itself.
 */
#include "uibase/TreePropSheet.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "ui/ControlTable.h"
#include "ui/Gdi.h"

namespace TreePropSheet {

namespace {
constexpr int kMargin = 8;
constexpr int kTreeWidth = 150;
constexpr int kCaptionHeight = 22;
constexpr int kButtonW = 75;
constexpr int kButtonH = 25;

// Ties a tree item to its index in m_pages. Items without this data are mere branches, which
// PageOfItem resolves to a page below them.
class PageItemData : public wxTreeItemData {
public:
    explicit PageItemData(int page) : index(page) {}
    int index;
};
}  // namespace

CTreePropSheet::CTreePropSheet(const std::wstring& caption, wxWindow* parent, UINT selectPage)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_caption(caption),
      m_startPage(selectPage)
{
    // Only the frame exists after construction; the controls come with CreateSheet, which also
    // checks m_startPage.
    Bind(wxEVT_CLOSE_WINDOW, &CTreePropSheet::OnClose, this);
}

CTreePropSheet::~CTreePropSheet()
{
    // Pages that were never shown have no window for the sheet's to take.
    for (CPropertyPage* page : m_pages) {
        if (!page->IsPageCreated())
            delete page;
    }
}

void CTreePropSheet::AddPage(CPropertyPage* page)
{
    // Null and repeated pages are ignored. The destructor deletes a page that was never created,
    // so pages handed in must come from new.
    if (!page || GetPageIndex(page) >= 0)
        return;
    m_pages.push_back(page);
    if (m_created)
        BuildTree();
}

CPropertyPage* CTreePropSheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

int CTreePropSheet::GetPageIndex(const CPropertyPage* page) const
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

CPropertyPage* CTreePropSheet::GetActivePage() const { return GetPage(m_active); }

void CTreePropSheet::SetTreeViewMode(bool treeViewMode, bool pageCaption, bool treeImages)
{
    // Only stores the settings. The tree's style and the caption band are decided in CreateSheet,
    // so this has to be called before it.
    m_treeViewMode = treeViewMode;
    m_pageCaption = pageCaption;
    m_treeImages = treeImages;
}

wxTreeItemId CTreePropSheet::GetPageItem(int page) const
{
    return page >= 0 && page < static_cast<int>(m_items.size()) ? m_items[static_cast<std::size_t>(page)]
                                                                  : wxTreeItemId();
}

bool CTreePropSheet::CreateSheet()
{
    if (m_created)
        return true;
    // The area fits the largest page but is at least 200 by 150.
    CSize pageSize(200, 150);
    for (const CPropertyPage* p : m_pages) {
        pageSize.cx = std::max(pageSize.cx, p->GetPageSize().cx);
        pageSize.cy = std::max(pageSize.cy, p->GetPageSize().cy);
    }
    const int band = m_pageCaption ? kCaptionHeight + 4 : 0;
    const int right = kMargin + kTreeWidth + kMargin;
    const int areaH = band + pageSize.cy;
    // With a largest page of 300 by 200 and a caption, band is 26 and right is 166, which gives a
    // client area of 474 by 275.
    const CSize client(right + pageSize.cx + kMargin, kMargin + areaH + kMargin + kButtonH + kMargin);
    SetClientSize(client.cx, client.cy);
    SetBackgroundColour(ToWx(GetSysColour(SysColour::ButtonFace)));

    long treeStyle = wxTR_SINGLE | wxTR_HIDE_ROOT | wxBORDER_SUNKEN;
    treeStyle |= m_treeViewMode ? (wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT) : wxTR_NO_LINES;
    m_tree = new wxTreeCtrl(this, wxID_ANY, wxPoint(kMargin, kMargin), wxSize(kTreeWidth, areaH), treeStyle);
    if (m_pageCaption) {
        m_captionBand = new wxStaticText(this, wxID_ANY, wxString(), wxPoint(right, kMargin),
                                         wxSize(pageSize.cx, kCaptionHeight), wxST_NO_AUTORESIZE | wxBORDER_SIMPLE);
        m_captionBand->SetBackgroundColour(ToWx(GetSysColour(SysColour::Highlight)));
        m_captionBand->SetForegroundColour(ToWx(GetSysColour(SysColour::HighlightText)));
        wxFont f = m_captionBand->GetFont();
        f.SetWeight(wxFONTWEIGHT_BOLD);
        m_captionBand->SetFont(f);
    }
    m_pageArea = new wxPanel(this, wxID_ANY, wxPoint(right, kMargin + band), wxSize(pageSize.cx, pageSize.cy));
    // Buttons are placed from the right edge leftwards; at a client width of 474 they start at
    // 391, 310 and 229.
    const int by = client.cy - kMargin - kButtonH;
    int bx = client.cx - kMargin - kButtonW;
    m_apply = new wxButton(this, ID_APPLY_NOW, L"应用(&A)", wxPoint(bx, by), wxSize(kButtonW, kButtonH));
    bx -= kButtonW + 6;
    m_cancel = new wxButton(this, IDCANCEL, L"取消", wxPoint(bx, by), wxSize(kButtonW, kButtonH));
    bx -= kButtonW + 6;
    m_ok = new wxButton(this, IDOK, L"确定", wxPoint(bx, by), wxSize(kButtonW, kButtonH));
    m_ok->SetDefault();
    m_apply->Enable(false);
    SetEscapeId(IDCANCEL);
    SetAffirmativeId(IDOK);
    // Bound on the buttons themselves so that OnButton runs before the dialog's default handling,
    // which would close on OK without calling Apply.
    for (wxButton* b : {m_ok, m_cancel, m_apply})
        b->Bind(wxEVT_BUTTON, &CTreePropSheet::OnButton, this);
    m_tree->Bind(wxEVT_TREE_SEL_CHANGING, &CTreePropSheet::OnTreeSelChanging, this);
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, &CTreePropSheet::OnTreeSelChanged, this);
    // Must be set before SelectPageTreeItem, which otherwise would only note the start page and
    // show nothing.
    m_created = true;
    BuildTree();
    // A start page out of range falls back to the first.
    const int start = m_startPage < m_pages.size() ? static_cast<int>(m_startPage) : 0;
    if (!m_pages.empty())
        SelectPageTreeItem(start);
    CentreOnParent();
    return true;
}

wxTreeItemId CTreePropSheet::FindOrAddNode(const wxTreeItemId& parent, const wxString& name)
{
    wxTreeItemIdValue cookie;
    // An existing child with the same text is reused, so "A::X" and "A::Y" share one branch. A
    // page captioned "A" that was added before them serves as that branch too.
    for (wxTreeItemId c = m_tree->GetFirstChild(parent, cookie); c.IsOk(); c = m_tree->GetNextChild(parent, cookie)) {
        if (m_tree->GetItemText(c) == name)
            return c;
    }
    return m_tree->AppendItem(parent, name);
}

void CTreePropSheet::BuildTree()
{
    // Deleting and adding items can raise selection events, which must not switch pages while
    // m_items is being refilled.
    m_selecting = true;
    m_tree->DeleteAllItems();
    m_items.assign(m_pages.size(), wxTreeItemId());
    const bool images = m_treeImages &&
                        std::any_of(m_pages.begin(), m_pages.end(), [](const CPropertyPage* p) { return p->GetPageIcon().IsOk(); });
    if (images) {
        auto* list = new wxImageList(16, 16, true);
        for (const CPropertyPage* p : m_pages) {
            // Pages without an icon still get an image, so that image i always belongs to page i.
            wxImage icon = p->GetPageIcon().IsOk() ? p->GetPageIcon() : wxImage(16, 16);
            if (icon.GetWidth() != 16 || icon.GetHeight() != 16)
                icon.Rescale(16, 16, wxIMAGE_QUALITY_HIGH);
            list->Add(wxBitmap(icon));
        }
        // AssignImageList hands the list to the tree, which deletes it; SetImageList would leave
        // that to the caller.
        m_tree->AssignImageList(list);
    } else {
        m_tree->SetImageList(nullptr);
    }
    const wxTreeItemId root = m_tree->AddRoot(L"");
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        const wxString caption(m_pages[i]->GetCaption());
        wxTreeItemId parent = root;
        wxString rest = caption;
        if (m_treeViewMode) {
            int sep;
            // "Net::Proxy::Auth" gives the branches Net and Proxy and the item Auth. Outside tree
            // view mode the caption stays whole as one flat item.
            while ((sep = rest.Find(L"::")) != wxNOT_FOUND) {
                parent = FindOrAddNode(parent, rest.Left(static_cast<size_t>(sep)));
                rest = rest.Mid(static_cast<size_t>(sep) + 2);
            }
        }
        const int image = images ? static_cast<int>(i) : -1;
        wxTreeItemId item = m_tree->AppendItem(parent, rest, image, image, new PageItemData(static_cast<int>(i)));
        m_items[i] = item;
        if (parent != root)
            m_tree->Expand(parent);
    }
    m_selecting = false;
    // Marks the active page again after a rebuild. The handlers do run here, but they find the
    // page already active and leave it alone.
    if (m_active >= 0)
        m_tree->SelectItem(m_items[static_cast<std::size_t>(m_active)]);
}

int CTreePropSheet::PageOfItem(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return -1;
    if (auto* data = dynamic_cast<PageItemData*>(m_tree->GetItemData(item)))
        return data->index;
    // A branch without a page of its own stands for its first page.
    wxTreeItemIdValue cookie;
    // Searches depth first, so a branch leads to the first page anywhere below it; -1 means there
    // is none.
    for (wxTreeItemId c = m_tree->GetFirstChild(item, cookie); c.IsOk(); c = m_tree->GetNextChild(item, cookie)) {
        const int page = PageOfItem(c);
        if (page >= 0)
            return page;
    }
    return -1;
}

bool CTreePropSheet::ShowPage(int index)
{
    CPropertyPage* next = GetPage(index);
    if (!next)
        return false;
    if (index == m_active)
        return true;
    if (CPropertyPage* cur = GetActivePage()) {
        // The current page is asked before anything changes; if it refuses, it stays visible and
        // active.
        if (!cur->OnKillActive())
            return false;
        cur->Hide();
    }
    if (!next->IsPageCreated() && !next->CreatePage(m_pageArea, this))
        return false;
    // Set before OnSetActive, so that a page asking for the active page from there finds itself.
    m_active = index;
    next->OnSetActive();
    next->Show();
    if (m_captionBand)
        m_captionBand->SetLabel(L" " + m_tree->GetItemText(m_items[static_cast<std::size_t>(index)]));
    return true;
}

bool CTreePropSheet::SelectPageTreeItem(int page)
{
    // Before the sheet exists the choice is only remembered, and CreateSheet shows that page
    // later.
    if (!m_created) {
        if (page < 0 || page >= GetPageCount())
            return false;
        m_startPage = static_cast<UINT>(page);
        return true;
    }
    if (!ShowPage(page))
        return false;
    // ShowPage has already made the switch, so the tree only has to follow and its handlers return
    // at once.
    m_selecting = true;
    m_tree->SelectItem(m_items[static_cast<std::size_t>(page)]);
    m_tree->EnsureVisible(m_items[static_cast<std::size_t>(page)]);
    m_selecting = false;
    return true;
}

// A page that is not in the sheet has index -1, and the call returns false.
bool CTreePropSheet::SetActivePage(CPropertyPage* page) { return SelectPageTreeItem(GetPageIndex(page)); }

void CTreePropSheet::OnTreeSelChanging(wxTreeEvent& ev)
{
    if (m_selecting)
        return;
    const int page = PageOfItem(ev.GetItem());
    CPropertyPage* cur = GetActivePage();
    // Vetoes an item that leads to no page, or a move that the current page refuses. Choosing a
    // branch that stands for the active page does not ask it.
    if (page < 0 || (page != m_active && cur && !cur->OnKillActive()))
        ev.Veto();
}

void CTreePropSheet::OnTreeSelChanged(wxTreeEvent& ev)
{
    if (m_selecting)
        return;
    const int page = PageOfItem(ev.GetItem());
    if (page < 0 || page == m_active)
        return;
    // OnKillActive already agreed in the changing notice.
    if (CPropertyPage* cur = GetActivePage())
        cur->Hide();
    const int was = m_active;
    // With no active page, ShowPage does not call OnKillActive a second time. If the new page
    // cannot be shown, the old index comes back and its page is shown again.
    m_active = -1;
    if (!ShowPage(page)) {
        m_active = was;
        if (CPropertyPage* cur = GetActivePage())
            cur->Show();
    }
}

bool CTreePropSheet::Apply()
{
    if (CPropertyPage* cur = GetActivePage()) {
        // The visible page has to accept its input before any page is applied.
        if (!cur->OnKillActive())
            return false;
    }
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        CPropertyPage* p = m_pages[i];
        // Pages never created hold no edits and are skipped. The first page that refuses is
        // brought up, while the pages before it have already been applied.
        if (p->IsPageCreated() && !p->OnApply()) {
            SelectPageTreeItem(static_cast<int>(i));
            return false;
        }
    }
    OnPageModified();
    return true;
}

void CTreePropSheet::OnPageModified()
{
    // The button does not exist until CreateSheet has run.
    if (!m_apply)
        return;
    m_apply->Enable(std::any_of(m_pages.begin(), m_pages.end(), [](const CPropertyPage* p) { return p->IsModified(); }));
}

void CTreePropSheet::Cancel()
{
    // Only pages with a window are told. A sheet that is not modal is just hidden and so can be
    // shown again.
    for (CPropertyPage* p : m_pages) {
        if (p->IsPageCreated())
            p->OnCancel();
    }
    if (IsModal())
        EndModal(IDCANCEL);
    else
        Hide();
}

void CTreePropSheet::OnButton(wxCommandEvent& ev)
{
    switch (ev.GetId()) {
    case IDOK:
        // The sheet closes only if every page agreed; otherwise it stays open for correction.
        if (Apply()) {
            if (IsModal())
                EndModal(IDOK);
            else
                Hide();
        }
        break;
    case IDCANCEL:
        Cancel();
        break;
    case ID_APPLY_NOW:
        Apply();
        break;
    default:
        ev.Skip();
    }
}

// The event is not skipped, so closing the window does exactly what the Cancel button does.
void CTreePropSheet::OnClose(wxCloseEvent&) { Cancel(); }

int CTreePropSheet::DoModal()
{
    if (!CreateSheet())
        return IDCANCEL;
    // Any result other than IDOK is reported as IDCANCEL, the same value as for a sheet that could
    // not be built.
    return ShowModal() == IDOK ? IDOK : IDCANCEL;
}

}  // namespace TreePropSheet
