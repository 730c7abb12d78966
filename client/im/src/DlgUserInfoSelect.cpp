/*
 * Modal dialog that lets the user put together a list of users from a member list and two trees,
 * one of users and friends and one of departments. The member list holds the current choice: a
 * check reported through the callbacks adds or rechecks a row, an uncheck removes it, and
 * activating a row deletes it and clears the check in both trees. Run prepares the choice through
 * Begin, shows the dialog and hands back the records that OnSubmit collected.
 */
#include "im/DlgUserInfoSelect.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/renderer.h>
#include <wx/stattext.h>

#include "base/TextConv.h"
#include "im/TreeUsers.h"

namespace {

constexpr int kRowHeight = 18;

// A check box in the theme's look, for the trees' state images.
wxBitmap CheckBoxBitmap(wxWindow* window, bool checked)
{
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxRendererNative::Get().DrawCheckBox(window, dc, wxRect(1, 1, 14, 14),
                                         checked ? static_cast<int>(wxCONTROL_CHECKED) : 0);
    // Takes the bitmap out of the device context before it is returned, as a bitmap still selected
    // there must not be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// White pixels with white as the mask colour make the whole 16 by 16 image transparent.
wxBitmap BlankBitmap()
{
    wxImage blank(16, 16);
    blank.SetRGB(wxRect(0, 0, 16, 16), 255, 255, 255);
    blank.SetMaskColour(255, 255, 255);
    return wxBitmap(blank);
}

}  // namespace

CDlgUserInfoSelect::CDlgUserInfoSelect(wxWindow* parent, CUserChooserServices services)
    : wxDialog(parent, wxID_ANY, L"选择目标用户", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_services(std::move(services))
{
    SetClientSize(640, 404);
    CreateControls();
    LoadImages();
}

CDlgUserInfoSelect::~CDlgUserInfoSelect()
{
    // The trees free their records before the image lists they draw from go.
    if (m_orgTree)
        m_orgTree->Clear();
    if (m_userTree)
        m_userTree->DeleteAllItems();
}

void CDlgUserInfoSelect::CreateControls()
{
    new wxStaticText(this, wxID_ANY, L"成员列表：", wxPoint(10, 8));
    new wxStaticText(this, wxID_ANY, L"当前选择成员：", wxPoint(320, 8));
    new wxStaticText(this, wxID_ANY, L"从机构树中选择成员：", wxPoint(480, 8));
    m_list = new wxListCtrl(this, IDC_LIST_MEMBER, wxPoint(10, 26), wxSize(300, 330),
                            wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN);
    m_list->EnableCheckBoxes(true);
    m_list->InsertColumn(0, L"帐号", wxLIST_FORMAT_LEFT, 50);
    m_list->InsertColumn(1, L"真实姓名", wxLIST_FORMAT_LEFT, 100);
    m_list->InsertColumn(2, L"部门", wxLIST_FORMAT_LEFT, 100);
    m_list->InsertColumn(3, L"性别", wxLIST_FORMAT_LEFT, 50);
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CDlgUserInfoSelect::OnRowActivated, this);
    m_userTree = new CTreeUserInfo(this, IDC_TREE_USERINFO, wxPoint(320, 26), wxSize(150, 330), *this);
    m_orgTree = new CTreeGroupMember(this, IDC_TREE_GROUPMEMBER, wxPoint(480, 26), wxSize(150, 330), *this);
    auto* add = new wxButton(this, IDC_ADD_MY_FRIENDS, L"加入我的好友", wxPoint(10, 366), wxSize(110, 28));
    auto* submit = new wxButton(this, IDC_SUBMIT, L"提交", wxPoint(440, 366), wxSize(90, 28));
    new wxButton(this, wxID_CANCEL, L"取消", wxPoint(540, 366), wxSize(90, 28));
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddMyFriends(); });
    submit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSubmit(); });
    submit->SetDefault();
}

void CDlgUserInfoSelect::LoadImages()
{
    const wxString folder = wxString(m_services.appFolder);
    const wxString logo = folder + L"Languages/logo.ico";
    if (wxFileName::FileExists(logo)) {
        wxIcon icon(logo, wxBITMAP_TYPE_ICO);
        if (icon.IsOk())
            SetIcon(icon);
    }
    // The pictures of "Languages/user.bmp", white transparent; blank ones
    // while the file is not there, so that the trees still show their text.
    CTreeUsers::AddImage(m_images, (folder + L"Languages/user.bmp").ToStdWstring());
    // Runs until the count is kImageDepart + 1, the smallest count at which that index is valid.
    // Images already loaded keep their places.
    while (m_images.GetImageCount() <= CTreeGroupMember::kImageDepart)
        m_images.Add(BlankBitmap());
    // The order counts: index 0 is the empty box and index 1 the ticked one, so setting an item to
    // state 0 shows it as unchecked.
    m_boxes.Add(CheckBoxBitmap(this, false));
    m_boxes.Add(CheckBoxBitmap(this, true));
    for (wxTreeCtrl* tree : {static_cast<wxTreeCtrl*>(m_userTree), static_cast<wxTreeCtrl*>(m_orgTree)}) {
        // SetImageList does not take ownership, so both trees draw from the same two member lists
        // and these must stay alive as long as the trees use them.
        tree->SetImageList(&m_images);
        tree->SetStateImageList(&m_boxes);
        tree->SetQuickBestSize(false);
        tree->SetIndent(kRowHeight);
    }
}

// The list goes in as the first choice and comes out as the result. After Cancel it is empty, so a
// caller needs the return value to tell that from a submit with no checked row.
bool CDlgUserInfoSelect::Run(std::list<tagUserInfo>& users)
{
    Begin(users);
    CentreOnParent();
    const bool ok = ShowModal() == wxID_OK;
    users.clear();
    if (ok)
        users = m_result;
    return ok;
}

void CDlgUserInfoSelect::Close()
{
    // As the window's close request: the modal loop ends with Cancel once
    // it gets to it.
    CallAfter([this] {
        // Tested when the deferred call runs, not when Close is called: the dialog may have ended
        // in between, and EndModal is valid only inside a modal loop.
        if (IsModal())
            EndModal(wxID_CANCEL);
    });
}

void CDlgUserInfoSelect::AddDepartItem(const tagDEPART_ITEM& item)
{
    m_orgTree->AddDepartItem(item);
}

void CDlgUserInfoSelect::AddDepartMember(const tagDEPART_MEMBER_ITEM& item)
{
    m_orgTree->AddDepartMember(item);
}

void CDlgUserInfoSelect::Begin(std::list<tagUserInfo>& users)
{
    m_result.clear();
    m_orgTree->LoadRoot();
    std::list<tagUserInfo> handed;
    // Empties the caller's list at once while the records stay alive for the loop below.
    handed.swap(users);
    // No search: the same user handed in twice gets two rows.
    for (const tagUserInfo& user : handed) {
        m_userTree->AddOrUpdateUser(user, false, true);
        // False means the user was refused and has no row, so the item in the tree goes back to
        // state 0 and the two views agree.
        if (!OnMemberChecked(user, false))
            m_userTree->SetItemState(m_userTree->FindUser(user.userid), 0);
    }
}

void CDlgUserInfoSelect::OnAddMyFriends()
{
    if (!m_services.myFriends)
        return;
    for (const tagUserInfo& user : m_services.myFriends()) {
        // Has to be asked before AddOrUpdateUser, after which the user would be found in either
        // case. Only an item that is new here is set back when the user is refused.
        const bool known = m_userTree->FindUser(user.userid).IsOk();
        m_userTree->AddOrUpdateUser(user, true, true);
        if (!OnMemberChecked(user, true) && !known)
            m_userTree->SetItemState(m_userTree->FindUser(user.userid), 0);
    }
}

// Builds the result anew from the rows, in row order: of three rows with the second unchecked, the
// first and third are returned. The user tree is asked for the record first, the department tree
// only when the first has none.
void CDlgUserInfoSelect::OnSubmit()
{
    m_result.clear();
    for (long row = 0; row < m_list->GetItemCount(); ++row) {
        if (!m_list->IsItemChecked(row))
            continue;
        const std::uint32_t userid = RowUser(row);
        const tagUserInfo* user = m_userTree->GetUserRecord(userid);
        if (!user)
            user = m_orgTree->FindUserInfo(userid);
        // A user neither tree knows any more is passed over.
        if (user)
            m_result.push_back(*user);
    }
    if (IsModal())
        EndModal(wxID_OK);
}

void CDlgUserInfoSelect::RemoveRow(long row)
{
    if (row < 0 || row >= m_list->GetItemCount())
        return;
    // Read before DeleteItem, because afterwards the same index belongs to the next row or to
    // none.
    const std::uint32_t userid = RowUser(row);
    m_list->DeleteItem(row);
    // The user may be checked in either tree or in both, so both are told.
    m_userTree->SetUserCheck(userid, false);
    m_orgTree->SetUserCheck(userid, false);
}

void CDlgUserInfoSelect::OnRowActivated(wxListEvent& event)
{
    RemoveRow(event.GetIndex());
}

std::uint32_t CDlgUserInfoSelect::RowUser(long row) const
{
    // OnMemberChecked stored the id as item data. Casting back to 32 bits restores it even where
    // long is 32 bits wide and a large id was held as a negative number.
    return static_cast<std::uint32_t>(m_list->GetItemData(row));
}

bool CDlgUserInfoSelect::IsRowChecked(long row) const
{
    return m_list->IsItemChecked(row);
}

// Searches from the top, so the first of several rows with the same id is found; -1 means there is
// none.
long CDlgUserInfoSelect::FindRow(std::uint32_t userid) const
{
    for (long row = 0; row < m_list->GetItemCount(); ++row)
        if (RowUser(row) == userid)
            return row;
    return -1;
}

void CDlgUserInfoSelect::RequestDepartContent(const tagDEPART_ITEM* depart)
{
    // The department panel holds no tree of its own yet: every level comes
    // from the server.
    if (m_services.fetchDepart)
        m_services.fetchDepart(depart);
}

// Returns false only for a refused user, who gets no row. With search set, a row already there is
// ticked again and keeps its texts; without it a new row is appended even if the user is listed.
bool CDlgUserInfoSelect::OnMemberChecked(const tagUserInfo& user, bool search)
{
    // The own user is never a receiver.
    if (user.userid == m_services.ownUserId)
        return false;
    if (search) {
        if (const long row = FindRow(user.userid); row >= 0) {
            m_list->CheckItem(row, true);
            return true;
        }
    }
    // The index that InsertItem returns is used for the other columns, the id and the tick, so
    // they all land in the same row.
    const long row = m_list->InsertItem(m_list->GetItemCount(), PA2W(user.username));
    m_list->SetItem(row, 1, PA2W(user.nickname));
    m_list->SetItem(row, 2, PA2W(user.depart));
    m_list->SetItem(row, 3, PA2W(user.gender));
    m_list->SetItemData(row, static_cast<long>(user.userid));
    m_list->CheckItem(row, true);
    return true;
}

// Removes the first row with this id and reports true even when there was none.
bool CDlgUserInfoSelect::OnMemberUnchecked(std::uint32_t userid)
{
    if (const long row = FindRow(userid); row >= 0)
        m_list->DeleteItem(row);
    return true;
}

// Passes search as true, so a user who is already listed does not get a second row.
bool CDlgUserInfoSelect::OnUserInfoChecked(const tagUserInfo& user)
{
    return OnMemberChecked(user, true);
}

void CDlgUserInfoSelect::OnUserInfoUnchecked(std::uint32_t userid)
{
    OnMemberUnchecked(userid);
}

// The services are fetched anew for each chooser, so a dialog works with the values of the moment
// it is made. The factory keeps the plain parent pointer, so the parent must still exist whenever
// it is called.
UserChooserFactory MakeUserChooserFactory(wxWindow* parent, std::function<CUserChooserServices()> services)
{
    return [parent, services = std::move(services)]() -> std::unique_ptr<IUserChooser> {
        return std::make_unique<CDlgUserInfoSelect>(parent, services());
    };
}
