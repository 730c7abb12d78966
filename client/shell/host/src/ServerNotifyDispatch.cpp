/*
 * Receives the notifications of the server connection and routes each to the session, the window,
 * the contacts, the room object or an optional plug-in. Many slots only forward; the others check
 * a result code, drop what has no receiver, or split one event over several receivers in a fixed
 * order. Plug-in pointers and the file share may be null and are tested at each use. Invitations
 * take two steps: the notifier offers one, and the user's answer goes back to the server through
 * the accept and reject methods.
 */
#include "shell/host/ServerNotifyDispatch.h"

#include "base/TextConv.h"
#include "interfaces/IBandWidth.h"
#include "interfaces/ICast.h"
#include "interfaces/IFileShare.h"
#include "interfaces/IMc.h"
#include "interfaces/IP2P.h"
#include "interfaces/ISysMsg.h"
#include "interfaces/IWorkLog.h"
#include "kvnet/ITcpClient.h"
#include "shell/host/VodozadResults.h"

namespace {

// The "subcmd" of user data that carries peer-to-peer signalling.
constexpr std::uint32_t kSubCmdP2P = 13;

// The five Ok codes are what the matching replies carry on success, and each reply has its own: 33
// means success for adding a member but not for removing one, which needs 26. The last constant is
// never compared with a reply; it only selects the text shown when a second room is refused
// locally.
constexpr std::uint16_t kModifyOk = 8;
constexpr std::uint16_t kRemoveOk = 21;
constexpr std::uint16_t kMemberRemoveOk = 26;
constexpr std::uint16_t kMemberAddOk = 33;
constexpr std::uint16_t kApplyOk = 38;
constexpr std::uint16_t kSecondRoom = 7;

std::wstring Format1(const std::wstring& pattern, const std::wstring& value)
{
    // Only the first %s is replaced, and the inserted value is not scanned again, so a user name
    // that itself contains %s stays as typed. A pattern without the mark comes back unchanged.
    std::wstring out = pattern;
    const auto at = out.find(L"%s");
    if (at != std::wstring::npos)
        out.replace(at, 2, value);
    return out;
}

}  // namespace

CServerNotifyDispatch::CServerNotifyDispatch(IHostSession& session, IHostWindow& window, IHostContacts& contacts,
                                             IHostVodozad& vodozad, CPluginSet& plugins)
    : m_session(session), m_window(window), m_contacts(contacts), m_vodozad(vodozad), m_plugins(plugins)
{
}

void CServerNotifyDispatch::ShowVodozadResult(std::uint16_t code)
{
    // A null text means there is nothing to show for this code, so the call ends silently.
    if (const wchar_t* text = VodozadResultText(code))
        m_window.ShowTaskbarNotice(text);
}

void CServerNotifyDispatch::AcceptInvitation(int kind, std::uint32_t vodozadid, std::uint32_t inviter)
{
    // The room state is tested again here because the user may have entered a room between the
    // offer and the answer. Kinds other than 0 are ignored.
    IKVMTC2S* client = m_window.GetServerClient();
    if (kind == 0 && client != nullptr && !m_vodozad.IsInVodozad())
        client->AcceptInvitation(vodozadid, inviter);
}

void CServerNotifyDispatch::RejectInvitation(int kind, std::uint32_t vodozadid, std::uint32_t inviter)
{
    // Unlike accepting, refusing does not depend on the room state: the answer goes out even while
    // the user is in a room.
    IKVMTC2S* client = m_window.GetServerClient();
    if (kind == 0 && client != nullptr)
        client->RejectInvitation(vodozadid, inviter);
}

// --- the session slots ---

void CServerNotifyDispatch::OnConnected() { m_session.OnConnected(); }
void CServerNotifyDispatch::OnDisconnected(int reason) { m_session.OnDisconnected(reason); }
void CServerNotifyDispatch::OnLogin(std::uint16_t ret, std::uint32_t fromuid) { m_session.OnLogin(ret, fromuid); }
void CServerNotifyDispatch::OnLocalUserInfo(tagUserInfo& info) { m_session.OnLocalUserInfo(info); }
void CServerNotifyDispatch::OnRegister(const std::string& ret) { m_session.OnRegister(ret); }
bool CServerNotifyDispatch::OnCheckVersion(const std::string& version) { return m_session.OnCheckVersion(version); }
void CServerNotifyDispatch::OnLogText(const std::wstring& line, bool force) { m_session.OnLogText(line, force); }
void CServerNotifyDispatch::OnC2SServer(const std::string& ip, std::uint16_t port) { m_session.OnC2SServer(ip, port); }

// --- vodozad rooms ---

void CServerNotifyDispatch::OnVodozadMemberStatus(std::uint32_t vodozadid, std::uint32_t userid,
                                                  std::uint8_t status)
{
    m_vodozad.UpdateMemberStatus(vodozadid, userid, status);
    m_vodozad.OnVodozadMemberStatus(vodozadid, userid, status);
}

void CServerNotifyDispatch::OnVodozadInvite(std::uint32_t vodozadid, std::uint32_t inviter)
{
    // The client can be null, and then no answer is sent. A missing notifier counts like being in
    // a room: nobody could see the offer, so it is refused at once.
    IKVMTC2S* client = m_window.GetServerClient();
    // One room at a time: an invitation while in a room is declined unseen.
    if (m_vodozad.IsInVodozad() || m_notifier == nullptr) {
        if (client != nullptr)
            client->RejectInvitation(vodozadid, inviter);
        return;
    }
    const std::wstring text =
        Format1(L"    %s邀请您参加会议室，请点击此处参加该会议室。", m_window.GetUserShowName(inviter));
    // A false return means the offer was not taken up, so the refusal goes out immediately. After
    // true nothing is sent from here, and the answer is left to AcceptInvitation or
    // RejectInvitation.
    if (!m_notifier->OfferInvitation(vodozadid, inviter, text) && client != nullptr)
        client->RejectInvitation(vodozadid, inviter);
}

void CServerNotifyDispatch::OnVodozadList(tagVodozadBaseItem& item) { m_vodozad.TreeAddOrUpdateRoom(item); }

void CServerNotifyDispatch::OnVodozadMemberList(tagVodozadMemberItem& item) { m_vodozad.TreeAddOrUpdateMember(item); }

void CServerNotifyDispatch::OnAddVodozad(std::uint16_t errcode) { ShowVodozadResult(errcode); }

void CServerNotifyDispatch::OnAddVodozadMember(std::uint16_t errcode, std::uint32_t /*vodozadid*/,
                                               std::uint32_t memberid)
{
    if (errcode != kMemberAddOk) {
        ShowVodozadResult(errcode);
        return;
    }
    // The same success reply serves for the local user and for others, and only the wording
    // differs: the local user is addressed directly, another member is named.
    if (memberid == m_window.GetLocalUserID())
        m_window.ShowTaskbarNotice(L"您已经被添加为会议室成员");
    else
        m_window.ShowTaskbarNotice(Format1(L"%s已经被添加为会议室成员", m_window.GetUserShowName(memberid)));
}

void CServerNotifyDispatch::OnSearchFriend(tagUserInfo& info) { m_window.AddSearchResult(info); }

void CServerNotifyDispatch::OnVodozadCommand(CCmdPacket& packet) { m_vodozad.OnVodozadCommand(packet); }

void CServerNotifyDispatch::OnJoinVodozad(std::uint16_t errcode, std::uint32_t vodozadid)
{
    // Here success is 0, unlike the add, modify and remove replies with their nonzero codes. On a
    // refusal the window is asked first, and the general notice appears only if it returns false.
    if (errcode != 0) {
        if (!m_window.OnJoinRefused(errcode, vodozadid))
            ShowVodozadResult(errcode);
        return;
    }
    // The server's consent is not enough: if a room is already open it stays as it is, and the new
    // one is answered with a notice instead of being opened.
    if (m_vodozad.IsInVodozad()) {
        ShowVodozadResult(kSecondRoom);
        return;
    }
    // When opening fails, the close call follows at once so that the failed attempt is not left
    // standing.
    if (!m_vodozad.OpenVodozadRoom(vodozadid))
        m_vodozad.CloseVodozadRoom();
}

void CServerNotifyDispatch::OnModifyVodozad(std::uint16_t errcode, std::uint32_t fromuid, tagVodozadBaseItem& item)
{
    // The two tests are independent. A successful change by another user updates the tree
    // silently, a failed one by another user has no effect, and the local user sees the result
    // text in both cases.
    if (errcode == kModifyOk)
        m_vodozad.TreeAddOrUpdateRoom(item);
    if (fromuid == m_window.GetLocalUserID())
        ShowVodozadResult(errcode);
}

void CServerNotifyDispatch::OnVodozadRemoved(std::uint16_t errcode, std::uint32_t vodozadid)
{
    // Success shows no notice; the room just leaves the tree.
    if (errcode == kRemoveOk)
        m_vodozad.TreeRemoveRoom(vodozadid);
    else
        ShowVodozadResult(errcode);
}

void CServerNotifyDispatch::OnVodozadMemberRemoved(std::uint16_t errcode, std::uint32_t vodozadid,
                                                   std::uint32_t userid)
{
    if (errcode != kMemberRemoveOk) {
        ShowVodozadResult(errcode);
        return;
    }
    // For another user only that member's entry goes. The local user's own removal falls through
    // to the code below, which drops the whole room.
    if (userid != m_window.GetLocalUserID()) {
        m_vodozad.TreeRemoveMember(vodozadid, userid);
        return;
    }
    // The open room is left only if it is the one concerned: being removed from room 5 while
    // sitting in room 9 leaves room 9 open. Leaving comes before the tree entry is removed.
    if (m_vodozad.IsInVodozad() && m_vodozad.GetVodozadId() == vodozadid)
        m_window.ExitVodozadRoom();
    m_vodozad.TreeRemoveRoom(vodozadid);
}

void CServerNotifyDispatch::OnVodozadItem(tagVodozadBaseItem& item) { m_vodozad.OnVodozadItem(item); }

void CServerNotifyDispatch::OnVodozadMemberItem(tagVodozadMemberItem& item) { m_vodozad.OnVodozadMemberItem(item); }

void CServerNotifyDispatch::OnApplyJoinVodozad(std::uint16_t errcode, std::uint32_t vodozadid, std::uint32_t fromuid,
                                               const std::string& username)
{
    // Only an application that carries the success code reaches the room object; otherwise the
    // code's text is shown.
    if (errcode == kApplyOk)
        m_vodozad.OnApplyJoinVodozad(vodozadid, fromuid, username);
    else
        ShowVodozadResult(errcode);
}

void CServerNotifyDispatch::OnAcceptJoinVodozad(std::uint32_t vodozadid, std::uint32_t /*fromuid*/)
{
    // The password comes from the room's tree entry. If the tree does not know the room, the
    // password stays empty and the join is requested all the same.
    tagVodozadBaseItem room;
    std::wstring password;
    if (m_vodozad.TreeFindRoom(vodozadid, room))
        password = PA2W(room.pass);
    m_window.JoinVodozad(vodozadid, password);
}

void CServerNotifyDispatch::OnRejectJoinVodozad(const std::string& errcode)
{
    m_window.ShowTaskbarNotice(RejectJoinText(errcode));
}

void CServerNotifyDispatch::OnMCUList()
{
    IKVMTC2S* client = m_window.GetServerClient();
    if (client == nullptr)
        return;
    std::uint32_t ip0 = 0, ip1 = 0, ip2 = 0;
    std::uint16_t port = 0;
    // A negative result means no server address was obtained. Returning here keeps the zeros set
    // above from being passed on as an address.
    if (client->GetFirstMCU(ip0, ip1, ip2, port) < 0)
        return;
    if (m_plugins.p2p != nullptr)
        m_plugins.p2p->SetNATServer(ip0, port);
    m_vodozad.OnMCUList();
    // The peer-to-peer plug-in takes the address as a number, this one as text, hence the
    // conversion. Both get the same port.
    if (m_plugins.bandWidth != nullptr)
        m_plugins.bandWidth->SetServer(GetIpAddr(ip0).c_str(), port);
}

void CServerNotifyDispatch::OnVodozadStatus(std::uint32_t vodozadid, std::uint8_t status)
{
    m_vodozad.TreeSetRoomStatus(vodozadid, status);
    m_vodozad.OnVodozadStatus(vodozadid, status);
}

void CServerNotifyDispatch::OnCreateTempVodozad(const std::string& ret, std::uint32_t vodozadid)
{
    // The reply is a word here, not a code. The new room is joined at once with an empty password,
    // and any other word counts as failure.
    if (ret == "success")
        m_window.JoinVodozad(vodozadid, std::wstring());
    else
        m_window.ShowTaskbarNotice(L"由于未知原因，创建临时会议室失败");
}

// --- contacts and messages ---

void CServerNotifyDispatch::OnPicture(std::uint32_t userid, CCmdPacket& packet) { m_contacts.OnPicture(userid, packet); }

void CServerNotifyDispatch::OnUserItem(tagUSER_ITEM& item)
{
    // Contacts receive every item; those with group id 0 go to the window as well.
    m_contacts.OnUserItem(item);
    if (item.groupid == 0)
        m_window.AddDefaultGroupFriend(item);
}

void CServerNotifyDispatch::OnDeleteFriend(std::uint32_t userid) { m_contacts.OnDeleteFriend(userid); }
void CServerNotifyDispatch::OnFriendGroupItem(tagContactGroupItem& item) { m_contacts.OnFriendGroupItem(item); }
void CServerNotifyDispatch::OnDeleteFriendGroup(std::uint32_t groupid) { m_contacts.OnDeleteFriendGroup(groupid); }

void CServerNotifyDispatch::OnUpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid)
{
    m_contacts.OnUpdateFriendGroup(userid, groupid);
}

void CServerNotifyDispatch::OnPutAVCall(std::uint32_t fromuid) { m_contacts.OnPutAVCall(fromuid); }
void CServerNotifyDispatch::OnAcceptAVCall(std::uint32_t fromuid) { m_contacts.OnAcceptAVCall(fromuid); }
void CServerNotifyDispatch::OnRejectAVCall(std::uint32_t fromuid) { m_contacts.OnRejectAVCall(fromuid); }
void CServerNotifyDispatch::OnHangupAVCall(std::uint32_t fromuid) { m_contacts.OnHangupAVCall(fromuid); }

void CServerNotifyDispatch::OnUserData(std::uint32_t fromuid, CCmdPacket& packet)
{
    // Signalling packets stop here even when the plug-in is absent, so contacts never get to
    // handle them as ordinary user data.
    if (packet.GetAttribUL("subcmd") == kSubCmdP2P) {
        if (m_plugins.p2p != nullptr)
            m_plugins.p2p->OnP2PCommand(packet);
        return;
    }
    m_contacts.OnUserData(fromuid, packet);
}

bool CServerNotifyDispatch::ShowErpIfNotice(std::uint32_t fromuid, const std::string& text)
{
    // The payload is used only after the parser returns true. A false result tells the caller that
    // the text is an ordinary message and still has to be delivered.
    std::string payload;
    if (!ParseErpNotice(text, payload))
        return false;
    // The sender's name goes with the notice: any user can type the mark, so
    // the notice must not look as if the system sent it.
    const std::wstring text2 = L"有Erp信息，请点击获取（发送人：" + m_window.GetUserShowName(fromuid) + L"）";
    m_window.ShowErpNotice(text2, fromuid, payload);
    return true;
}

void CServerNotifyDispatch::OnMessage(std::uint32_t fromuid, CCmdPacket& packet)
{
    // A text recognised as a notice is shown by the window and does not reach contacts as a chat
    // message.
    if (ShowErpIfNotice(fromuid, packet.GetAttrib("msg")))
        return;
    m_contacts.OnMessage(fromuid, packet);
}

void CServerNotifyDispatch::OnSetTheme(std::uint32_t fromuid, const std::string& theme)
{
    m_contacts.OnSetTheme(fromuid, theme);
}

void CServerNotifyDispatch::OnUserStatus(std::uint32_t fromuid, std::uint8_t status)
{
    // Status 0 is treated as going offline: contacts first get the plain status change, then the
    // offline event, and the peer-to-peer plug-in is told last.
    m_contacts.OnUserStatus(fromuid, status);
    if (status == 0) {
        m_contacts.OnUserOffline(fromuid);
        if (m_plugins.p2p != nullptr)
            m_plugins.p2p->OnUserOffline(fromuid);
    }
}

void CServerNotifyDispatch::OnLeaveWord(std::uint32_t fromuid, std::uint32_t time, const std::string& msg)
{
    // Offline messages pass through the same filter as live ones. For a notice the time is not
    // handed on.
    if (ShowErpIfNotice(fromuid, msg))
        return;
    m_contacts.OnLeaveWord(fromuid, time, msg);
}

void CServerNotifyDispatch::OnBulletin(tagBULLETIN_ITEM& item) { m_contacts.OnBulletin(item); }
void CServerNotifyDispatch::OnTabItem(tagTAB_ITEM& item) { m_contacts.OnTabItem(item); }
void CServerNotifyDispatch::OnRequestAsk(std::uint16_t ret, std::uint32_t userid) { m_contacts.OnRequestAsk(ret, userid); }

void CServerNotifyDispatch::OnFetchFriendEnd()
{
    m_contacts.OnFetchFriendEnd();
    // A chat request of the command line waits for the friend list.
    const std::uint32_t user = m_window.GetHandoverUserId();
    if (user != 0)
        m_contacts.OpenSessionById(user);
}

void CServerNotifyDispatch::OnIPInfo(std::uint32_t fromuid, const std::string& ipinfo) { m_contacts.OnIPInfo(fromuid, ipinfo); }
void CServerNotifyDispatch::OnMemo(std::uint32_t muserid, CCmdPacket& packet) { m_contacts.OnMemo(muserid, packet); }

void CServerNotifyDispatch::OnAddTempFriend(const std::string& ret, std::uint32_t friendid)
{
    m_contacts.OnAddTempFriend(ret, friendid);
}

// --- file sharing ---

bool CServerNotifyDispatch::OnP2PFileList(std::list<tagP2P_FILE_ITEM>& list)
{
    // Without a file share the result is false, the same as when the share itself returns false.
    IFileShare* share = m_contacts.GetFileShare();
    return share != nullptr && share->OnP2PFileList(list);
}

void CServerNotifyDispatch::OnP2PSource(std::uint32_t sourceid, const std::string& filehash,
                                        const std::string& username)
{
    if (IFileShare* share = m_contacts.GetFileShare())
        share->OnP2PSource(sourceid, filehash, username);
}

void CServerNotifyDispatch::OnP2PDirEnd(CCmdPacket& packet)
{
    if (IFileShare* share = m_contacts.GetFileShare())
        share->OnP2PDirEnd(packet);
}

void CServerNotifyDispatch::OnSearchP2PFile(CCmdPacket& packet)
{
    if (IFileShare* share = m_contacts.GetFileShare())
        share->OnSearchResult(packet);
}

void CServerNotifyDispatch::OnP2PDir(CCmdPacket& packet)
{
    if (IFileShare* share = m_contacts.GetFileShare())
        share->OnP2PDir(packet);
}

void CServerNotifyDispatch::OnP2PUser(const std::string& filehash, tagUserInfo& info)
{
    if (IFileShare* share = m_contacts.GetFileShare())
        share->OnP2PUser(filehash, info);
}

// --- other commands ---

void CServerNotifyDispatch::OnIMCommand(CCmdPacket& packet)
{
    // The command name picks one receiver. Work log and system message commands are dropped when
    // their plug-in is missing and do not fall through to contacts, which get only names not
    // listed here.
    const std::string cmd = packet.GetCmd();
    if (cmd == "GET_WORKLOG" || cmd == "WORK_LOG") {
        if (m_plugins.workLog != nullptr)
            m_plugins.workLog->OnPacket(packet);
    } else if (cmd == "GET_SYSMSG_LIST" || cmd == "GET_SYSMSG") {
        if (m_plugins.sysMsg != nullptr)
            m_plugins.sysMsg->OnPacket(packet);
    } else if (cmd == "LOCAL_PRIVILEGE") {
        // The privilege is written straight into the window's local user, and the two pair counts
        // from the same packet follow.
        m_window.LocalUser().privilege = packet.GetAttrib("privilege");
        m_window.SetPairCounts(packet.GetAttribUL("nicely"), packet.GetAttribUL("badly"));
    } else {
        m_contacts.OnIMCommand(packet);
    }
}

void CServerNotifyDispatch::OnFileShareIMCommand(CCmdPacket& packet) { m_contacts.OnFileShareIMCommand(packet); }
void CServerNotifyDispatch::OnUserFileCommand(CCmdPacket& packet) { m_contacts.OnUserFileCommand(packet); }

void CServerNotifyDispatch::OnMCCommand(CCmdPacket& packet)
{
    if (m_plugins.mc != nullptr)
        m_plugins.mc->OnPacket(packet);
}

void CServerNotifyDispatch::OnLiveCommand(CCmdPacket& packet)
{
    // These two tests do not exclude each other: a packet marked VUD_LIVE goes to the cast
    // plug-in, if present, and then to the room object, while other live commands go to the
    // plug-in alone.
    if (m_plugins.cast != nullptr)
        m_plugins.cast->OnServerCommand(packet);
    if (packet.GetVud() == "VUD_LIVE")
        m_vodozad.OnLiveCommand(packet);
}
