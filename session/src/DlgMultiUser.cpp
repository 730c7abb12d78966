/*
 * Lets the user tick colleagues as extra receivers and shows the chosen ones in a panel. In the
 * dialog m_choice holds the truth and the tree only mirrors it: a click goes through OnChecked and
 * CheckItem into m_choice, and ShowChecks then copies the marks back to the rows. OK collects the
 * checked users into m_result, which the caller reads after the dialog ends. The receiver panel
 * works alike on a smaller scale, with its tree rebuilt from m_list at each SetReceivers.
 */
#include "DlgMultiUser.h"

#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/treelist.h>

#include "base/TextConv.h"
#include "ui/ControlTable.h"
#include "ui/Gdi.h"

namespace {

// The dialog's template in pixels (203 x 233 dialog units).
constexpr CSize kClient(305, 379);

// The tree item of a group or a colleague: group index, colleague index (-1
// for the group itself).
class CItemData : public wxClientData {
public:
    // The two indices point into m_choice.Groups(), so they hold only while that order stays; in
    // this dialog the groups are filled once, in the constructor. The tree control owns these
    // objects and deletes them with their items.
    CItemData(std::size_t g, int c) : group(g), contact(c) {}
    std::size_t group;
    int contact;
};

// The pictures of a tree, w x h each, from the program folder's
// "Languages", mask the colour the build draws their background in; a blank
// one for a file that is not there, so that the items still show their text.
wxImageList* TreePictures(const std::wstring& programFolder, std::initializer_list<const wchar_t*> files, int w, int h,
                          const wxColour& mask)
{
    // The caller owns the list and hands it to the tree with AssignImageList, which takes over the
    // deletion.
    auto* list = new wxImageList(w, h, true, static_cast<int>(files.size()));
    for (const wchar_t* file : files) {
        const wxString path = wxString(programFolder) + L"Languages/" + file;
        wxImage image;
        // The existence test comes first because LoadFile would log an error for a missing file.
        if (!wxFileName::FileExists(path) || !image.LoadFile(path, wxBITMAP_TYPE_BMP) || !image.IsOk()) {
            image.Create(w, h);
            image.SetRGB(wxRect(0, 0, w, h), mask.Red(), mask.Green(), mask.Blue());
        }
        // An image list needs pictures of one size, so a file of other dimensions is scaled to w x
        // h.
        if (image.GetWidth() != w || image.GetHeight() != h)
            image.Rescale(w, h);
        image.SetMaskColour(mask.Red(), mask.Green(), mask.Blue());
        // One picture is added per file, missing or not, so positions in the list match the order
        // of the names and the kImage values stay right.
        list->Add(wxBitmap(image));
    }
    return list;
}

// The colleague tree's pictures: closed and open group, colleague.
enum : int { kImageGroup = 0, kImageGroupOpen = 1, kImageColleague = 2 };

}  // namespace

CDlgMultiUser::CDlgMultiUser(wxWindow* parent, const IContactTree* tree, std::uint32_t peerId,
                             std::vector<std::uint32_t> current, std::wstring programFolder)
    : CSkinDialog(IDD, parent, kClient, L"邀请同事"),
      m_current(std::move(current)),
      m_programFolder(std::move(programFolder))
{
    // Filled before the window's controls exist; OnInitDialog then builds the rows from the
    // result.
    m_choice.Fill(tree, peerId);
}

bool CDlgMultiUser::OnInitDialog()
{
    wxWindow* client = GetClientPanel();
    CreateControls(client, {
                               {IDOK, CtlKind::DefButton, L"确定", CRect(144, 341, 219, 364)},
                               {IDCANCEL, CtlKind::Button, L"取消", CRect(224, 341, 299, 364)},
                               {0, CtlKind::Static, L"请选择你要群发消息的同事", CRect(63, 6, 243, 26)},
                           });
    new wxStaticLine(client, wxID_ANY, wxPoint(5, 49), wxSize(293, 2));
    m_tree = new wxTreeListCtrl(client, IDC_TREE, wxPoint(5, 54), wxSize(291, 281), wxTL_CHECKBOX | wxTL_SINGLE);
    m_tree->AppendColumn(L"");
    // The message history's folder and user pictures, drawn on magenta.
    m_tree->AssignImageList(
        TreePictures(m_programFolder, {L"history_folderIco.bmp", L"history_folderOpenIco.bmp", L"history_userIco.bmp"},
                     20, 18, wxColour(255, 0, 255)));
    const wxTreeListItem root = m_tree->GetRootItem();
    const auto& groups = m_choice.Groups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const wxTreeListItem group =
            m_tree->AppendItem(root, PA2W(groups[g].name), kImageGroup, kImageGroupOpen, new CItemData(g, -1));
        // Data of a colleague row is (g, c), that of its group row (g, -1). The second colleague
        // of the first group is (0, 1).
        for (std::size_t c = 0; c < groups[g].contacts.size(); ++c)
            m_tree->AppendItem(group, PA2W(ReceiverName(groups[g].contacts[c].record.user)), kImageColleague,
                               kImageColleague, new CItemData(g, static_cast<int>(c)));
        m_tree->Expand(group);
    }
    // The present receivers are marked in m_choice first, and a single ShowChecks then brings the
    // marks to the rows.
    for (std::uint32_t id : m_current)
        m_choice.CheckUser(id);
    ShowChecks();
    m_tree->Bind(wxEVT_TREELIST_ITEM_CHECKED, &CDlgMultiUser::OnChecked, this);
    return true;
}

void CDlgMultiUser::ShowChecks()
{
    const auto& groups = m_choice.Groups();
    for (wxTreeListItem item = m_tree->GetFirstItem(); item.IsOk(); item = m_tree->GetNextItem(item)) {
        const auto* data = static_cast<CItemData*>(m_tree->GetItemData(item));
        // Group rows are passed over, since m_choice is asked here only for the marks of
        // colleagues.
        if (!data || data->contact < 0)
            continue;
        const bool on = groups[data->group].contacts[static_cast<std::size_t>(data->contact)].checked;
        m_tree->CheckItem(item, on ? wxCHK_CHECKED : wxCHK_UNCHECKED);
    }
}

void CDlgMultiUser::CheckItem(std::size_t group, int contact, bool on)
{
    const auto& groups = m_choice.Groups();
    // Both indices are checked against the groups, so a value out of range changes no mark in
    // m_choice.
    if (group >= groups.size())
        return;
    // A negative contact means the whole group. For (2, -1, true) the third group is checked by
    // its groupid; for (2, 0, true) only its first colleague, by userid.
    if (contact < 0)
        m_choice.CheckGroup(groups[group].groupid, on);
    else if (static_cast<std::size_t>(contact) < groups[group].contacts.size())
        m_choice.CheckUser(groups[group].contacts[static_cast<std::size_t>(contact)].record.user.userid, on);
    // The whole tree is refreshed and not just the clicked row, because one change in m_choice can
    // concern several rows.
    ShowChecks();
    for (wxTreeListItem item = m_tree->GetFirstItem(); item.IsOk(); item = m_tree->GetNextItem(item)) {
        const auto* data = static_cast<CItemData*>(m_tree->GetItemData(item));
        // ShowChecks leaves group boxes alone, so the box of a group that was switched is set
        // here. Switching a single colleague leaves the group boxes as they were.
        if (data && data->contact < 0 && data->group == group && contact < 0)
            m_tree->CheckItem(item, on ? wxCHK_CHECKED : wxCHK_UNCHECKED);
    }
}

void CDlgMultiUser::OnChecked(wxTreeListEvent& ev)
{
    const auto* data = static_cast<CItemData*>(m_tree->GetItemData(ev.GetItem()));
    // The event arrives after the box has changed, so the state read here is already the new one.
    if (data)
        CheckItem(data->group, data->contact, m_tree->GetCheckedState(ev.GetItem()) == wxCHK_CHECKED);
}

bool CDlgMultiUser::OnCommand(UINT id, int code)
{
    // Collected before the base class handles the command. Cancel leaves m_result as it was, and
    // OK with nothing checked is how the caller learns that the extra receivers should go.
    if (id == IDOK)
        m_result = m_choice.GetCheckedUsers();
    return CSkinDialog::OnCommand(id, code);
}

// --- CDlgMultiReceiver ---

CDlgMultiReceiver::CDlgMultiReceiver(wxWindow* parent, const std::wstring& programFolder) : wxPanel(parent, IDD)
{
    m_tree = new wxTreeCtrl(this, IDC_TREE, wxDefaultPosition, wxDefaultSize,
                            wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_NO_BUTTONS | wxTR_SINGLE);
    // 0 on line, 1 off line; every receiver shows the first.
    m_tree->AssignImageList(
        TreePictures(programFolder, {L"user_online.bmp", L"user_offline.bmp"}, 22, 18, wxColour(255, 255, 255)));
    // The root is hidden, but the receivers need a parent item to hang from.
    m_tree->AddRoot(wxString());
    // The tree is the panel's only content and fills it at each size change.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        ev.Skip();
        m_tree->SetSize(GetClientSize());
    });
}

void CDlgMultiReceiver::SetReceivers(std::list<tagUserInfo>& users)
{
    m_list.SetReceivers(users);
    const wxTreeItemId root = m_tree->GetRootItem();
    // Only the root's children go, so each call replaces the previous receivers and the root can
    // be used again.
    m_tree->DeleteChildren(root);
    for (const tagUserInfo& u : m_list.GetReceivers())
        m_tree->AppendItem(root, PA2W(ReceiverName(u)), 0, 0);
}
