#include "IMCMgr.h"

#include <list>

#include "interfaces/IMRecords.h"

namespace {
const char kVud[] = "VUD_IM";
}

CIMCMgr::CIMCMgr(CServerLink& link, IKVMTC2SNotify& notify) : m_link(link), m_notify(notify) {}

CIMCMgr::~CIMCMgr() = default;

void CIMCMgr::SendOwn(CCmdPacket& packet, const std::string& cmd)
{
    SendTo(packet, cmd, m_link.GetUserID());
}

void CIMCMgr::SendTo(CCmdPacket& packet, const std::string& cmd, std::uint32_t touid)
{
    packet.SetVud(kVud);
    packet.SetCmd(cmd);
    packet.SetFromUID(m_link.GetUserID());
    packet.SetToUID(touid);
    m_link.SendCmdPacket(packet);
}

void CIMCMgr::OnCommand(CCmdPacket& packet)
{
    const std::string cmd = packet.GetCmd();
    const std::uint32_t fromuid = packet.GetFromUID();
    if (cmd == "USER_ITEM") {
        tagUSER_ITEM item;
        ReadUserItem(packet, item);
        m_notify.OnUserItem(item);
    } else if (cmd == "DELETE_FRIEND") {
        m_notify.OnDeleteFriend(packet.GetAttribUL("userid"));
    } else if (cmd == "GROUP_ITEM") {
        tagContactGroupItem item;
        ReadContactGroupItem(packet, item);
        m_notify.OnFriendGroupItem(item);
    } else if (cmd == "DELETE_GROUP") {
        m_notify.OnDeleteFriendGroup(packet.GetAttribUL("groupid"));
    } else if (cmd == "UPDATE_FRIEND_GROUP") {
        const std::uint32_t groupid = packet.GetAttribUL("groupid");
        m_notify.OnUpdateFriendGroup(packet.GetAttribUL("userid"), groupid);
    } else if (cmd == "PUT_AVCALL") {
        m_notify.OnPutAVCall(fromuid);
    } else if (cmd == "ACCEPT_AVCALL") {
        m_notify.OnAcceptAVCall(fromuid);
    } else if (cmd == "REJECT_AVCALL") {
        m_notify.OnRejectAVCall(fromuid);
    } else if (cmd == "HANGUP_AVCALL") {
        m_notify.OnHangupAVCall(fromuid);
    } else if (cmd == "USER_DATA") {
        m_notify.OnUserData(fromuid, packet);
    } else if (cmd == "MESSAGE") {
        m_notify.OnMessage(fromuid, packet);
    } else if (cmd == "SET_THEME") {
        m_notify.OnSetTheme(fromuid, packet.GetAttrib("theme"));
    } else if (cmd == "UPDATE_USER_STATUS") {
        m_notify.OnUserStatus(fromuid, packet.GetAttribUC("status"));
    } else if (cmd == "FETCH_LEAVEWORD") {
        m_notify.OnLeaveWord(fromuid, packet.GetAttribUL("time"), packet.GetAttrib("msg"));
    } else if (cmd == "HAS_BULLETIN") {
        m_bulletinPulls = 0;
        SendBulletinRequest();
    } else if (cmd == "FETCH_BULLETIN") {
        tagBULLETIN_ITEM item;
        ReadBulletinItem(packet, item);
        m_notify.OnBulletin(item);
        SendBulletinRequest();
    } else if (cmd == "TAB_ITEM") {
        tagTAB_ITEM item;
        ReadTabItem(packet, item);
        m_notify.OnTabItem(item);
    } else if (cmd == "REQUEST_ASK") {
        const std::uint32_t userid = packet.GetAttribUL("userid");
        m_notify.OnRequestAsk(packet.GetAttribUS("ret"), userid);
    } else if (cmd == "FETCH_FRIEND_END") {
        m_notify.OnFetchFriendEnd();
    } else if (cmd == "GET_IPINFO") {
        m_notify.OnIPInfo(fromuid, packet.GetAttrib("ipinfo"));
    } else if (cmd == "GET_MEMO") {
        m_notify.OnMemo(packet.GetAttribUL("muserid"), packet);
    } else if (cmd == "ADD_TEMP_FRIEND") {
        m_notify.OnAddTempFriend(packet.GetAttrib("ret"), packet.GetAttribUL("friendid"));
    } else if (cmd == "GET_P2PFILE") {
        OnP2PFilePage(packet);
    } else if (cmd == "GET_P2PSOURCE") {
        m_notify.OnP2PSource(packet.GetAttribUL("sourceid"), packet.GetAttrib("filehash"),
                             packet.GetAttrib("username"));
    } else if (cmd == "GET_P2PDIR_END") {
        m_notify.OnP2PDirEnd(packet);
    } else if (cmd == "SEARCH_P2PFILE") {
        m_notify.OnSearchP2PFile(packet);
    } else if (cmd == "GET_P2PDIR") {
        m_notify.OnP2PDir(packet);
    } else if (cmd == "GET_P2PUSER") {
        tagUserInfo info;
        ReadUserInfo(packet, info);
        m_notify.OnP2PUser(packet.GetAttrib("filehash"), info);
    } else {
        m_notify.OnIMCommand(packet);
    }
}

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
        if (packet.GetAttrib("filehash" + n).empty() && packet.GetAttrib("userid" + n).empty() &&
            packet.GetAttrib("filename" + n).empty() && packet.GetAttrib("filesize" + n).empty() &&
            packet.GetAttrib("source" + n).empty() && packet.GetAttrib("filetype" + n).empty() &&
            packet.GetAttrib("filedir" + n).empty())
            break;
        tagP2P_FILE_ITEM item;
        ReadP2PFileItem(packet, i, item);
        list.push_back(std::move(item));
    }
    const bool more = m_notify.OnP2PFileList(list);
    // An empty page asked again would bring the same empty page back.
    if (more && count > 0 && m_pagePulls.fetch_add(1) < kP2PPageLimit)
        SendPageRequest(searchid, startrow + count);
}

void CIMCMgr::SendBulletinRequest()
{
    if (m_bulletinPulls.fetch_add(1) >= kBulletinPullLimit)
        return;
    CCmdPacket packet;
    SendOwn(packet, "FETCH_BULLETIN");
}

void CIMCMgr::SendPageRequest(std::uint32_t searchid, std::uint32_t startrow)
{
    CCmdPacket packet;
    packet.PutAttribUL("searchid", searchid);
    packet.PutAttribUL("startrow", startrow);
    SendOwn(packet, "GET_P2PFILE");
}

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

void CIMCMgr::DeleteFriend(std::uint32_t touid)
{
    CCmdPacket packet;
    SendTo(packet, "DELETE_FRIEND", touid);
}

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
    SendBulletinRequest();
}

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
