/*
 * Runs the find-a-user wizard: one page picks the kind of search, the other shows the results page
 * by page and acts on them. The pages share the wizard's pager and services. OnNext stores the
 * mode in the pager, showing the result page sends the first query through the search service, and
 * the owner brings answers back through AddSearchResult. The list control and the pager's rows are
 * kept in the same order, because a row index from one is used to read the other.
 */
#include "im/SearchWizard.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/TextConv.h"
#include "im/DlgGroupSelect.h"
#include "im/FriendTree.h"

namespace {

// The rows' text colour: red 7, green 19, blue 103.
const wxColour kRowColour(7, 19, 103);

// The folder must end in a separator, since the relative path is appended directly. A missing or
// unreadable file gives wxNullBitmap, and the wizard then runs without a picture.
wxBitmap WizardPicture(const std::wstring& appFolder)
{
    const wxString path = wxString(appFolder) + L"Languages/wizard.bmp";
    if (!wxFileName::FileExists(path))
        return wxNullBitmap;
    wxBitmap bitmap(path, wxBITMAP_TYPE_BMP);
    return bitmap.IsOk() ? bitmap : wxNullBitmap;
}

}  // namespace

// --- the wizard ---

CSearchWizard::CSearchWizard(wxWindow* parent, CSearchWizardServices services, const std::wstring& keyword,
                             SEARCH_PURPOSE purpose)
    : wxWizard(parent, wxID_ANY, L"查找好友", WizardPicture(services.appFolder)),
      m_services(std::move(services)),
      m_purpose(purpose)
{
    // Filled in here so that the pages can call inform without testing it, unlike the other
    // services, which are tested before use.
    if (!m_services.inform)
        m_services.inform = MessageBoxInform(this);
    // A keyword given up front sets the mode now, which makes FirstPage skip the mode page.
    if (!keyword.empty())
        m_pager.SetMode(SEARCH_BY_NAME, keyword);
    m_searchPage = new CSearchPage(this);
    // The result page reads the purpose and the pager while it is being built, so it must come
    // after both are set.
    m_resultPage = new CResultPage(this);
    wxWizardPageSimple::Chain(m_searchPage, m_resultPage);
    GetPageAreaSizer()->Add(m_searchPage);
    GetPageAreaSizer()->Add(m_resultPage);
    // The event carries the page being left. Going forward from the mode page needs a valid
    // choice, or the change is vetoed; leaving the result page in either direction drops its rows.
    Bind(wxEVT_WIZARD_PAGE_CHANGING, [this](wxWizardEvent& ev) {
        if (ev.GetPage() == m_searchPage && ev.GetDirection() && !m_searchPage->OnNext())
            ev.Veto();
        else if (ev.GetPage() == m_resultPage)
            m_resultPage->Clear();
    });
    // Here the event carries the page that has just appeared, so the query goes out each time the
    // result page is shown, also when it is the first page.
    Bind(wxEVT_WIZARD_PAGE_SHOWN, [this](wxWizardEvent& ev) {
        if (ev.GetPage() == m_resultPage)
            m_resultPage->Activate();
        ev.Skip();
    });
    Bind(wxEVT_WIZARD_CANCEL, [this](wxWizardEvent& ev) {
        m_resultPage->Clear();
        ev.Skip();
    });
}

CSearchWizard::~CSearchWizard() = default;

wxWizardPage* CSearchWizard::FirstPage() const
{
    // The cast gives both branches of the conditional one common type.
    return m_pager.Mode() == SEARCH_BY_NAME ? static_cast<wxWizardPage*>(m_resultPage) : m_searchPage;
}

bool CSearchWizard::Run()
{
    const bool done = RunWizard(FirstPage());
    // Finishing does not pass through the cancel handler, so the rows are dropped here for
    // whichever way the wizard ended.
    m_resultPage->Clear();
    return done;
}

void CSearchWizard::AddSearchResult(const tagUserInfo& user)
{
    m_resultPage->AddSearchResult(user);
}

void CSearchWizard::ShowTotalCount(std::uint32_t total, std::uint32_t online)
{
    m_searchPage->CountLine()->SetLabel(wxString::Format(L"总人数：%u\t在线人数：%u", total, online));
}

// --- the mode page ---

CSearchPage::CSearchPage(CSearchWizard* wizard) : wxWizardPageSimple(wizard), m_wizard(wizard)
{
    SetId(CSearchWizard::IDD_SEARCH);
    new wxStaticText(this, wxID_ANY, L"您可以指定查询模式，查询到好友后可以直接添加到自己的好友列表中。", wxPoint(0, 0),
                     wxSize(380, 34));
    new wxStaticBox(this, wxID_ANY, L"查询模式", wxPoint(0, 40), wxSize(380, 60));
    // wxRB_GROUP opens the group and the next radio button joins it, so the two exclude each
    // other.
    m_online = new wxRadioButton(this, IDC_ONLINE, L"看谁在线上", wxPoint(16, 64), wxDefaultSize, wxRB_GROUP);
    m_byName = new wxRadioButton(this, IDC_BY_NAME, L"模糊查找", wxPoint(200, 64));
    // The name entry (332) sits where the hidden box 1100 marks.
    const wxRect place(0, 110, 380, 70);
    auto* marker = new wxStaticBox(this, IDC_PLACE, wxString(), place.GetPosition(), place.GetSize());
    marker->Hide();
    m_exact = new wxPanel(this, CSearchWizard::IDD_EXACT, place.GetPosition(), place.GetSize());
    new wxStaticBox(m_exact, 1030, L"模糊查找", wxPoint(0, 0), place.GetSize());
    new wxStaticText(m_exact, wxID_ANY, L"用户名称：", wxPoint(16, 30));
    m_name = new wxTextCtrl(m_exact, IDC_NAME, wxString(), wxPoint(100, 26), wxSize(260, 24));
    m_count = new wxStaticText(this, IDC_COUNT, wxString(), wxPoint(0, 190), wxSize(380, 20));
    m_online->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SelectByName(false); });
    m_byName->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SelectByName(true); });
    SelectByName(false);
}

void CSearchPage::SelectByName(bool byName)
{
    // SetValue sends no radio button event, so calling this from the buttons' own handlers does
    // not recurse.
    m_byName->SetValue(byName);
    m_online->SetValue(!byName);
    // Hiding the panel hides the name entry and its label with it.
    m_exact->Show(byName);
}

std::wstring CSearchPage::GetKeyword() const
{
    wxString text = m_name->GetValue();
    // Trims the right end, then the left: "  ann " gives "ann", and a name of blanks only becomes
    // empty, which OnNext refuses.
    text.Trim(true).Trim(false);
    return text.ToStdWstring();
}

// Called by the wizard before it leaves this page forwards; false keeps the page open. On success
// the pager holds the mode that the result page will search with.
bool CSearchPage::OnNext()
{
    if (m_byName->GetValue()) {
        const std::wstring keyword = GetKeyword();
        if (keyword.empty()) {
            m_wizard->Services().inform(L"请输入要匹配的用户名称");
            m_name->Clear();
            m_name->SetFocus();
            return false;
        }
        m_wizard->Pager().SetMode(SEARCH_BY_NAME, keyword);
    } else {
        // The empty keyword replaces a name left from an earlier search.
        m_wizard->Pager().SetMode(SEARCH_ONLINE, std::wstring());
    }
    return true;
}

// --- the result page ---

CResultPage::CResultPage(CSearchWizard* wizard) : wxWizardPageSimple(wizard), m_wizard(wizard)
{
    SetId(CSearchWizard::IDD_RESULT);
    new wxStaticText(this, wxID_ANY, L"以下是符合查询条件的好友列表，查询到好友后可以直接添加到自己的好友列表中。",
                     wxPoint(0, 0), wxSize(440, 34));
    auto* hidden = new wxStaticText(this, 181, L"查找结果", wxPoint(0, 36));
    hidden->Hide();
    m_list = new wxListCtrl(this, IDC_LIST, wxPoint(0, 38), wxSize(440, 190),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN);
    // The columns stand in the order of RowTexts, which AddSearchResult fills in by index; a
    // change in one needs the same change in the other.
    const std::pair<const wchar_t*, int> columns[] = {
        {L"帐号", 80}, {L"真实姓名", 150}, {L"部门", 100}, {L"性别", 50}, {L"状态", 50}};
    int i = 0;
    for (const auto& [title, width] : columns)
        m_list->InsertColumn(i++, title, wxLIST_FORMAT_CENTRE, width);
    m_list->SetTextColour(kRowColour);
    // Ticks are used only when choosing several users. Adding a friend works on the single
    // selected row instead.
    if (wizard->Purpose() == SEARCH_CHOOSE_USERS)
        m_list->EnableCheckBoxes(true);
    auto* add = new wxButton(this, IDC_ADD, L"添加", wxPoint(0, 236), wxSize(80, 26));
    m_previous = new wxButton(this, IDC_PREVIOUS, L"上一页", wxPoint(180, 236), wxSize(80, 26));
    m_next = new wxButton(this, IDC_NEXT, L"下一页", wxPoint(270, 236), wxSize(80, 26));
    auto* details = new wxButton(this, IDC_DETAILS, L"详细信息", wxPoint(360, 236), wxSize(80, 26));
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    m_previous->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPreviousPage(); });
    m_next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNextPage(); });
    details->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDetails(); });
    // Opens a session with the activated user, except for the user's own row. The index is checked
    // against the pager's rows before it is used.
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
        const long row = Selected();
        const auto& rows = m_wizard->Pager().Rows();
        if (row >= 0 && static_cast<std::size_t>(row) < rows.size() &&
            rows[static_cast<std::size_t>(row)].userid != m_wizard->Services().ownUserId &&
            m_wizard->Services().openSession)
            m_wizard->Services().openSession(rows[static_cast<std::size_t>(row)]);
    });
    UpdateButtons();
}

void CResultPage::Activate()
{
    m_list->DeleteAllItems();
    // The pager is reset while the argument is evaluated, so Send already sees the new button
    // flags.
    Send(m_wizard->Pager().Activate());
}

void CResultPage::AddSearchResult(const tagUserInfo& user)
{
    // The pager decides first: a user beyond a full page is refused there and must not reach the
    // list, or the two would no longer match row for row.
    if (!m_wizard->Pager().Add(user))
        return;
    const std::vector<std::wstring> texts = CSearchResultPager::RowTexts(user);
    const long row = m_list->InsertItem(m_list->GetItemCount(), wxString(texts[0]));
    for (int c = 1; c < static_cast<int>(texts.size()); ++c)
        m_list->SetItem(row, c, wxString(texts[static_cast<std::size_t>(c)]));
    UpdateButtons();
}

void CResultPage::OnNextPage()
{
    auto search = m_wizard->Pager().NextPage();
    // Without a query the pager may have refused to move, so the list is left alone. Send still
    // runs, because the pager may have changed a button flag.
    if (search)
        m_list->DeleteAllItems();
    Send(std::move(search));
}

void CResultPage::OnPreviousPage()
{
    // The pager drops its rows on each step back, so the list is emptied without waiting for the
    // result.
    m_list->DeleteAllItems();
    Send(m_wizard->Pager().PreviousPage());
}

// Has two separate paths. For SEARCH_ADD_FRIEND the selected user is checked, a group is asked for
// and the request is sent; otherwise the ticked users are put into a room that the chooseRoom
// service picks.
void CResultPage::OnAdd()
{
    CSearchWizardServices& s = m_wizard->Services();
    const auto& rows = m_wizard->Pager().Rows();
    if (m_wizard->Purpose() == SEARCH_ADD_FRIEND) {
        const long row = Selected();
        if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
            return;
        // The id is taken by value, so nothing below needs the row again once a dialog has run.
        const std::uint32_t uid = rows[static_cast<std::size_t>(row)].userid;
        // Without a friend tree the user counts as no friend yet, and the question for a group
        // goes ahead.
        const auto verdict = CSearchResultPager::AddFriendVerdict(uid, s.ownUserId, s.tree && s.tree->IsFriend(uid));
        if (verdict == CSearchResultPager::ADD_SELF || verdict == CSearchResultPager::ADD_ALREADY_FRIEND) {
            s.inform(CSearchResultPager::AddFriendMessage(verdict));
            return;
        }
        if (verdict != CSearchResultPager::ADD_ASK_GROUP)
            return;
        std::optional<std::pair<std::uint32_t, std::wstring>> chosen;
        // A chooseGroup service takes precedence over the built-in dialog. With neither the
        // service nor a tree, chosen stays empty and no request is sent.
        if (s.chooseGroup) {
            chosen = s.chooseGroup(this);
        } else if (s.tree) {
            CDlgGroupSelect dlg(this, *s.tree, s.appFolder);
            if (dlg.ShowModal() == wxID_OK)
                chosen.emplace(dlg.GetGroupId(), dlg.GetMessage());
        }
        if (chosen && s.addFriend)
            s.addFriend(uid, chosen->first, chosen->second);
        return;
    }
    std::vector<bool> checked;
    for (long i = 0; i < m_list->GetItemCount(); ++i)
        checked.push_back(m_list->IsItemChecked(i));
    // The pager leaves out the own id and zero, so ticking only oneself ends here with an empty
    // list.
    const std::vector<std::uint32_t> users = m_wizard->Pager().CheckedUsers(checked, s.ownUserId);
    if (users.empty() || !s.chooseRoom)
        return;
    const auto room = s.chooseRoom(users);
    if (!room)
        return;
    for (std::uint32_t uid : users) {
        // room->second selects the call: 2 passes the room's first value along with the user, 3
        // passes the user alone. For other values, or when the service is not set, the user is
        // skipped.
        if (room->second == 2 && s.addVodozadMember)
            s.addVodozadMember(room->first, uid);
        else if (room->second == 3 && s.inviteMember)
            s.inviteMember(uid);
    }
}

void CResultPage::OnDetails()
{
    const long row = Selected();
    const auto& rows = m_wizard->Pager().Rows();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size() || !m_wizard->Services().showUserInfo)
        return;
    // The service gets a copy, so whatever it does with the record leaves the pager's row as it
    // was.
    tagUserInfo copy = rows[static_cast<std::size_t>(row)];
    m_wizard->Services().showUserInfo(copy);
}

void CResultPage::Clear()
{
    // Both sides are emptied together to keep list rows and pager rows matching.
    m_list->DeleteAllItems();
    m_wizard->Pager().Clear();
}

void CResultPage::Send(std::optional<CCmdPacket> search)
{
    // The buttons are set before the query goes out. If the service adds rows before it returns,
    // AddSearchResult then updates the buttons last.
    UpdateButtons();
    if (search && m_wizard->Services().search)
        m_wizard->Services().search(*search);
}

void CResultPage::UpdateButtons()
{
    m_previous->Enable(m_wizard->Pager().PreviousEnabled());
    m_next->Enable(m_wizard->Pager().NextEnabled());
}

long CResultPage::Selected() const
{
    // Gives -1 when no row is selected; the callers test for that before they index the rows.
    return m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}
