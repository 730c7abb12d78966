/*
 * Connects the server client, the friend tree, the session windows, the picture cache and the
 * message store for one logged-in user at a time. Start opens the store, asks for groups and
 * friends and creates the file libraries; Stop takes the session down again, and a later Start
 * begins a fresh one. Friend and group items wait in a locked inbox until TakeInbox moves them
 * into the tree, so code that reads or changes the tree calls TakeInbox first. Chat messages,
 * stored messages and offline-file notices need the tree to find their sender, so they are held
 * until the friend list ends or a timer gives up on it. Requests go straight to the server client,
 * and what the user sees changes for the most part when the server's answer comes back through an
 * On... method.
 */
#include "im/IMCImpl.h"

#include <algorithm>
#include <cwctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "base/TextConv.h"
#include "interfaces/IFileShare.h"
#include "interfaces/IUserFileMgr.h"
#include "interfaces/IKVMTC2S.h"
#include "shell/ShellImageList.h"
#include "shell/ShellSettings.h"

namespace {

// Presence 3: away, when the automatic reply answers.
constexpr std::uint8_t kStatusAway = 3;
// The options sheet's page of automatic replies and sounds.
constexpr int kSettingsPage = 3;
// A reply the automatic reply sent: never answered again, so that two
// clients away from their desks do not answer each other for ever.
constexpr const char* kAutoReplyType = "autoreply";

// The answer to a relay query while there is no server client. All four outputs are set, so a
// caller that overlooks the -1 reads zeros and not uninitialised values.
int NoRelay(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
{
    ip0 = ip1 = ip2 = 0;
    port = 0;
    return -1;
}

}  // namespace

// The two file-library factories get working defaults here; Start skips a library whose factory is
// empty. Both posting members run on uiLoop: m_inboxPost for TakeInbox alone, m_posts for timers
// and for work handed over from the network thread.
CIMCImpl::CIMCImpl(IIMHost& host, CShellSettings& settings, IThreadLoop& uiLoop, DlgMsgFactory factory)
    : m_host(host),
      m_settings(settings),
      m_factory(std::move(factory)),
      m_fileIcons(std::make_unique<CShellImageList>(true, true)),
      m_fileShareFactory([](IFileShareNotify& notify) { return CreateFileShare(notify); }),
      m_userFileMgrFactory([](IUserFileMgrNotify& notify, const std::wstring& text, const tagUserInfo& self) {
          return CreateUserFileMgr(notify, nullptr, text, self);
      }),
      m_inboxPost(uiLoop, [this] { TakeInbox(); }),
      m_posts(uiLoop)
{
    m_tree.SetObserver(this);
}

// Each member is set to null before its view is closed, so a closed callback that sets it to null
// again does no harm, and nothing called during the close finds a view that is going.
CIMCImpl::~CIMCImpl()
{
    // The windows' closed callbacks name this manager.
    if (ICardView* card = std::exchange(m_card, nullptr))
        card->CloseView();
    if (IUserInfoView* view = std::exchange(m_userInfo, nullptr))
        view->CloseView();
    ReleaseLibraries();
    // From here on a change in the tree no longer calls OnFriendTreeChanged on an object that is
    // being destroyed.
    m_tree.SetObserver(nullptr);
}

// --- life cycle ---

bool CIMCImpl::Start()
{
    // File names are appended to this folder as they are, so it has to end in a separator:
    // "/opt/app/" gives "/opt/app/tqa.db".
    const std::wstring folder = m_host.GetAppFolder();
    m_pictures.SetFolder(folder + kPictureFolder);
    {
        // The icon getters and GetFileIconIndex take the same lock, so a lookup on another thread
        // cannot fall between the reset and the reload of the bitmap.
        std::lock_guard<std::mutex> lock(m_iconLock);
        m_fileIcons->Reset();
        m_fileIcons->AddBitmapFile(folder + L"Languages/userfile.bmp");
    }
    // The one step that makes Start fail. It comes before m_started is set and before anything is
    // asked of the server, so a failed start leaves no answers under way.
    if (!m_store.Open(folder + L"tqa.db")) {
        m_host.Log(L"the message store " + folder + L"tqa.db cannot be opened");
        return false;
    }
    m_host.CreateBulletinWindow();
    // While this is false, TakeInbox throws its items away and OnFetchFriendEnd does nothing. Stop
    // also reads it, to destroy the bulletin window only if one was created here.
    m_started = true;
    {
        std::lock_guard<std::mutex> lock(m_inboxLock);
        m_inbox.clear();
    }
    m_friendListComplete = false;
    m_refusedPictures.clear();
    m_held.clear();
    // From now on messages queue in m_held. Handled before the friends are in the tree, they would
    // find no contact to open a window for and would be dropped.
    m_holding = true;
    // Both counters limit one session's pulls: each handled item asks the server for the next
    // until kPullLimit is reached.
    m_leaveWordPulls = 0;
    m_offlineFilePulls = 0;
    // A timer left from an earlier start would release the new session's held commands too early.
    if (m_friendListTimer != 0)
        m_posts.KillTimer(m_friendListTimer);
    // The way out if the end of the friend list does not come: held commands then run with the
    // friends known so far. The id is cleared first, so that ReleaseHeld does not try to kill the
    // timer that is just firing.
    m_friendListTimer = m_posts.SetTimer(
        kFriendListWaitMs,
        [this] {
            m_friendListTimer = 0;
            ReleaseHeld();
        },
        false);
    {
        // SendServerCommand uses this copy of the pointer from other threads. It is set before the
        // libraries are created below, so that they can send from their first moment.
        std::unique_lock<std::shared_mutex> lock(m_sendLock);
        m_sendClient = m_host.GetServerClient();
    }
    // Groups are asked for before friends, because a friend whose group is not yet known is not
    // shown and TakeInbox keeps the order of arrival.
    FetchFriendGroupList();
    FetchFriendList();
    // The user file manager gets no password: the library does not use it,
    // and the saved one stays in the settings' protected store.
    ReleaseLibraries();
    if (m_userFileMgrFactory)
        m_userFileMgr = m_userFileMgrFactory(*this, std::wstring(), m_host.GetLocalUser());
    if (m_fileShareFactory)
        m_fileShare = m_fileShareFactory(*this);
    return true;
}

void CIMCImpl::Stop()
{
    ++m_stops;
    if (m_chooser)
        m_chooser->Close();
    if (IUserInfoView* view = std::exchange(m_userInfo, nullptr))
        view->CloseView();
    // The libraries go while m_sendClient is still set, so a command they send during their
    // release can still reach the server.
    ReleaseLibraries();
    m_tempFriendAsks.clear();
    m_store.Close();
    if (m_started)
        m_host.DestroyBulletinWindow();
    // Only the window goes; the history object stays in m_history and History hands it out again
    // after the next login.
    if (m_history)
        m_history->DestroyWindow();
    {
        // CloseDlgMsg may be called from inside Release and takes this same lock, so the code
        // relies on a lock that its own thread can take a second time.
        CAutoLock lock(&m_windowLock);
        // One by one: a window may ask for its own close while it goes.
        while (!m_windows.empty()) {
            // The entry leaves the map before Release. A nested CloseDlgMsg for the same peer then
            // finds nothing and does not release the window twice, and no iterator is kept across
            // the call.
            const auto it = m_windows.begin();
            IDlgMsg* window = it->second;
            m_windows.erase(it);
            window->Release();
        }
    }
    {
        // Waits for a sender on another thread to finish with the client.
        std::unique_lock<std::shared_mutex> lock(m_sendLock);
        m_sendClient = nullptr;
    }
    // Set before the inbox is emptied: an item that another thread adds after the clear is then
    // discarded by TakeInbox and does not reach the emptied tree.
    m_started = false;
    {
        std::lock_guard<std::mutex> lock(m_inboxLock);
        m_inbox.clear();
    }
    m_tree.ClearAll();
    m_friendListComplete = false;
    // What is still held is counted for the log and dropped, not run: the store and the windows it
    // would need are already closed.
    m_holding = false;
    if (!m_held.empty())
        m_host.Log(L"logged out before the friend list came: " + std::to_wstring(m_held.size()) +
                   L" commands not handled");
    m_held.clear();
    // Left running, the timer would call ReleaseHeld after the logout.
    if (m_friendListTimer != 0) {
        m_posts.KillTimer(m_friendListTimer);
        m_friendListTimer = 0;
    }
}

// --- session windows ---

IDlgMsg* CIMCImpl::FindSessionWindow(std::uint32_t userid)
{
    // The lock covers the lookup and not the use of the result. Windows are released on the
    // user-interface thread, so a caller has to be on that thread for the pointer to stay valid.
    CAutoLock lock(&m_windowLock);
    const auto it = m_windows.find(userid);
    return it != m_windows.end() ? it->second : nullptr;
}

std::size_t CIMCImpl::GetSessionWindowCount()
{
    CAutoLock lock(&m_windowLock);
    return m_windows.size();
}

// Takes over the window in either case: it goes into the map, or it is released if the peer
// already has one. The result is true both times, because afterwards the peer has a window.
bool CIMCImpl::InsertSessionWindow(std::uint32_t userid, IDlgMsg* window)
{
    IDlgMsg* extra = nullptr;
    {
        CAutoLock lock(&m_windowLock);
        // emplace leaves an existing entry alone, so the window that came first stays. The extra
        // one is released below, after the lock has been given up.
        if (!m_windows.emplace(userid, window).second)
            extra = window;
    }
    // The window's creation opened another for the same peer meanwhile:
    // one per peer.
    if (extra)
        extra->Release();
    return true;
}

// Opens a window for the local user or for a contact; id 0 and strangers give false. If the peer
// already has a window the answer is true and that window is left as it is, whatever minimised
// says.
bool CIMCImpl::OpenSessionWindow(std::uint32_t userid, bool minimised)
{
    if (userid == 0)
        return false;
    if (FindSessionWindow(userid))
        return true;
    const tagUserInfo& self = m_host.GetLocalUser();
    if (userid == self.userid)
        return OpenSession(self, minimised ? 1 : 0);
    // A friend whose item has arrived but still waits in the inbox is found too.
    TakeInbox();
    const FRIEND_RECORD* record = m_tree.FindFriendRecord(userid);
    if (!record)
        return false;
    return OpenSession(*record, minimised ? 1 : 0);
}

// Does not ask whether the peer is a contact, so it can open a window for someone outside the
// friend list. For that reason it repeats the checks for id 0 and for an open window.
bool CIMCImpl::OpenSession(const tagUserInfo& peer, int minimised)
{
    if (peer.userid == 0)
        return false;
    if (FindSessionWindow(peer.userid))
        return true;
    // Copies: the factory may change the friend list through its calls back.
    const tagUserInfo record = peer;
    const tagUserInfo self = m_host.GetLocalUser();
    // Without a factory, or when the factory gives no window, the result is false and the map is
    // unchanged.
    IDlgMsg* window = m_factory ? m_factory(*this, record, self, minimised != 0) : nullptr;
    if (!window)
        return false;
    return InsertSessionWindow(record.userid, window);
}

// Finds the window for incoming traffic or opens one minimised. After opening it looks in the map
// again, because InsertSessionWindow may have kept a different window from the one just made. Null
// means the sender is neither a contact nor has a window open.
IDlgMsg* CIMCImpl::SessionWindowFor(std::uint32_t userid)
{
    if (IDlgMsg* window = FindSessionWindow(userid))
        return window;
    return OpenSessionWindow(userid, true) ? FindSessionWindow(userid) : nullptr;
}

// Erases the entry before releasing the window, so a second close request made during Release ends
// at the lookup. A peer without a window is ignored.
void CIMCImpl::CloseDlgMsg(std::uint32_t peerid)
{
    CAutoLock lock(&m_windowLock);
    const auto it = m_windows.find(peerid);
    if (it == m_windows.end())
        return;
    IDlgMsg* window = it->second;
    m_windows.erase(it);
    window->Release();
}

// --- requests ---

void CIMCImpl::FetchLeaveWord()
{
    // Without a server client the request is dropped silently, as in the other request methods.
    // HandleLeaveWord comes back here after each stored message to ask for the next.
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->FetchLeaveWord();
}

void CIMCImpl::FetchBulletin()
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->FetchBulletin();
}

void CIMCImpl::RequestOfflineFile()
{
    IKVMTC2S* client = m_host.GetServerClient();
    if (!client)
        return;
    // The answer arrives in OnIMCommand under the same command name, one notice at a time, and
    // HandleOfflineFile then sends this request again.
    CCmdPacket packet("VUD_IM", "GET_OFFLINE_FILE", m_host.GetLocalUser().userid, 0);
    client->SendCmdPacket(packet);
}

void CIMCImpl::ShowMainPanel()
{
    m_host.HideLoginWindow();
    m_host.ShowUserPanel();
    // A main window the user has sent to the tray stays there; just the panel inside it has
    // changed.
    if (!m_host.IsHiddenToTray())
        m_host.ShowMainWindow();
}

// Sends the wish and changes nothing locally: the own status follows when the server's answer
// reaches OnUserStatus.
void CIMCImpl::UpdateUserStatus(int status)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->UpdateUserStatus(static_cast<std::uint8_t>(status));
}

void CIMCImpl::SendChatMessage(std::uint32_t peerid, CCmdPacket& packet)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->SendMessage(peerid, packet);
}

void CIMCImpl::SendServerCommand(CCmdPacket& packet)
{
    // Also the user file manager's threads.
    std::shared_lock<std::shared_mutex> lock(m_sendLock);
    if (m_sendClient)
        m_sendClient->SendCmdPacket(packet);
}

void CIMCImpl::CreateTempVodozad(const std::string& name, std::list<tagUserInfo>& members)
{
    // A room nobody can enter would still name the peer as its member.
    if (!m_host.CanOpenVodozadRoom()) {
        m_host.ShowNotice(L"会议暂未提供");
        return;
    }
    IKVMTC2S* client = m_host.GetServerClient();
    if (!client)
        return;
    std::list<std::uint32_t> ids;
    for (const tagUserInfo& m : members)
        ids.push_back(m.userid);
    client->CreateTempVodozad(name, ids);
}

// --- friends ---

void CIMCImpl::OnUserItem(tagUSER_ITEM& item)
{
    {
        // The item is copied and the lock given up before the request is posted. The posted
        // TakeInbox therefore finds the item, unless an earlier call has already taken it.
        std::lock_guard<std::mutex> lock(m_inboxLock);
        m_inbox.emplace_back(item);
    }
    m_inboxPost.Request();
}

void CIMCImpl::OnFriendGroupItem(tagContactGroupItem& item)
{
    {
        // Groups share one queue with friends. Two queues would lose the order between a group and
        // the friends that belong to it.
        std::lock_guard<std::mutex> lock(m_inboxLock);
        m_inbox.emplace_back(item);
    }
    m_inboxPost.Request();
}

// Moves the waiting items into the tree. The swap keeps the lock short and lets the tree's
// callbacks run without it. One call takes the whole queue: with three items waiting, the first
// call handles three and the runs posted for the others find it empty.
void CIMCImpl::TakeInbox()
{
    std::vector<ListItem> items;
    {
        std::lock_guard<std::mutex> lock(m_inboxLock);
        items.swap(m_inbox);
    }
    // Items of a session that has ended are not kept.
    if (!m_started)
        return;
    // In the order they came: a friend of a group not yet named is not
    // shown, as when the server sends it so.
    for (ListItem& item : items) {
        if (auto* user = std::get_if<tagUSER_ITEM>(&item)) {
            // The password is wiped before the record goes into the tree, so it is not kept there.
            user->password.clear();
            m_tree.AddOrUpdateFriend(*user);
        } else {
            const tagContactGroupItem& group = std::get<tagContactGroupItem>(item);
            m_tree.AddOrUpdateGroup(group);
            // The bulletin window's friend-group choice.
            LogOnce("bulletin-window", L"no bulletin window: friend groups are not offered there");
        }
    }
}

void CIMCImpl::OnFriendTreeChanged()
{
    if (m_view)
        m_view->OnFriendTreeChanged();
}

// Empties the host's list and asks for the friends again; the answers come back through OnUserItem
// and the inbox.
void CIMCImpl::OnFriendListStale()
{
    m_host.ClearFriendList();
    FetchFriendList();
}

CFriendTree& CIMCImpl::GetFriendTree()
{
    TakeInbox();
    return m_tree;
}

void CIMCImpl::OnDeleteFriend(std::uint32_t userid)
{
    // A queued item for this friend has to go in before the removal. Taken afterwards, it would
    // put the deleted friend back into the tree.
    TakeInbox();
    m_tree.RemoveFriend(userid);
    m_host.RemoveFromFriendList(userid);
    CloseDlgMsg(userid);
    if (m_history && m_history->IsWindowOpen())
        m_history->RemoveContact(userid);
}

void CIMCImpl::OnDeleteFriendGroup(std::uint32_t groupid)
{
    // Group 0 is refused, so such a command leaves the tree untouched.
    if (groupid == 0)
        return;
    TakeInbox();
    m_tree.RemoveGroup(groupid);
}

void CIMCImpl::OnUpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid)
{
    // A queued item that still names the old group would undo the move if it were taken later.
    TakeInbox();
    m_tree.MoveFriend(userid, groupid);
}

void CIMCImpl::OnUserStatus(std::uint32_t userid, std::uint8_t status)
{
    // The own status changes only when the server says so: the title panel
    // follows here, not when the user chose it.
    if (userid == m_host.GetLocalUser().userid) {
        m_host.SetLocalStatus(status);
        return;
    }
    TakeInbox();
    // Read before the update, so that old and new presence can be compared below. A change between
    // two present states, or between two absent ones, writes no line.
    const bool wasPresent = CFriendTree::IsPresent(m_tree.GetUserStatus(userid));
    m_tree.SetFriendStatus(userid, status);
    // A user trying two clients on one machine (scripts/second-client.sh)
    // follows a friend's arrival by this line.
    if (m_tree.IsFriend(userid) && wasPresent != CFriendTree::IsPresent(status))
        m_host.Log(L"friend " + m_tree.GetUserName(userid) +
                   (CFriendTree::IsPresent(status) ? L" is on line" : L" went off line"));
    // Outside the friend check on purpose of the lookup: a window can belong to a peer who is not
    // a contact, and it still gets the status.
    if (IDlgMsg* window = FindSessionWindow(userid))
        window->SetPeerStatus(status);
}

void CIMCImpl::OnUserOffline(std::uint32_t userid)
{
    if (userid == m_host.GetLocalUser().userid)
        return;
    // The file share is told whether or not a window is open. The status in the tree is not
    // changed here; OnUserStatus does that.
    if (m_fileShare)
        m_fileShare->OnUserOffline(userid);
    if (IDlgMsg* window = FindSessionWindow(userid))
        window->OnPeerOffline();
}

void CIMCImpl::OnSetTheme(std::uint32_t userid, const std::string& theme)
{
    // The local user's data lives with the host and a friend's in the tree; OnIPInfo makes the
    // same split.
    if (userid == m_host.GetLocalUser().userid) {
        m_host.SetLocalTheme(theme);
        return;
    }
    TakeInbox();
    m_tree.SetFriendTheme(userid, theme);
}

void CIMCImpl::OnIPInfo(std::uint32_t userid, const std::string& text)
{
    if (userid == m_host.GetLocalUser().userid) {
        m_host.SetLocalLocation(text);
        return;
    }
    TakeInbox();
    m_tree.SetFriendLocation(userid, text);
}

void CIMCImpl::OnBulletin(tagBULLETIN_ITEM& item)
{
    // Shares its key with the line in TakeInbox, so whichever of the two comes first is the one
    // that gets logged.
    LogOnce("bulletin-window",
            L"no bulletin window: bulletin of user " + std::to_wstring(item.fromuid) + L" not shown");
}

void CIMCImpl::OnTabItem(tagTAB_ITEM& item)
{
    m_host.AddTabItem(item);
}

void CIMCImpl::OnFetchFriendEnd()
{
    if (!m_started)
        return;
    // The last friends have to be in the tree before ReleaseHeld runs the messages that look them
    // up. If the timer was faster, the held queue is already empty and the second release does
    // nothing harmful.
    TakeInbox();
    m_friendListComplete = true;
    ReleaseHeld();
}

const IContactTree* CIMCImpl::GetContactTree()
{
    // GetGroups is const and cannot take the inbox itself, so it is done here, before the tree is
    // handed out.
    TakeInbox();
    return this;
}

std::list<tagContactTreeGroup> CIMCImpl::GetGroups() const
{
    return m_tree.ContactTreeGroups();
}

std::uint8_t CIMCImpl::GetUserStatus(std::uint32_t userid)
{
    TakeInbox();
    return m_tree.GetUserStatus(userid);
}

void CIMCImpl::UpdateContactTime(std::uint32_t peerid)
{
    TakeInbox();
    m_tree.TouchFriend(peerid);
}

// Returns a pointer to the host's own record or to the one inside the tree, or null for a
// stranger. Copy what is needed before anything changes the friend list, as OpenSession does.
const tagUserInfo* CIMCImpl::GetUserInfo(std::uint32_t userid)
{
    const tagUserInfo& self = m_host.GetLocalUser();
    if (userid == self.userid)
        return &self;
    TakeInbox();
    return m_tree.FindFriendRecord(userid);
}

bool CIMCImpl::IsContact(std::uint32_t userid)
{
    TakeInbox();
    return m_tree.IsFriend(userid);
}

std::wstring CIMCImpl::GetUserName(std::uint32_t userid)
{
    const tagUserInfo& self = m_host.GetLocalUser();
    if (userid == self.userid)
        return PA2W(self.username);
    TakeInbox();
    return m_tree.GetUserName(userid);
}

// --- contact requests ---

void CIMCImpl::FetchFriendList()
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->FetchFriendList();
}

void CIMCImpl::FetchFriendGroupList()
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->FetchFriendGroupList();
}

void CIMCImpl::AddFriend(std::uint32_t userid, std::uint32_t groupid, const std::wstring& message)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->AddFriend(userid, groupid, PW2A(message));
}

// The client takes the text before the group here, whereas AddFriend passes the group first.
void CIMCImpl::AcceptFriend(std::uint32_t userid, std::uint32_t groupid, const std::wstring& message)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->AcceptFriend(userid, PW2A(message), groupid);
}

void CIMCImpl::RejectFriend(std::uint32_t userid, const std::wstring& message)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->RejectFriend(userid, PW2A(message));
}

// Just a request: the tree, the window and the history change when the server's answer reaches
// OnDeleteFriend. Deleting a group or moving a friend works in the same way.
void CIMCImpl::DeleteFriend(std::uint32_t userid)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->DeleteFriend(userid);
}

void CIMCImpl::AddFriendGroup(const std::wstring& name)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->AddFriendGroup(PW2A(name));
}

void CIMCImpl::DeleteFriendGroup(std::uint32_t groupid)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->DeleteFriendGroup(groupid);
}

void CIMCImpl::UpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->UpdateFriendGroup(userid, groupid);
}

void CIMCImpl::UpdateFriendGroupName(std::uint32_t groupid, const std::wstring& name)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->UpdateFriendGroupName(groupid, PW2A(name));
}

void CIMCImpl::UpdateNickName(std::uint32_t userid, const std::wstring& name)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->UpdateNickName(userid, PW2A(name));
}

void CIMCImpl::SetTheme(const std::wstring& theme)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->SetTheme(PW2A(theme));
}

void CIMCImpl::SetMemo(std::uint32_t userid, CCmdPacket& packet)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->SetMemo(userid, packet);
}

void CIMCImpl::GetMemo(std::uint32_t userid)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->GetMemo(userid);
}

void CIMCImpl::SearchFriend(CCmdPacket& packet)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->SearchFriend(packet);
}

void CIMCImpl::RequestTotalCount()
{
    IKVMTC2S* client = m_host.GetServerClient();
    if (!client)
        return;
    // The answer comes to OnIMCommand, which passes the total and the online count to
    // m_totalCount.
    CCmdPacket packet("VUD_IM", "TOTAL_COUNT", m_host.GetLocalUser().userid, 0);
    client->SendCmdPacket(packet);
}

void CIMCImpl::OnMemo(std::uint32_t userid, CCmdPacket& packet)
{
    // An answer that arrives after the view was closed is dropped.
    if (m_userInfo)
        m_userInfo->OnMemo(userid, packet);
}

// One view serves all users: it is made on first use and then shown another user. Its closed
// callback clears m_userInfo, so the next call makes a new one.
void CIMCImpl::ShowUserInfo(tagUserInfo& user)
{
    if (!m_userInfo && m_userInfoFactory)
        m_userInfo = m_userInfoFactory([this] { m_userInfo = nullptr; });
    if (m_userInfo)
        m_userInfo->ShowUser(user);
}

// At most one card is open. The same user's card stays where it is, even if x and y differ.
void CIMCImpl::ShowUserCard(const tagUserInfo& user, int x, int y)
{
    if (m_card) {
        if (m_card->GetUserId() == user.userid)
            return;
        // The old card is closed before the new one is made: its closed callback sets m_card to
        // null, which must not happen once the new pointer is stored.
        std::exchange(m_card, nullptr)->CloseView();
    }
    if (m_cardFactory)
        m_card = m_cardFactory(user, x, y, [this] { m_card = nullptr; });
}

// --- pictures ---

std::wstring CIMCImpl::FindUserPictureFile(std::uint32_t userid) const
{
    return m_pictures.FindPictureFile(userid);
}

// Returns the cached picture at once, or an empty path, and asks the server in the same call. The
// fingerprint tells the server which picture is held here, and it is empty if there is none. A
// picture sent in answer arrives later in OnPicture.
std::wstring CIMCImpl::RequestUserImage(std::uint32_t userid)
{
    const std::wstring path = FindUserPictureFile(userid);
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->GetPicture(userid, path.empty() ? std::string() : m_pictures.CachedFingerprint(userid));
    return path;
}

void CIMCImpl::ShowUserPicture(std::uint32_t userid, const std::wstring& path)
{
    if (userid == m_host.GetLocalUser().userid) {
        m_host.ShowOwnPicture(path);
        return;
    }
    if (m_card && m_card->GetUserId() == userid)
        m_card->SetPicture(path);
    if (IDlgMsg* window = FindSessionWindow(userid))
        window->SetPeerImage(path);
    // An empty path goes to the card and the window but not to the member list.
    if (!path.empty())
        m_host.UpdateMemberPicture(userid, path);
}

void CIMCImpl::ClearUserPicture(std::uint32_t userid)
{
    // An empty path: the receivers show their default picture.
    if (userid != m_host.GetLocalUser().userid) {
        if (m_card && m_card->GetUserId() == userid)
            m_card->SetPicture(L"");
        if (IDlgMsg* window = FindSessionWindow(userid))
            window->SetPeerImage(L"");
    }
    // The files go last, after the card and the window have been told to drop the picture.
    if (!m_pictures.DeletePictures(userid))
        m_host.Log(L"a cached picture of user " + std::to_wstring(userid) + L" cannot be deleted");
}

void CIMCImpl::OnPicture(std::uint32_t userid, CCmdPacket& packet)
{
    std::uint32_t len = 0;
    const char* block = packet.GetAttribDT(len);
    if (userid == 0 || !block || len == 0) {
        LogOnce("picture-empty", L"a picture answer without a user or a block is ignored");
        return;
    }
    CUserPictureCache::CPicture picture;
    std::string why;
    // The block is checked before anything is cleared. A negative setting becomes a limit of 0;
    // cast directly, -1 would turn into 4294967295.
    if (!CUserPictureCache::ReadBlock(block, len, static_cast<std::uint32_t>(std::max(0, m_settings.maxPictureBytes)),
                                      picture, why)) {
        // The cached picture stays; one line per user and login.
        if (m_refusedPictures.insert(userid).second)
            m_host.Log(L"the picture block of user " + std::to_wstring(userid) + L" is refused: " + PA2W(why));
        return;
    }
    // Has to come before Store: it deletes the user's cached pictures and would take the new one
    // with them.
    ClearUserPicture(userid);
    // The length is given explicitly because picture data can hold zero bytes, at which a plain C
    // string would end.
    const std::wstring path = m_pictures.Store(userid, std::string(block, len), picture);
    if (path.empty()) {
        m_host.Log(L"the picture of user " + std::to_wstring(userid) + L" cannot be written");
        return;
    }
    ShowUserPicture(userid, path);
}

// An empty path asks the server to delete the picture. True means the picture passed the checks,
// and it is also the answer without a server client, when nothing is sent. False leaves the server
// and the cache as they were.
bool CIMCImpl::UploadOwnPicture(const std::wstring& path)
{
    IKVMTC2S* client = m_host.GetServerClient();
    if (path.empty()) {
        if (client)
            client->DeletePicture();
        return true;
    }
    const std::string type = CUserPictureCache::TypeForPath(path);
    if (type.empty())
        return false;
    // The server refuses a block above its cap: nothing is changed here
    // for a picture it would not keep, and a larger file is not read.
    const std::size_t cap = static_cast<std::size_t>(std::max(0, m_settings.maxUploadPictureBytes));
    std::error_code error;
    // The overload with an error code reports a missing file through error and does not throw.
    const std::uintmax_t size = std::filesystem::file_size(WCS2FSPath(path), error);
    if (error || size == 0 || size > cap)
        return false;
    std::ifstream in(WCS2FSPath(path), std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Checked again on the bytes really read, because the file may have changed since its size was
    // taken.
    if (bytes.empty() || bytes.size() > cap)
        return false;
    const std::string block = CUserPictureCache::BuildBlock(type, bytes);
    // The cap applies to the finished block, which is built from the type as well as the bytes.
    // With a cap of 1000, a file of 998 bytes passes the checks above but is refused here if its
    // block comes to 1001.
    if (block.empty() || block.size() > cap)
        return false;
    if (client) {
        CCmdPacket packet;
        packet.PutAttribDT(block.data(), static_cast<std::uint32_t>(block.size()));
        client->UploadPicture(packet);
        m_pictures.WriteBlock(m_host.GetLocalUser().userid, block);
    }
    return true;
}

bool CIMCImpl::SetOwnPicture(const std::wstring& path)
{
    // Uploading comes first, so a picture that is refused leaves the old one cached and on show.
    if (!UploadOwnPicture(path))
        return false;
    const std::uint32_t self = m_host.GetLocalUser().userid;
    ClearUserPicture(self);
    if (path.empty()) {
        m_host.ShowOwnPicture(L"");
        return true;
    }
    // A failed copy is logged and no more: the picture is shown below from the path the user
    // chose, which does not depend on the cache.
    if (!m_pictures.CopyPicture(self, path))
        m_host.Log(L"the own picture cannot be copied into the picture cache");
    m_host.ShowOwnPicture(path);
    return true;
}

// --- held commands ---

void CIMCImpl::RunOrHold(std::function<void()> fn)
{
    // A held function runs later, in order of arrival, so it has to own copies of what it uses.
    if (m_holding)
        m_held.push_back(std::move(fn));
    else
        fn();
}

// Called at the end of the friend list or by the timer, whichever comes first. It ends the holding
// and runs the queue from the front; a second call finds nothing to do.
void CIMCImpl::ReleaseHeld()
{
    if (m_friendListTimer != 0) {
        m_posts.KillTimer(m_friendListTimer);
        m_friendListTimer = 0;
    }
    m_holding = false;
    while (!m_held.empty()) {
        // Taken off the queue before it runs. The function then stays alive through its own call,
        // and the queue may change meanwhile, for instance when Stop clears it.
        std::function<void()> fn = std::move(m_held.front());
        m_held.pop_front();
        fn();
    }
}

void CIMCImpl::LogOnce(const std::string& kind, const std::wstring& line)
{
    // insert reports true for a new kind only. Start and Stop do not clear the set, so a kind is
    // logged once in this object's life and not once per login.
    if (m_loggedKinds.insert(kind).second)
        m_host.Log(line);
}

// --- messages ---

void CIMCImpl::OnMessage(std::uint32_t fromuid, CCmdPacket& packet)
{
    if (!m_holding) {
        HandleMessage(fromuid, packet);
        return;
    }
    // The caller's packet is a reference that may be gone by the time the queue runs, so the
    // lambda keeps a copy. It is mutable because HandleMessage takes a packet it may change.
    m_held.push_back([this, fromuid, copy = packet]() mutable { HandleMessage(fromuid, copy); });
}

void CIMCImpl::HandleMessage(std::uint32_t fromuid, CCmdPacket& packet)
{
    if (fromuid == 0) {
        LogOnce("message-no-sender", L"a chat message without a sender is dropped");
        return;
    }
    const std::string text = packet.GetAttrib("msg");
    if (text.empty()) {
        LogOnce("message-no-text", L"a chat message without text is dropped (user " + std::to_wstring(fromuid) + L")");
        return;
    }
    // A std::string can carry a NUL inside it, so the text is searched over its full length.
    if (text.find('\0') != std::string::npos) {
        LogOnce("message-nul", L"a chat message holding a NUL is dropped (user " + std::to_wstring(fromuid) + L")");
        return;
    }
    // Only contacts and users with an open window get one; a window that
    // cannot be made drops the line too, without sound or reply.
    IDlgMsg* window = SessionWindowFor(fromuid);
    if (!window) {
        LogOnce("message-no-window",
                L"a chat message of user " + std::to_wstring(fromuid) + L" is dropped: no session window");
        return;
    }
    window->OnChatMessage(packet);
    if (m_settings.enableSound && m_settings.enableSoundMsg)
        m_host.PlayMessageSound(m_settings.ResolvePath(m_settings.soundMsg));
    SendAutoReply(fromuid, packet);
}

// Answers when the local user is away, the option is on and a text is chosen; index -1 stands for
// none. Nothing is remembered between calls, so a peer who sends three lines gets three replies.
void CIMCImpl::SendAutoReply(std::uint32_t peerid, const CCmdPacket& packet)
{
    if (packet.GetAttrib("msgtype") == kAutoReplyType)
        return;
    if (m_host.GetLocalUser().status != kStatusAway || !m_settings.enableAutoReply || m_settings.autoReplyIndex == -1)
        return;
    const std::wstring text = m_host.GetAutoReplyText(m_settings.autoReplyIndex);
    if (text.empty())
        return;
    // The reply travels as UTF-8, with no font or time: the peer's window
    // shows it as the automatic reply; it is neither shown nor stored here.
    CCmdPacket reply;
    reply.PutAttrib("msgtype", kAutoReplyType);
    reply.PutAttrib("msg", WCS2UTF8(text));
    SendChatMessage(peerid, reply);
}

void CIMCImpl::OnLeaveWord(std::uint32_t fromuid, std::uint32_t time, const std::string& msg)
{
    // The text is captured by value because the call may be held. The next stored message is
    // requested by the handler, so the pull also pauses until the friend list is there.
    RunOrHold([this, fromuid, time, msg] { HandleLeaveWord(fromuid, time, msg); });
}

void CIMCImpl::HandleLeaveWord(std::uint32_t fromuid, std::uint32_t time, const std::string& msg)
{
    if (fromuid == 0 || msg.find('\0') != std::string::npos) {
        LogOnce("leaveword-bad", L"a stored message without a sender or holding a NUL is dropped");
    } else if (IDlgMsg* window = SessionWindowFor(fromuid)) {
        // Chat text is the ANSI code page on the wire; the window takes a
        // stored message as UTF-8.
        window->ShowOfflineMessage(time, ANSI2UTF8(msg));
    } else {
        LogOnce("leaveword-no-window",
                L"a stored message of user " + std::to_wstring(fromuid) + L" is dropped: no session window");
    }
    // The server sends one stored message per request and ends the pull by
    // not answering.
    if (m_leaveWordPulls >= kPullLimit) {
        LogOnce("leaveword-limit", L"the pull of stored messages stops after " + std::to_wstring(kPullLimit));
        return;
    }
    ++m_leaveWordPulls;
    FetchLeaveWord();
}

void CIMCImpl::OnIMCommand(CCmdPacket& packet)
{
    // The counts need no contact, so they are passed on at once even while other commands are
    // held.
    if (packet.GetCmd() == "TOTAL_COUNT") {
        if (m_totalCount)
            m_totalCount(packet.GetAttribUL("total"), packet.GetAttribUL("online"));
        return;
    }
    if (packet.GetCmd() != "GET_OFFLINE_FILE")
        return;
    if (!m_holding) {
        HandleOfflineFile(packet);
        return;
    }
    m_held.push_back([this, copy = packet]() mutable { HandleOfflineFile(copy); });
}

void CIMCImpl::HandleOfflineFile(CCmdPacket& packet)
{
    // Only flag 0 is a notice to show; the others are passed over.
    if (packet.GetAttribUC("flag") == 0) {
        // A notice without a sender gives no window and is logged as dropped, but the pull still
        // goes on.
        IDlgMsg* window = packet.GetFromUID() != 0 ? SessionWindowFor(packet.GetFromUID()) : nullptr;
        if (window)
            window->OnOfflineFileNotice(packet);
        else
            LogOnce("offlinefile-no-window", L"an offline-file notice is dropped: no session window");
    }
    // Counts like the pull of stored messages, with a counter of its own, so one pull cannot use
    // up the other's limit.
    if (m_offlineFilePulls >= kPullLimit) {
        LogOnce("offlinefile-limit", L"the pull of offline-file notices stops after " + std::to_wstring(kPullLimit));
        return;
    }
    ++m_offlineFilePulls;
    RequestOfflineFile();
}

void CIMCImpl::OnFileShareIMCommand(CCmdPacket& packet)
{
    // Network thread. The window is looked up and called on the
    // user-interface thread, where windows are released: one closed
    // meanwhile is never reached.
    m_posts.Post([this, copy = packet]() mutable {
        const std::uint32_t dstid = copy.GetAttribUL("dstid");
        if (dstid == 0) {
            LogOnce("fileserver-no-dstid", L"a file-server reply without a receiver is dropped");
            return;
        }
        // Looks for an open window and does not open one, unlike an incoming chat message: without
        // a window the reply is dropped.
        if (IDlgMsg* window = FindSessionWindow(dstid))
            window->OnFileServerReply(copy);
    });
}

// --- the message store ---

bool CIMCImpl::SaveMessage(std::uint32_t fromid, std::uint32_t toid, const std::string& time, const std::string& text,
                           const std::string& face, int size, int colour, int flags)
{
    // The last argument marks a message between users with 0, and SaveGroupMessage passes 1. It
    // keeps receiver 5 apart from group 5, since both ids go into the same parameter.
    return m_store.Insert(fromid, toid, time, text, face, static_cast<std::uint32_t>(size),
                          static_cast<std::uint32_t>(colour), static_cast<std::uint32_t>(flags), 0);
}

bool CIMCImpl::SaveMessages(std::uint32_t fromid, std::list<std::uint32_t>& toids, const std::string& time,
                            const std::string& text, const std::string& face, int size, int colour, int flags)
{
    return m_store.InsertForReceivers(fromid, toids, time, text, face, static_cast<std::uint32_t>(size),
                                      static_cast<std::uint32_t>(colour), static_cast<std::uint32_t>(flags));
}

bool CIMCImpl::SaveGroupMessage(std::uint32_t fromid, std::uint32_t groupid, const std::string& time,
                                const std::string& text, const std::string& face, int size, int colour, int flags)
{
    return m_store.Insert(fromid, groupid, time, text, face, static_cast<std::uint32_t>(size),
                          static_cast<std::uint32_t>(colour), static_cast<std::uint32_t>(flags), 1);
}

bool CIMCImpl::LoadRecentMessages(std::uint32_t userid, std::list<tagMsgRecord>& messages, int count)
{
    // The local user's id is one side of the conversation, so the result depends on who is logged
    // in.
    return m_store.RecentConversation(m_host.GetLocalUser().userid, userid, messages, count);
}

// Made on first use and owned by m_history; callers must not delete it. Null means there is no
// factory or it gave nothing, and the user has then already seen a notice.
IMsgHistory* CIMCImpl::History()
{
    TakeInbox();
    if (!m_history && m_historyFactory)
        m_history = m_historyFactory();
    if (!m_history)
        m_host.ShowNotice(L"消息记录暂未提供");
    return m_history.get();
}

void CIMCImpl::ShowMessageHistory(std::uint32_t userid)
{
    if (IMsgHistory* history = History())
        history->ShowUserHistory(userid);
}

void CIMCImpl::ShowGroupMessageHistory(const tagGROUP_ITEM& group)
{
    if (IMsgHistory* history = History())
        history->ShowGroupHistory(group);
}

// --- settings and resources ---

int CIMCImpl::GetProxyType()
{
    return m_settings.proxyType;
}

void CIMCImpl::GetProxyInfo(std::string& host, std::uint16_t& port, std::string& user, std::string& password)
{
    host = PW2A(m_settings.proxyServerIP);
    // The setting has to lie between 0 and 65535: the cast keeps the low 16 bits, so 65537 would
    // become 1.
    port = static_cast<std::uint16_t>(m_settings.proxyPort);
    user = PW2A(m_settings.proxyAccount);
    password = PW2A(m_settings.proxyPassword);
}

int CIMCImpl::GetAudioTransMode()
{
    return m_settings.audioMTType;
}

int CIMCImpl::GetVideoTransMode()
{
    return m_settings.videoMTType;
}

int CIMCImpl::GetDataTransMode()
{
    return m_settings.dataMTType;
}

// Ring 2 reads the client's second relay list and any other value the first. Without a client the
// result is -1 with all outputs zero.
int CIMCImpl::FirstRelayOfRing(int ring, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                               std::uint16_t& port)
{
    IKVMTC2S* client = m_host.GetServerClient();
    if (!client)
        return NoRelay(ip0, ip1, ip2, port);
    return ring == 2 ? client->GetFirstMCU2(ip0, ip1, ip2, port) : client->GetFirstMCU(ip0, ip1, ip2, port);
}

int CIMCImpl::NextRelayOfRing(int ring, int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                              std::uint16_t& port)
{
    IKVMTC2S* client = m_host.GetServerClient();
    if (!client)
        return NoRelay(ip0, ip1, ip2, port);
    // The index goes to the client unchanged, so it has to come from the same ring: the two lists
    // are asked through separate calls.
    return ring == 2 ? client->GetNextMCU2(index, ip0, ip1, ip2, port) : client->GetNextMCU(index, ip0, ip1, ip2, port);
}

std::wstring CIMCImpl::GetReceiveFileFolder()
{
    return m_settings.ResolvePath(m_settings.receiveFilePath);
}

std::wstring CIMCImpl::GetRecordFolder()
{
    return m_settings.ResolvePath(m_settings.kvcPath);
}

std::wstring CIMCImpl::GetFileCacheFolder()
{
    return m_settings.GetFileCacheFolder();
}

void CIMCImpl::ShowSettings()
{
    m_host.ShowOptionsPage(kSettingsPage);
}

CImageList* CIMCImpl::GetLargeImageList()
{
    return m_host.GetLargeImageList();
}

CImageList* CIMCImpl::GetSmallImageList()
{
    return m_host.GetSmallImageList();
}

CImageList* CIMCImpl::GetFileIconList()
{
    // The lock guards the lookup; the list itself stays owned by m_fileIcons and is used by the
    // caller after the lock is gone.
    std::lock_guard<std::mutex> lock(m_iconLock);
    return m_fileIcons->GetSmallList();
}

CImageList* CIMCImpl::GetLargeFileIconList()
{
    std::lock_guard<std::mutex> lock(m_iconLock);
    return m_fileIcons->GetLargeList();
}

int CIMCImpl::GetFileIconIndex(const std::wstring& fileName, bool small)
{
    // One icon per file type: "a.DOC", "b.doc" and ".doc" share the key
    // ".doc"; a name without a type is its own key.
    const std::size_t slash = fileName.find_last_of(L'/');
    const std::wstring base = slash == std::wstring::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.find_last_of(L'.');
    std::wstring key = dot == std::wstring::npos ? base : base.substr(dot);
    std::transform(key.begin(), key.end(), key.begin(), [](wchar_t c) { return std::towlower(c); });
    std::lock_guard<std::mutex> lock(m_iconLock);
    // The image list asks whether the large icon is wanted, hence the negation.
    return m_fileIcons->GetIconIndex(key, !small);
}

std::string CIMCImpl::GetNatIP()
{
    IKVMTC2S* client = m_host.GetServerClient();
    // Without a server client the text is empty, so callers have to expect that.
    return client ? client->GetNATIPText() : std::string();
}
