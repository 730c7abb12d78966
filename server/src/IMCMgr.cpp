/*
 * Builds and sends the client's "VUD_IM" commands and turns the received ones into calls on the
 * host's notify interface. A request fills a packet and goes through SendTo, which stamps
 * namespace, command and both user ids before the server link takes it. A received packet enters
 * at OnCommand, where the table in Routes() picks a handler that reads the attributes and notifies
 * the host. Bulletins and shared-file pages are pulled in a chain: the handler of one answer sends
 * the next request. Atomic counters, set back to zero by a new pull, bound that chain and are the
 * only state kept between calls.
 */
#include "IMCMgr.h"

#include <list>

#include "interfaces/IMRecords.h"

namespace {
// Used in both directions: SendTo stamps it, and the router hands packets bearing it to this class
// unless it answers the command itself.
const char kVud[] = "VUD_IM";
}

// Keeps references, not copies, so link and notify must outlive the manager. Nothing may be sent
// from here: the router passes itself as the link while it is still being constructed.
CIMCMgr::CIMCMgr(CServerLink& link, IKVMTC2SNotify& notify) : m_link(link), m_notify(notify) {}

CIMCMgr::~CIMCMgr() = default;

// Addresses the command to the user's own id, so sender and receiver are equal. The id is read
// from the link at each send, so a new login is picked up without telling the manager.
void CIMCMgr::SendOwn(CCmdPacket& packet, const std::string& cmd)
{
    SendTo(packet, cmd, m_link.GetUserID());
}

// Each request of this class ends here. The header fields are written last, over whatever the
// packet held, so a host that passes its own packet decides the attributes but not the command or
// the sender.
void CIMCMgr::SendTo(CCmdPacket& packet, const std::string& cmd, std::uint32_t touid)
{
    packet.SetVud(kVud);
    packet.SetCmd(cmd);
    packet.SetFromUID(m_link.GetUserID());
    packet.SetToUID(touid);
    // Nothing is reported back: while there is no command connection, the router's SendCmdPacket
    // drops the packet.
    m_link.SendCmdPacket(packet);
}

// Built on first use and constant from then on, so the network thread and the loop thread may both
// read it. Commands taken on the network thread can overtake queued ones: a "USER_ITEM" received
// after a "DELETE_FRIEND" may be notified before it.
const CCommandRoutes<CIMCMgr>& CIMCMgr::Routes()
{
    // The contact records of a friend list come by the hundred: they are
    // taken on the network thread, the rest after the receive queue.
    static const CCommandRoutes<CIMCMgr> routes(
        {
            {"USER_ITEM", {&CIMCMgr::OnUserItem, ERunsOn::Network}},
            {"DELETE_FRIEND", {&CIMCMgr::OnDeleteFriend}},
            {"GROUP_ITEM", {&CIMCMgr::OnFriendGroupItem, ERunsOn::Network}},
            {"DELETE_GROUP", {&CIMCMgr::OnDeleteFriendGroup}},
            {"UPDATE_FRIEND_GROUP", {&CIMCMgr::OnUpdateFriendGroup}},
            {"PUT_AVCALL", {&CIMCMgr::OnPutAVCall}},
            {"ACCEPT_AVCALL", {&CIMCMgr::OnAcceptAVCall}},
            {"REJECT_AVCALL", {&CIMCMgr::OnRejectAVCall}},
            {"HANGUP_AVCALL", {&CIMCMgr::OnHangupAVCall}},
            {"USER_DATA", {&CIMCMgr::OnUserData}},
            {"MESSAGE", {&CIMCMgr::OnMessage}},
            {"SET_THEME", {&CIMCMgr::OnSetTheme}},
            {"UPDATE_USER_STATUS", {&CIMCMgr::OnUserStatus}},
            {"FETCH_LEAVEWORD", {&CIMCMgr::OnLeaveWord}},
            {"HAS_BULLETIN", {&CIMCMgr::OnHasBulletin}},
            {"FETCH_BULLETIN", {&CIMCMgr::OnBulletin}},
            {"TAB_ITEM", {&CIMCMgr::OnTabItem}},
            {"REQUEST_ASK", {&CIMCMgr::OnRequestAsk}},
            {"FETCH_FRIEND_END", {&CIMCMgr::OnFetchFriendEnd}},
            {"GET_IPINFO", {&CIMCMgr::OnIPInfo}},
            {"GET_MEMO", {&CIMCMgr::OnMemo}},
            {"ADD_TEMP_FRIEND", {&CIMCMgr::OnAddTempFriend}},
            {"GET_P2PFILE", {&CIMCMgr::OnP2PFilePage}},
            {"GET_P2PSOURCE", {&CIMCMgr::OnP2PSource}},
            {"GET_P2PDIR_END", {&CIMCMgr::OnP2PDirEnd}},
            {"SEARCH_P2PFILE", {&CIMCMgr::OnSearchP2PFile}},
            {"GET_P2PDIR", {&CIMCMgr::OnP2PDir}},
            {"GET_P2PUSER", {&CIMCMgr::OnP2PUser}},
        },
        {&CIMCMgr::OnOtherCommand});
    return routes;
}

// Runs on the thread it is called on; the router has chosen that thread beforehand by asking the
// same table. A command the table does not name ends in OnOtherCommand.
void CIMCMgr::OnCommand(CCmdPacket& packet)
{
    Routes().Dispatch(*this, packet);
}

// Notifies straight from the network thread, so the host's OnUserItem must not count on the thread
// that the queued notifications use.
void CIMCMgr::OnUserItem(CCmdPacket& packet)
{
    tagUSER_ITEM item;
    ReadUserItem(packet, item);
    m_notify.OnUserItem(item);
}

void CIMCMgr::OnDeleteFriend(CCmdPacket& packet)
{
    m_notify.OnDeleteFriend(packet.GetAttribUL("userid"));
}

// Also on the network thread. The "GROUP_ITEM" of this namespace is a friend group; the same
// command name under "VUD_GROUP" goes to the group manager instead.
void CIMCMgr::OnFriendGroupItem(CCmdPacket& packet)
{
    tagContactGroupItem item;
    ReadContactGroupItem(packet, item);
    m_notify.OnFriendGroupItem(item);
}

void CIMCMgr::OnDeleteFriendGroup(CCmdPacket& packet)
{
    m_notify.OnDeleteFriendGroup(packet.GetAttribUL("groupid"));
}

void CIMCMgr::OnUpdateFriendGroup(CCmdPacket& packet)
{
    const std::uint32_t groupid = packet.GetAttribUL("groupid");
    m_notify.OnUpdateFriendGroup(packet.GetAttribUL("userid"), groupid);
}

// The calling user is taken from the packet's sender field, not from an attribute. Accept, reject
// and hang-up do the same.
void CIMCMgr::OnPutAVCall(CCmdPacket& packet)
{
    m_notify.OnPutAVCall(packet.GetFromUID());
}

void CIMCMgr::OnAcceptAVCall(CCmdPacket& packet)
{
    m_notify.OnAcceptAVCall(packet.GetFromUID());
}

void CIMCMgr::OnRejectAVCall(CCmdPacket& packet)
{
    m_notify.OnRejectAVCall(packet.GetFromUID());
}

void CIMCMgr::OnHangupAVCall(CCmdPacket& packet)
{
    m_notify.OnHangupAVCall(packet.GetFromUID());
}

// The host gets the whole packet, since its attributes are not known here. The packet is a local
// of the dispatcher, so the host must take what it needs before it returns.
void CIMCMgr::OnUserData(CCmdPacket& packet)
{
    m_notify.OnUserData(packet.GetFromUID(), packet);
}

void CIMCMgr::OnMessage(CCmdPacket& packet)
{
    m_notify.OnMessage(packet.GetFromUID(), packet);
}

void CIMCMgr::OnSetTheme(CCmdPacket& packet)
{
    m_notify.OnSetTheme(packet.GetFromUID(), packet.GetAttrib("theme"));
}

void CIMCMgr::OnUserStatus(CCmdPacket& packet)
{
    m_notify.OnUserStatus(packet.GetFromUID(), packet.GetAttribUC("status"));
}

void CIMCMgr::OnLeaveWord(CCmdPacket& packet)
{
    m_notify.OnLeaveWord(packet.GetFromUID(), packet.GetAttribUL("time"), packet.GetAttrib("msg"));
}

// The server announces bulletins: the count starts again at zero and the first request goes out.
// Nothing is read from the packet.
void CIMCMgr::OnHasBulletin(CCmdPacket&)
{
    m_bulletinPulls = 0;
    SendBulletinRequest();
}

// One link of the chain: each bulletin that arrives asks for the next. It ends when the server
// sends no further bulletin or when SendBulletinRequest has used up its limit.
void CIMCMgr::OnBulletin(CCmdPacket& packet)
{
    tagBULLETIN_ITEM item;
    ReadBulletinItem(packet, item);
    m_notify.OnBulletin(item);
    SendBulletinRequest();
}

void CIMCMgr::OnTabItem(CCmdPacket& packet)
{
    tagTAB_ITEM item;
    ReadTabItem(packet, item);
    m_notify.OnTabItem(item);
}

void CIMCMgr::OnRequestAsk(CCmdPacket& packet)
{
    const std::uint32_t userid = packet.GetAttribUL("userid");
    m_notify.OnRequestAsk(packet.GetAttribUS("ret"), userid);
}

// This mark waits in the queue, while "USER_ITEM" and "GROUP_ITEM" are handled on arrival, so
// records received before it have already been notified.
void CIMCMgr::OnFetchFriendEnd(CCmdPacket&)
{
    m_notify.OnFetchFriendEnd();
}

void CIMCMgr::OnIPInfo(CCmdPacket& packet)
{
    m_notify.OnIPInfo(packet.GetFromUID(), packet.GetAttrib("ipinfo"));
}

// The user is named by the "muserid" attribute, not by the sender field; the rest is left in the
// packet for the host.
void CIMCMgr::OnMemo(CCmdPacket& packet)
{
    m_notify.OnMemo(packet.GetAttribUL("muserid"), packet);
}

void CIMCMgr::OnAddTempFriend(CCmdPacket& packet)
{
    m_notify.OnAddTempFriend(packet.GetAttrib("ret"), packet.GetAttribUL("friendid"));
}

void CIMCMgr::OnP2PSource(CCmdPacket& packet)
{
    m_notify.OnP2PSource(packet.GetAttribUL("sourceid"), packet.GetAttrib("filehash"), packet.GetAttrib("username"));
}

void CIMCMgr::OnP2PDirEnd(CCmdPacket& packet)
{
    m_notify.OnP2PDirEnd(packet);
}

void CIMCMgr::OnSearchP2PFile(CCmdPacket& packet)
{
    m_notify.OnSearchP2PFile(packet);
}

void CIMCMgr::OnP2PDir(CCmdPacket& packet)
{
    m_notify.OnP2PDir(packet);
}

void CIMCMgr::OnP2PUser(CCmdPacket& packet)
{
    tagUserInfo info;
    ReadUserInfo(packet, info);
    m_notify.OnP2PUser(packet.GetAttrib("filehash"), info);
}

// The table's fallback: a command without a handler of its own still reaches the host, unparsed.
void CIMCMgr::OnOtherCommand(CCmdPacket& packet)
{
    m_notify.OnIMCommand(packet);
}

// Reads one page from numbered attributes: record 0 uses "filehash0", "userid0" and so on, record
// 1 the same names ending in 1. The host gets the page as one list, and its return value decides
// whether the next page is asked for.
void CIMCMgr::OnP2PFilePage(CCmdPacket& packet)
{
    const std::uint32_t searchid = packet.GetAttribUL("searchid");
    const std::uint32_t startrow = packet.GetAttribUL("startrow");
    const std::uint32_t count = packet.GetAttribUL("count");
    std::list<tagP2P_FILE_ITEM> list;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The count comes from the server; a page holds only the records it
        // carries, so a count beyond them cannot make the client build
        // millions of empty records.
        const std::string n = std::to_string(i);
        // A record counts as missing only if all seven fields are empty; one with just a file name
        // is still read. With count 50 and fields for records 0 to 11, the loop stops at i = 12
        // with 12 items in the list.
        if (packet.GetAttrib("filehash" + n).empty() && packet.GetAttrib("userid" + n).empty() &&
            packet.GetAttrib("filename" + n).empty() && packet.GetAttrib("filesize" + n).empty() &&
            packet.GetAttrib("source" + n).empty() && packet.GetAttrib("filetype" + n).empty() &&
            packet.GetAttrib("filedir" + n).empty())
            break;
        tagP2P_FILE_ITEM item;
        ReadP2PFileItem(packet, i, item);
        list.push_back(std::move(item));
    }
    // Called for an empty list too. In the condition below the counter comes last, so it rises
    // only when another page would really be requested. The next start is startrow plus the
    // announced count: 100 and 50 give 150. The first request of GetP2PFile is not counted, so one
    // walk sends at most 1001.
    const bool more = m_notify.OnP2PFileList(list);
    // An empty page asked again would bring the same empty page back.
    if (more && count > 0 && m_pagePulls.fetch_add(1) < kP2PPageLimit)
        SendPageRequest(searchid, startrow + count);
}

void CIMCMgr::SendBulletinRequest()
{
    // fetch_add returns the old value: 0 to 999 send, 1000 stops, so one pull makes at most 1000
    // requests, the first included.
    if (m_bulletinPulls.fetch_add(1) >= kBulletinPullLimit)
        return;
    CCmdPacket packet;
    SendOwn(packet, "FETCH_BULLETIN");
}

// Serves the first request and the follow-ups; counting is left to OnP2PFilePage. The server's
// answer brings searchid back, so no search has to be remembered here.
void CIMCMgr::SendPageRequest(std::uint32_t searchid, std::uint32_t startrow)
{
    CCmdPacket packet;
    packet.PutAttribUL("searchid", searchid);
    packet.PutAttribUL("startrow", startrow);
    SendOwn(packet, "GET_P2PFILE");
}

// A received "ADD_FRIEND" has no entry in Routes(), so it would reach the host as a raw packet
// through OnOtherCommand.
void CIMCMgr::AddFriend(std::uint32_t touid, std::uint32_t groupid, const std::string& message)
{
    CCmdPacket packet;
    packet.PutAttribUL("groupid", groupid);
    packet.PutAttrib("message", message);
    SendTo(packet, "ADD_FRIEND", touid);
}

void CIMCMgr::AcceptFriend(std::uint32_t touid, const std::string& message, std::uint32_t groupid)
{
    CCmdPacket packet;
    packet.PutAttribUL("groupid", groupid);
    packet.PutAttrib("message", message);
    SendTo(packet, "ACCEPT_FRIEND", touid);
}

void CIMCMgr::RejectFriend(std::uint32_t touid, const std::string& message)
{
    CCmdPacket packet;
    packet.PutAttrib("message", message);
    SendTo(packet, "REJECT_FRIEND", touid);
}

// The friend is the receiver here, while the "DELETE_FRIEND" that comes in names the user in the
// "userid" attribute.
void CIMCMgr::DeleteFriend(std::uint32_t touid)
{
    CCmdPacket packet;
    SendTo(packet, "DELETE_FRIEND", touid);
}

// Returns before any answer: the records arrive one by one through OnUserItem, and
// OnFetchFriendEnd marks the end.
void CIMCMgr::FetchFriendList()
{
    CCmdPacket packet;
    SendOwn(packet, "FETCH_FRIEND_LIST");
}

void CIMCMgr::AddFriendGroup(const std::string& groupname)
{
    CCmdPacket packet;
    packet.PutAttrib("groupname", groupname);
    SendOwn(packet, "ADD_GROUP");
}

void CIMCMgr::FetchFriendGroupList()
{
    CCmdPacket packet;
    SendOwn(packet, "FETCH_GROUP_LIST");
}

void CIMCMgr::DeleteFriendGroup(std::uint32_t groupid)
{
    CCmdPacket packet;
    packet.PutAttribUL("groupid", groupid);
    SendOwn(packet, "DELETE_GROUP");
}

void CIMCMgr::UpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid)
{
    CCmdPacket packet;
    packet.PutAttribUL("groupid", groupid);
    packet.PutAttribUL("userid", userid);
    SendOwn(packet, "UPDATE_FRIEND_GROUP");
}

void CIMCMgr::PutAVCall(std::uint32_t touid)
{
    CCmdPacket packet;
    SendTo(packet, "PUT_AVCALL", touid);
}

void CIMCMgr::AcceptAVCall(std::uint32_t touid)
{
    CCmdPacket packet;
    SendTo(packet, "ACCEPT_AVCALL", touid);
}

void CIMCMgr::RejectAVCall(std::uint32_t touid)
{
    CCmdPacket packet;
    SendTo(packet, "REJECT_AVCALL", touid);
}

void CIMCMgr::HangupAVCall(std::uint32_t touid)
{
    CCmdPacket packet;
    SendTo(packet, "HANGUP_AVCALL", touid);
}

void CIMCMgr::SendUserData(std::uint32_t touid, CCmdPacket& packet)
{
    SendTo(packet, "USER_DATA", touid);
}

void CIMCMgr::SendMessage(std::uint32_t touid, CCmdPacket& packet)
{
    SendTo(packet, "MESSAGE", touid);
}

void CIMCMgr::SetTheme(const std::string& theme)
{
    CCmdPacket packet;
    packet.PutAttrib("theme", theme);
    SendOwn(packet, "SET_THEME");
}

void CIMCMgr::UpdateUserStatus(std::uint8_t status)
{
    CCmdPacket packet;
    packet.PutAttribUC("status", status);
    SendOwn(packet, "UPDATE_USER_STATUS");
}

void CIMCMgr::FetchLeaveWord()
{
    CCmdPacket packet;
    SendOwn(packet, "FETCH_LEAVEWORD");
}

// "UPDATE_GROUP" carries a new name for a group; "UPDATE_FRIEND_GROUP" above is the separate
// command that pairs a user with a group.
void CIMCMgr::UpdateFriendGroupName(std::uint32_t groupid, const std::string& groupname)
{
    CCmdPacket packet;
    packet.PutAttribUL("groupid", groupid);
    packet.PutAttrib("groupname", groupname);
    SendOwn(packet, "UPDATE_GROUP");
}

void CIMCMgr::FetchBulletin()
{
    // The host starts a new pull.
    m_bulletinPulls = 0;
    // The reset has to come first: once a pull has used up its limit, this call sends nothing
    // until the counter is back at zero.
    SendBulletinRequest();
}

// One command for both directions, with the flag telling which. StrangerUser and FriendUser are
// built the same way.
void CIMCMgr::StopUser(std::uint32_t userid, bool stopping)
{
    CCmdPacket packet;
    packet.PutAttribUL("userid", userid);
    packet.PutAttribBL("stopping", stopping);
    SendOwn(packet, "STOP_USER");
}

void CIMCMgr::StrangerUser(std::uint32_t userid, bool stranger)
{
    CCmdPacket packet;
    packet.PutAttribUL("userid", userid);
    packet.PutAttribBL("stranger", stranger);
    SendOwn(packet, "STRANGER_USER");
}

void CIMCMgr::FriendUser(std::uint32_t userid, bool isFriend)
{
    CCmdPacket packet;
    packet.PutAttribUL("userid", userid);
    packet.PutAttribBL("friend", isFriend);
    SendOwn(packet, "FRIEND_USER");
}

void CIMCMgr::UpdateNickName(std::uint32_t touid, const std::string& nickname)
{
    CCmdPacket packet;
    packet.PutAttrib("nickname", nickname);
    SendTo(packet, "UPDATE_NICK_NAME", touid);
}

void CIMCMgr::RequestAsk(std::uint32_t userid)
{
    CCmdPacket packet;
    packet.PutAttribUL("userid", userid);
    SendOwn(packet, "REQUEST_ASK");
}

void CIMCMgr::SetMemo(std::uint32_t touid, CCmdPacket& packet)
{
    SendTo(packet, "SET_MEMO", touid);
}

// The request has no attributes: the receiver field alone tells which user is meant. The answer
// reaches OnMemo.
void CIMCMgr::GetMemo(std::uint32_t touid)
{
    CCmdPacket packet;
    SendTo(packet, "GET_MEMO", touid);
}

void CIMCMgr::AddTempFriend(std::uint32_t friendid)
{
    CCmdPacket packet;
    packet.PutAttribUL("friendid", friendid);
    SendOwn(packet, "ADD_TEMP_FRIEND");
}

void CIMCMgr::AddP2PFile(CCmdPacket& packet)
{
    SendOwn(packet, "ADD_P2PFILE");
}

void CIMCMgr::GetP2PFile(std::uint32_t searchid, std::uint32_t startrow)
{
    // The host starts a new search or page walk.
    m_pagePulls = 0;
    SendPageRequest(searchid, startrow);
}

void CIMCMgr::GetP2PSource(const std::string& filehash)
{
    CCmdPacket packet;
    packet.PutAttrib("filehash", filehash);
    SendOwn(packet, "GET_P2PSOURCE");
}

void CIMCMgr::DelP2PFile(CCmdPacket& packet)
{
    SendOwn(packet, "DEL_P2PFILE");
}

void CIMCMgr::SearchP2PFile(CCmdPacket& packet)
{
    SendOwn(packet, "SEARCH_P2PFILE");
}

void CIMCMgr::AddP2PUser(CCmdPacket& packet)
{
    SendOwn(packet, "ADD_P2PUSER");
}

void CIMCMgr::GetP2PDir(std::uint32_t searchid)
{
    CCmdPacket packet;
    packet.PutAttribUL("searchid", searchid);
    SendOwn(packet, "GET_P2PDIR");
}

void CIMCMgr::GetP2PUser(const std::string& filehash)
{
    CCmdPacket packet;
    packet.PutAttrib("filehash", filehash);
    SendOwn(packet, "GET_P2PUSER");
}
