/*
 * The friends panel: a search edit with its button over the friend tree. The tree data belongs to
 * CIMCImpl, and the panel registers its tree control as the view of it for as long as it lives.
 * Menu commands all end in OnCommandId, which works on the tree's current selection and passes
 * requests to CIMCImpl or to the panel's host. Edits made in the tree come back through the
 * OnRename and OnMove methods.
 */
#include "im/DlgUser.h"

#include "base/TextConv.h"
#include "im/IMCImpl.h"
#include "shell/MyEdit.h"
#include "skin/IconButton.h"

CDlgUser::CDlgUser(wxWindow* parent, CIMCImpl& imc, IFriendsPanelHost& host, const std::wstring& appFolder)
    : CSkinChildDialog(IDD, parent, CSize(240, 400)), m_imc(imc), m_host(host)
{
    m_edit = new CMyEdit(this, IDC_SEARCH_EDIT, CRect(2, 2, 214, 24));
    m_edit->SetPromptText(kSearchPrompt);
    m_search = new CIconButton(this, IDC_SEARCH_BUTTON, wxString(), wxPoint(216, 2), wxSize(22, 22));
    m_tree = new CTreeUsers(this, *this);
    m_tree->SetSize(0, 26, 240, 374);
    m_tree->LoadImages(appFolder);
    AddAnchor(m_edit, TOP_LEFT, TOP_RIGHT);
    AddAnchor(m_search, TOP_RIGHT);
    AddAnchor(m_tree, TOP_LEFT, BOTTOM_RIGHT);
    m_search->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearch(); });
    // Enter in the search edit is the search button.
    m_edit->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& ev) {
        // Enter isn't skipped, so the edit never handles it. The search is put off until the key
        // event is done because it can open a message or the search wizard.
        if (ev.GetKeyCode() == WXK_RETURN || ev.GetKeyCode() == WXK_NUMPAD_ENTER)
            CallAfter([this] { OnSearch(); });
        else
            ev.Skip();
    });
    Bind(wxEVT_MENU, [this](wxCommandEvent& ev) { OnCommandId(static_cast<unsigned>(ev.GetId())); });
    // The view is registered first and the control then attached to the data; the destructor
    // undoes both.
    m_imc.SetFriendTreeView(m_tree);
    m_tree->Attach(&m_imc.GetFriendTree());
    ApplySkin();
}

// CIMCImpl must not keep a pointer to a tree control about to be deleted. The control is a child
// window that the base class deletes only after this body, so it can still be detached here.
CDlgUser::~CDlgUser()
{
    m_imc.SetFriendTreeView(nullptr);
    m_tree->Attach(nullptr);
}

void CDlgUser::ClearTree()
{
    // The data changes first, then ShowTree brings the control in line with it.
    m_imc.GetFriendTree().ClearAll();
    m_tree->ShowTree();
}

void CDlgUser::CreateDefaultGroups()
{
    m_imc.GetFriendTree().CreateDefaultGroups();
    m_tree->ShowTree();
}

void CDlgUser::ApplySkin()
{
    ApplyColours();
    m_search->SetCoolIcon(IDC_SEARCH_BUTTON);
    m_search->SetHandCursor(true);
    Refresh();
}

std::wstring CDlgUser::GetUserDisplayName(std::uint32_t userId) const
{
    return m_imc.GetFriendTree().GetUserDisplayName(userId);
}

// The prompt text and the own name go along with the typed text for FriendSearchFor to judge. A
// refused search ends with the message that one can't add oneself, and no wizard opens.
void CDlgUser::OnSearch()
{
    const CFriendSearch search =
        FriendSearchFor(m_edit->GetValue().ToStdWstring(), m_edit->GetPromptText(), m_host.GetLocalUserName());
    if (search.refused) {
        m_host.ShowMessage(L"不能添加自己", L"提示");
        return;
    }
    m_host.ShowSearchWizard(search.keyword, kSearchAddFriend);
}

void CDlgUser::OnDeleteSelectedGroup()
{
    // A negative value means that no group is selected. Group 0 is a valid id, and 64 bits hold
    // the full unsigned range beside the negative mark.
    const std::int64_t group = m_tree->GetSelectedGroup();
    if (group < 0)
        return;
    const auto id = static_cast<std::uint32_t>(group);
    if (m_imc.GetFriendTree().GetGroupMemberCount(id) != 0) {
        m_host.ShowMessage(L"您只能够删除空组", L"提示");
        return;
    }
    m_imc.DeleteFriendGroup(id);
}

// Returns copies of the members' records. No selected group gives an empty list, and an id without
// a friend record is left out.
std::list<tagUserInfo> CDlgUser::SelectedGroupMembers() const
{
    std::list<tagUserInfo> members;
    const std::int64_t group = m_tree->GetSelectedGroup();
    if (group < 0)
        return members;
    for (std::uint32_t uid : m_tree->FriendsOfGroup(static_cast<std::uint32_t>(group)))
        if (const FRIEND_RECORD* record = m_imc.GetFriendTree().FindFriendRecord(uid))
            members.push_back(*record);
    return members;
}

void CDlgUser::OnMessageToGroup()
{
    std::list<tagUserInfo> others = SelectedGroupMembers();
    if (others.empty())
        return;
    // The first member becomes the addressee and the rest the further receivers: A, B, C is sent
    // to A with B and C. It has to be a copy, since pop_front destroys the element that front
    // refers to.
    const tagUserInfo first = others.front();
    others.pop_front();
    m_imc.SendToUserWithReceivers(&first, others);
}

void CDlgUser::OnCommandId(unsigned command)
{
    // An id of 0 means that no friend is selected, and record is null then or when the tree data
    // doesn't know the id. Commands that need only the id test uid; those that pass on the user's
    // data test record.
    const std::uint32_t uid = m_tree->GetSelectedFriend();
    const FRIEND_RECORD* record = uid != 0 ? m_imc.GetFriendTree().FindFriendRecord(uid) : nullptr;
    switch (command) {
    case ID_FRIEND_ADD:
    case ID_ADD_FRIEND_CMD:
        m_host.ShowSearchWizard(std::wstring(), kSearchAddFriend);
        break;
    case ID_GROUP_CREATE:
    case ID_CREATE_GROUP_CMD:
        m_host.ShowCreateGroup();
        break;
    case ID_DELETE_FRIEND_CMD:
        if (uid != 0)
            m_imc.DeleteFriend(uid);
        break;
    // Unlike ID_DELETE_FRIEND_CMD this also takes the friend out of the host's list.
    case ID_FRIEND_DELETE:
        if (uid != 0) {
            m_imc.DeleteFriend(uid);
            m_host.RemoveFromFriendList(uid);
        }
        break;
    case ID_OPEN_FRIEND_CMD:
        if (uid != 0)
            m_imc.OpenSessionWindow(uid, false);
        break;
    case ID_FRIEND_MESSAGE:
        if (record)
            m_imc.OpenSession(*record, 0);
        break;
    case ID_FRIEND_FILE:
        if (uid != 0)
            m_imc.SendFile(uid);
        break;
    case ID_FRIEND_AUDIO:
        if (uid != 0)
            m_imc.StartAudioCall(uid);
        break;
    case ID_FRIEND_VIDEO:
        if (uid != 0)
            m_imc.StartVideoCall(uid);
        break;
    case ID_FRIEND_SHARE:
        if (uid != 0)
            m_imc.ShowPeerShare(uid);
        break;
    case ID_FRIEND_RENAME:
        // This only starts the editing in the tree; a finished name arrives in OnRenameFriend.
        if (uid != 0)
            m_tree->StartRename(m_tree->FindFriendNode(uid));
        break;
    case ID_FRIEND_HISTORY:
        if (uid != 0)
            m_imc.ShowMessageHistory(uid);
        break;
    case ID_FRIEND_INFO:
        if (record) {
            // ShowUserInfo gets a copy, so the call can't change the record in the friend tree.
            tagUserInfo copy = *record;
            m_imc.ShowUserInfo(copy);
        }
        break;
    case ID_GROUP_DELETE:
    case ID_DELETE_GROUP_CMD:
        OnDeleteSelectedGroup();
        break;
    case ID_GROUP_RENAME: {
        const std::int64_t group = m_tree->GetSelectedGroup();
        // Built-in groups keep their names, so the command does nothing for them.
        if (group >= 0 && !CFriendTree::IsBuiltInGroup(static_cast<std::uint32_t>(group)))
            m_tree->StartRename(m_tree->GetSelection());
        break;
    }
    case ID_GROUP_MESSAGE:
        OnMessageToGroup();
        break;
    case ID_GROUP_FILE: {
        std::list<tagUserInfo> members = SelectedGroupMembers();
        if (!members.empty())
            m_imc.SendFileToUsers(members, true, std::wstring());
        break;
    }
    case ID_GROUP_VOICEMAIL: {
        std::list<tagUserInfo> members = SelectedGroupMembers();
        if (!members.empty())
            m_imc.SendVoiceMailToSelectedUsers(std::move(members));
        break;
    }
    default:
        break;
    }
}

void CDlgUser::OnOpenFriend(std::uint32_t uid)
{
    m_imc.OpenSessionWindow(uid, false);
}

void CDlgUser::OnRenameGroup(std::uint32_t groupid, const std::wstring& name)
{
    m_imc.UpdateFriendGroupName(groupid, name);
}

void CDlgUser::OnRenameFriend(std::uint32_t uid, const std::wstring& name)
{
    m_imc.UpdateNickName(uid, name);
}

void CDlgUser::OnMoveFriend(std::uint32_t uid, std::uint32_t groupid)
{
    m_imc.UpdateFriendGroup(uid, groupid);
}

void CDlgUser::OnFriendCard(std::uint32_t uid, int x, int y)
{
    // Without a friend record there is nothing to show, and no card appears.
    if (const FRIEND_RECORD* record = m_imc.GetFriendTree().FindFriendRecord(uid))
        m_imc.ShowUserCard(*record, x, y);
}
