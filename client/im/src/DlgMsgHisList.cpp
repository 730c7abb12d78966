/*
 * Lists stored messages page by page and passes the selected one to the view pane. Conversations,
 * group histories and search results all take the same path: the view is cleared, the model is
 * loaded from the store, and ShowPage rebuilds the list from the range the model shows. The model
 * owns the rows and the paging; the control holds only the current page, each line carrying its
 * index into the model's rows. Without a store the model ends up empty and the panel still works.
 */
#include "im/DlgMsgHisList.h"

#include <algorithm>

#include <wx/listctrl.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "base/TextConv.h"
#include "im/DlgMsgHisView.h"
#include "im/MsgDBManager.h"
#include "im/MsgHisLayout.h"
#include "ui/Gdi.h"
#include "uibase/ButtonST.h"

namespace {

// What a list cell shows of a text: its first line, at most this long. The
// view pane shows the whole of it.
constexpr std::size_t kCellChars = 512;

std::wstring CellOf(const std::string& text)
{
    std::wstring wide = PA2W(text);
    // Without a line break find_first_of gives npos, which the minimum turns into kCellChars.
    // "Hi\nyou" is cut at 2 and shows "Hi"; 600 characters on one line are cut to 512; a short
    // single line gives 512, which is beyond its size, and stays whole.
    const std::size_t cut = std::min(wide.find_first_of(L"\r\n"), kCellChars);
    if (cut < wide.size())
        wide.resize(cut);
    return wide;
}

}  // namespace

CDlgMsgHisList::CDlgMsgHisList(wxWindow* parent, CMsgHisListContext context, CDlgMsgHisView& view)
    : wxPanel(parent, IDD, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE), m_context(std::move(context)), m_view(view)
{
    m_list = new wxListCtrl(this, IDC_LIST, wxDefaultPosition, wxDefaultSize,
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN);
    m_list->InsertColumn(0, L"发信人", wxLIST_FORMAT_LEFT, 80);
    m_list->InsertColumn(1, L"收信人", wxLIST_FORMAT_LEFT, 80);
    m_list->InsertColumn(2, L"时 间", wxLIST_FORMAT_LEFT, 160);
    m_list->InsertColumn(3, L"内容", wxLIST_FORMAT_LEFT, 320);
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &CDlgMsgHisList::OnSelected, this);

    // A provisional size, just to give the buttons rectangles; Arrange places everything anew on
    // each size event.
    const CMsgHisListLayout l = LayoutMsgHisList(CSize(400, 200));
    m_first = new CButtonST(this, IDC_FIRST, L"首页", l.first);
    m_prev = new CButtonST(this, IDC_PREV, L"上页", l.prev);
    m_next = new CButtonST(this, IDC_NEXT, L"下页", l.next);
    m_last = new CButtonST(this, IDC_LAST, L"末页", l.last);
    // Images 19 to 22 belong to first, previous, next and last in this order. The index moves on
    // even when an image is missing, so the others keep theirs.
    int image = 19;
    for (CButtonST* b : {m_first, m_prev, m_next, m_last}) {
        const wxImage* picture = m_context.smallImages ? m_context.smallImages->GetImage(image) : nullptr;
        if (picture)
            b->SetIcon(*picture);
        b->OffsetColor(CButtonST::BTNST_COLOR_BK_IN, 30);
        ++image;
    }
    m_first->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFirst(); });
    m_prev->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrev(); });
    m_next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNext(); });
    m_last->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnLast(); });

    m_label = new wxStaticText(this, IDC_LABEL, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    m_label->SetForegroundColour(wxColour(255, 0, 0));
    m_separator = new wxStaticLine(this, IDC_SEPARATOR);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        // Skipped so that wxWidgets' own size handling still runs.
        ev.Skip();
        Arrange();
    });
    // Last, because it touches the list, the label and all four buttons; with nothing loaded yet
    // it sets their starting state.
    ShowPage();
}

void CDlgMsgHisList::Arrange()
{
    const wxSize size = GetClientSize();
    const CMsgHisListLayout l = LayoutMsgHisList(CSize(size.x, size.y));
    m_list->SetSize(ToWx(l.list));
    m_first->SetSize(ToWx(l.first));
    m_prev->SetSize(ToWx(l.prev));
    m_next->SetSize(ToWx(l.next));
    m_last->SetSize(ToWx(l.last));
    m_label->SetSize(ToWx(l.label));
    m_separator->SetSize(ToWx(l.separator));
}

CButtonST* CDlgMsgHisList::Button(int id) const
{
    switch (id) {
    case IDC_FIRST:
        return m_first;
    case IDC_PREV:
        return m_prev;
    case IDC_NEXT:
        return m_next;
    case IDC_LAST:
        return m_last;
    default:
        return nullptr;
    }
}

void CDlgMsgHisList::LoadConversation(std::uint32_t userid, const std::string& name)
{
    // The message shown there belongs to the rows about to be replaced.
    m_view.Clear();
    if (m_context.store)
        m_model.LoadConversation(CMsgHisListModel::ConversationReader(*m_context.store, m_context.ownId(), userid),
                                 m_context.ownId(), m_context.ownName(), userid, name);
    else
        m_model.Clear();
    ShowPage();
}

void CDlgMsgHisList::LoadGroupHistory(const tagGROUP_ITEM& group)
{
    m_view.Clear();
    if (m_context.store)
        m_model.LoadGroupHistory(CMsgHisListModel::GroupReader(*m_context.store, group.groupid), group.groupname,
                                 m_context.memberName);
    else
        m_model.Clear();
    ShowPage();
}

void CDlgMsgHisList::SearchAll(const std::string& text)
{
    // User id 0 stands for everyone: SearchWith then calls the store's SearchAll.
    SearchWith(0, text);
}

void CDlgMsgHisList::SearchWith(std::uint32_t userid, const std::string& text)
{
    m_view.Clear();
    std::list<tagMsgRecord> found;
    // What is searched follows what the list shows: 1 for group messages while a group history is
    // loaded, else 0. It has to be read before LoadSearchResult changes the model.
    const int group = m_model.GetMode() == CMsgHisListModel::kWorkGroup ? 1 : 0;
    if (m_context.store) {
        // A failed search shows what it found: nothing.
        if (userid == 0)
            m_context.store->SearchAll(text, found, group);
        else
            m_context.store->SearchWith(userid, text, found, group);
    }
    // Runs without a store too, with an empty result, so a search replaces the old rows in any
    // case.
    m_model.LoadSearchResult(found, m_context.ownId(), m_context.ownName(), m_context.treeName);
    ShowPage();
}

void CDlgMsgHisList::Clear()
{
    m_model.Clear();
    m_view.Clear();
    ShowPage();
}

void CDlgMsgHisList::OnFirst()
{
    // Here and in the next three handlers the page is rebuilt only when the model reports a move;
    // otherwise the list and its selection stay untouched.
    if (m_model.First())
        ShowPage();
}

void CDlgMsgHisList::OnPrev()
{
    if (m_model.Prev())
        ShowPage();
}

void CDlgMsgHisList::OnNext()
{
    if (m_model.Next())
        ShowPage();
}

void CDlgMsgHisList::OnLast()
{
    if (m_model.Last())
        ShowPage();
}

void CDlgMsgHisList::ShowPage()
{
    // Keeps the control from repainting for every row; each Freeze needs its Thaw, so no return
    // may come between them.
    m_list->Freeze();
    m_list->DeleteAllItems();
    // Half open: a range of 20 to 40 shows rows 20 to 39, and equal ends leave the list empty.
    const auto [begin, end] = m_model.ShownRange();
    const std::vector<MsgHisRow>& rows = m_model.Rows();
    for (std::size_t i = begin; i < end; ++i) {
        const MsgHisRow& r = rows[i];
        const long row = m_list->InsertItem(m_list->GetItemCount(), wxString(PA2W(r.sender)));
        m_list->SetItem(row, 1, wxString(PA2W(r.receiver)));
        m_list->SetItem(row, 2, wxString(PA2W(r.time)));
        m_list->SetItem(row, 3, wxString(CellOf(r.text)));
        // The index counts over all rows, not over the page: in a range starting at 20 the first
        // line carries 20. OnSelected relies on it to find the full text.
        m_list->SetItemData(row, static_cast<long>(i));
    }
    m_list->Thaw();
    // SetLabelText shows an ampersand as it is, where SetLabel would take it for a mnemonic mark.
    m_label->SetLabelText(m_model.Label());
    m_first->Enable(m_model.CanGoBack());
    m_prev->Enable(m_model.CanGoBack());
    m_next->Enable(m_model.CanGoForward());
    m_last->Enable(m_model.CanGoForward());
}

std::wstring CDlgMsgHisList::CellText(long row, int column) const
{
    return m_list->GetItemText(row, column).ToStdWstring();
}

void CDlgMsgHisList::SelectRow(long row)
{
    // Changing the state raises the same selection event as a click, so OnSelected runs and fills
    // the view pane.
    m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void CDlgMsgHisList::OnSelected(wxListEvent& ev)
{
    // The row's whole text, not the cell's first line.
    const long index = m_list->GetItemData(ev.GetIndex());
    const std::vector<MsgHisRow>& rows = m_model.Rows();
    // An index that fits no current row is ignored, and the view keeps what it shows.
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size())
        return;
    const MsgHisRow& r = rows[static_cast<std::size_t>(index)];
    m_view.ShowRow(PA2W(r.sender), PA2W(r.receiver), PA2W(r.time), PA2W(r.text));
}
