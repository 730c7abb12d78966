#include "im/IMCImpl.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "base/TextConv.h"
#include "im/ContactTree.h"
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

int NoRelay(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
{
    ip0 = ip1 = ip2 = 0;
    port = 0;
    return -1;
}

}  // namespace

CIMCImpl::CIMCImpl(IIMHost& host, CShellSettings& settings, IThreadLoop& uiLoop, DlgMsgFactory factory)
    : m_host(host),
      m_settings(settings),
      m_factory(std::move(factory)),
      m_fileIcons(std::make_unique<CShellImageList>(true, true)),
      m_panelRefresh(uiLoop, [this] { m_host.ShowFriends(m_groups, GetFriends()); }),
      m_inboxPost(uiLoop, [this] { TakeInbox(); }),
      m_posts(uiLoop)
{
}

CIMCImpl::~CIMCImpl() = default;

// --- life cycle ---

bool CIMCImpl::Start()
{
    const std::wstring folder = m_host.GetAppFolder();
    m_fileIcons->Reset();
    m_fileIcons->AddBitmapFile(folder + L"Languages/userfile.bmp");
    if (!m_store.Open(folder + L"tqa.db")) {
        m_host.Log(L"the message store " + folder + L"tqa.db cannot be opened");
        return false;
    }
    m_host.CreateBulletinWindow();
    m_started = true;
    {
        std::lock_guard<std::mutex> lock(m_inboxLock);
        m_inboxFriends.clear();
        m_inboxGroups.clear();
    }
    m_groups.clear();
    m_friends.clear();
    m_friendListComplete = false;
    m_held.clear();
    m_holding = true;
    m_leaveWordPulls = 0;
    m_offlineFilePulls = 0;
    if (m_friendListTimer != 0)
        m_posts.KillTimer(m_friendListTimer);
    m_friendListTimer = m_posts.SetTimer(
        kFriendListWaitMs,
        [this] {
            m_friendListTimer = 0;
            ReleaseHeld();
        },
        false);
    if (IKVMTC2S* client = m_host.GetServerClient()) {
        client->FetchFriendGroupList();
        client->FetchFriendList();
    }
    return true;
}

void CIMCImpl::Stop()
{
    m_store.Close();
    if (m_started)
        m_host.DestroyBulletinWindow();
    {
        CAutoLock lock(&m_windowLock);
        // One by one: a window may ask for its own close while it goes.
        while (!m_windows.empty()) {
            const auto it = m_windows.begin();
            IDlgMsg* window = it->second;
            m_windows.erase(it);
            window->Release();
        }
    }
    m_started = false;
    {
        std::lock_guard<std::mutex> lock(m_inboxLock);
        m_inboxFriends.clear();
        m_inboxGroups.clear();
    }
    m_groups.clear();
    m_friends.clear();
    m_friendListComplete = false;
    m_holding = false;
    if (!m_held.empty())
        m_host.Log(L"logged out before the friend list came: " + std::to_wstring(m_held.size()) +
                   L" commands not handled");
    m_held.clear();
    if (m_friendListTimer != 0) {
        m_posts.KillTimer(m_friendListTimer);
        m_friendListTimer = 0;
    }
}

// --- session windows ---

IDlgMsg* CIMCImpl::FindSessionWindow(std::uint32_t userid)
{
    CAutoLock lock(&m_windowLock);
    const auto it = m_windows.find(userid);
    return it != m_windows.end() ? it->second : nullptr;
}

std::size_t CIMCImpl::GetSessionWindowCount()
{
    CAutoLock lock(&m_windowLock);
    return m_windows.size();
}

bool CIMCImpl::InsertSessionWindow(std::uint32_t userid, IDlgMsg* window)
{
    IDlgMsg* extra = nullptr;
    {
        CAutoLock lock(&m_windowLock);
        if (!m_windows.emplace(userid, window).second)
            extra = window;
    }
    // The window's creation opened another for the same peer meanwhile:
    // one per peer.
    if (extra)
        extra->Release();
    return true;
}

bool CIMCImpl::OpenSessionWindow(std::uint32_t userid, bool minimised)
{
    if (userid == 0)
        return false;
    if (FindSessionWindow(userid))
        return true;
    const tagUserInfo& self = m_host.GetLocalUser();
    if (userid == self.userid)
        return OpenSession(self, minimised ? 1 : 0);
    TakeInbox();
    const auto it = m_friends.find(userid);
    if (it == m_friends.end())
        return false;
    return OpenSession(it->second, minimised ? 1 : 0);
}

bool CIMCImpl::OpenSession(const tagUserInfo& peer, int minimised)
{
    if (peer.userid == 0)
        return false;
    if (FindSessionWindow(peer.userid))
        return true;
    // Copies: the factory may change the friend list through its calls back.
    const tagUserInfo record = peer;
    const tagUserInfo self = m_host.GetLocalUser();
    IDlgMsg* window = m_factory ? m_factory(*this, record, self, minimised != 0) : nullptr;
    if (!window)
        return false;
    return InsertSessionWindow(record.userid, window);
}

IDlgMsg* CIMCImpl::SessionWindowFor(std::uint32_t userid)
{
    if (IDlgMsg* window = FindSessionWindow(userid))
        return window;
    return OpenSessionWindow(userid, true) ? FindSessionWindow(userid) : nullptr;
}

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

void CIMCImpl::OpenSessionById(std::uint32_t userid)
{
    // Scripts follow a hand-over by this line.
    m_host.Log(L"session requested with user " + std::to_wstring(userid));
    if (!OpenSessionWindow(userid, false))
        m_host.Log(L"no session window with user " + std::to_wstring(userid));
}

// --- requests ---

void CIMCImpl::FetchLeaveWord()
{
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
    CCmdPacket packet("VUD_IM", "GET_OFFLINE_FILE", m_host.GetLocalUser().userid, 0);
    client->SendCmdPacket(packet);
}

void CIMCImpl::ShowMainPanel()
{
    m_host.HideLoginWindow();
    m_host.ShowUserPanel();
    if (!m_host.IsHiddenToTray())
        m_host.ShowMainWindow();
}

void CIMCImpl::UpdateUserStatus(int status)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->UpdateUserStatus(static_cast<std::uint8_t>(status));
}

std::wstring CIMCImpl::CachedUserImage(std::uint32_t) const
{
    return L"";
}

void CIMCImpl::SendChatMessage(std::uint32_t peerid, CCmdPacket& packet)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->SendMessage(peerid, packet);
}

void CIMCImpl::SendServerCommand(CCmdPacket& packet)
{
    if (IKVMTC2S* client = m_host.GetServerClient())
        client->SendCmdPacket(packet);
}

void CIMCImpl::CreateTempVodozad(const std::string& name, std::list<tagUserInfo>& members)
{
    IKVMTC2S* client = m_host.GetServerClient();
    if (!client)
        return;
    std::list<std::uint32_t> ids;
    for (const tagUserInfo& m : members)
        ids.push_back(m.userid);
    client->CreateTempVodozad(name, ids);
}

void CIMCImpl::SetOwnPicture(const std::wstring& path)
{
    m_host.ShowOwnPicture(path);
}

// --- friends ---

void CIMCImpl::OnUserItem(tagUSER_ITEM& item)
{
    {
        std::lock_guard<std::mutex> lock(m_inboxLock);
        m_inboxFriends.push_back(item);
    }
    m_inboxPost.Request();
}

void CIMCImpl::OnFriendGroupItem(tagContactGroupItem& item)
{
    {
        std::lock_guard<std::mutex> lock(m_inboxLock);
        m_inboxGroups.push_back(item);
    }
    m_inboxPost.Request();
}

void CIMCImpl::TakeInbox()
{
    std::vector<tagUSER_ITEM> friends;
    std::vector<tagContactGroupItem> groups;
    {
        std::lock_guard<std::mutex> lock(m_inboxLock);
        friends.swap(m_inboxFriends);
        groups.swap(m_inboxGroups);
    }
    // Items of a session that has ended are not kept.
    if (!m_started || (friends.empty() && groups.empty()))
        return;
    for (tagContactGroupItem& item : groups) {
        const auto it = std::find_if(m_groups.begin(), m_groups.end(),
                                     [&](const tagContactGroupItem& g) { return g.groupid == item.groupid; });
        if (it == m_groups.end())
            m_groups.push_back(std::move(item));
        else
            *it = std::move(item);
    }
    for (tagUSER_ITEM& item : friends)
        m_friends[item.userid] = std::move(item);
    m_panelRefresh.Request();
}

void CIMCImpl::OnDeleteFriend(std::uint32_t userid)
{
    TakeInbox();
    m_friends.erase(userid);
    m_host.RemoveFromFriendList(userid);
    CloseDlgMsg(userid);
    m_panelRefresh.Request();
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
    const auto it = m_friends.find(userid);
    if (it == m_friends.end())
        return;
    it->second.status = status;
    m_panelRefresh.Request();
}

void CIMCImpl::OnUserOffline(std::uint32_t userid)
{
    OnUserStatus(userid, 0);
}

void CIMCImpl::OnFetchFriendEnd()
{
    if (!m_started)
        return;
    TakeInbox();
    m_friendListComplete = true;
    m_panelRefresh.Request();
    ReleaseHeld();
}

std::vector<tagUSER_ITEM> CIMCImpl::GetFriends() const
{
    std::vector<tagUSER_ITEM> out;
    out.reserve(m_friends.size());
    for (const auto& [id, item] : m_friends)
        out.push_back(item);
    return out;
}

const IContactTree* CIMCImpl::GetContactTree()
{
    TakeInbox();
    return this;
}

std::list<tagContactTreeGroup> CIMCImpl::GetGroups() const
{
    return BuildContactTree(m_groups, GetFriends());
}

std::uint8_t CIMCImpl::GetUserStatus(std::uint32_t userid)
{
    TakeInbox();
    const auto it = m_friends.find(userid);
    return it != m_friends.end() ? it->second.status : 0;
}

void CIMCImpl::UpdateContactTime(std::uint32_t peerid)
{
    TakeInbox();
    const auto it = m_friends.find(peerid);
    if (it != m_friends.end())
        it->second.lasttime = static_cast<std::uint32_t>(std::time(nullptr));
}

// --- held commands ---

void CIMCImpl::RunOrHold(std::function<void()> fn)
{
    if (m_holding)
        m_held.push_back(std::move(fn));
    else
        fn();
}

void CIMCImpl::ReleaseHeld()
{
    if (m_friendListTimer != 0) {
        m_posts.KillTimer(m_friendListTimer);
        m_friendListTimer = 0;
    }
    m_holding = false;
    while (!m_held.empty()) {
        std::function<void()> fn = std::move(m_held.front());
        m_held.pop_front();
        fn();
    }
}

void CIMCImpl::LogOnce(const std::string& kind, const std::wstring& line)
{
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
        IDlgMsg* window = packet.GetFromUID() != 0 ? SessionWindowFor(packet.GetFromUID()) : nullptr;
        if (window)
            window->OnOfflineFileNotice(packet);
        else
            LogOnce("offlinefile-no-window", L"an offline-file notice is dropped: no session window");
    }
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
        if (IDlgMsg* window = FindSessionWindow(dstid))
            window->OnFileServerReply(copy);
    });
}

// --- the message store ---

bool CIMCImpl::SaveMessage(std::uint32_t fromid, std::uint32_t toid, const std::string& time, const std::string& text,
                           const std::string& face, int size, int colour, int flags)
{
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
    return m_store.RecentConversation(m_host.GetLocalUser().userid, userid, messages, count);
}

void CIMCImpl::ShowMessageHistory(std::uint32_t)
{
    m_host.ShowNotice(L"消息记录暂未提供");
}

// --- settings and resources ---

int CIMCImpl::GetProxyType()
{
    return m_settings.proxyType;
}

void CIMCImpl::GetProxyInfo(std::string& host, std::uint16_t& port, std::string& user, std::string& password)
{
    host = PW2A(m_settings.proxyServerIP);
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

int CIMCImpl::GetFirstRecvMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
{
    IKVMTC2S* client = m_host.GetServerClient();
    return client ? client->GetFirstMCU2(ip0, ip1, ip2, port) : NoRelay(ip0, ip1, ip2, port);
}

int CIMCImpl::GetNextRecvMCU(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
{
    IKVMTC2S* client = m_host.GetServerClient();
    return client ? client->GetNextMCU2(index, ip0, ip1, ip2, port) : NoRelay(ip0, ip1, ip2, port);
}

int CIMCImpl::GetFirstSendMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
{
    IKVMTC2S* client = m_host.GetServerClient();
    return client ? client->GetFirstMCU(ip0, ip1, ip2, port) : NoRelay(ip0, ip1, ip2, port);
}

int CIMCImpl::GetNextSendMCU(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
{
    IKVMTC2S* client = m_host.GetServerClient();
    return client ? client->GetNextMCU(index, ip0, ip1, ip2, port) : NoRelay(ip0, ip1, ip2, port);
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

void CIMCImpl::ShowUserFileMgr()
{
    m_host.ShowNotice(L"文件管理器暂未提供");
}

CImageList* CIMCImpl::GetFileIconList()
{
    return m_fileIcons->GetSmallList();
}

CImageList* CIMCImpl::GetLargeFileIconList()
{
    return m_fileIcons->GetLargeList();
}

int CIMCImpl::GetFileIconIndex(const std::wstring& fileName, bool small)
{
    return m_fileIcons->GetIconIndex(fileName, !small);
}

std::string CIMCImpl::GetNatIP()
{
    IKVMTC2S* client = m_host.GetServerClient();
    return client ? client->GetNATIPText() : std::string();
}
