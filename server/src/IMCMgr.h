#pragma once
// The client's side of the "VUD_IM" namespace: friends and friend groups,
// call signalling, messages and the commands peers relay through the server,
// presence, themes, offline messages, bulletins, tabs, memos, temporary
// friends and the search of shared files.
//
// Threads: the sending operations from any thread. OnCommand runs on the
// thread its route names: the select-loop thread for "USER_ITEM" and
// "GROUP_ITEM", the thread of the router's loop for every other command; an
// answer that pulls the next bulletin or page sends from whichever thread
// handled it.
#include <atomic>
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/IKVMTC2S.h"
#include "CommandRoutes.h"
#include "ServerLink.h"

class CIMCMgr {
public:
    // A server that answers every bulletin or page request with another one
    // would keep the client asking for ever; these bound one pull.
    static constexpr std::uint32_t kBulletinPullLimit = 1000;
    static constexpr std::uint32_t kP2PPageLimit = 1000;

    CIMCMgr(CServerLink& link, IKVMTC2SNotify& notify);
    virtual ~CIMCMgr();
    CIMCMgr(const CIMCMgr&) = delete;
    CIMCMgr& operator=(const CIMCMgr&) = delete;

    // Every received command of the namespace, with the thread it runs on.
    static const CCommandRoutes<CIMCMgr>& Routes();
    virtual void OnCommand(CCmdPacket& packet);

    virtual void AddFriend(std::uint32_t touid, std::uint32_t groupid, const std::string& message);
    virtual void AcceptFriend(std::uint32_t touid, const std::string& message, std::uint32_t groupid);
    virtual void RejectFriend(std::uint32_t touid, const std::string& message);
    virtual void DeleteFriend(std::uint32_t touid);
    virtual void FetchFriendList();
    virtual void AddFriendGroup(const std::string& groupname);
    virtual void FetchFriendGroupList();
    virtual void DeleteFriendGroup(std::uint32_t groupid);
    virtual void UpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid);
    virtual void PutAVCall(std::uint32_t touid);
    virtual void AcceptAVCall(std::uint32_t touid);
    virtual void RejectAVCall(std::uint32_t touid);
    virtual void HangupAVCall(std::uint32_t touid);
    virtual void SendUserData(std::uint32_t touid, CCmdPacket& packet);
    virtual void SendMessage(std::uint32_t touid, CCmdPacket& packet);
    virtual void SetTheme(const std::string& theme);
    virtual void UpdateUserStatus(std::uint8_t status);
    virtual void FetchLeaveWord();
    virtual void UpdateFriendGroupName(std::uint32_t groupid, const std::string& groupname);
    virtual void FetchBulletin();
    virtual void StopUser(std::uint32_t userid, bool stopping);
    virtual void StrangerUser(std::uint32_t userid, bool stranger);
    virtual void FriendUser(std::uint32_t userid, bool isFriend);
    virtual void UpdateNickName(std::uint32_t touid, const std::string& nickname);
    virtual void RequestAsk(std::uint32_t userid);
    virtual void SetMemo(std::uint32_t touid, CCmdPacket& packet);
    virtual void GetMemo(std::uint32_t touid);
    virtual void AddTempFriend(std::uint32_t friendid);
    virtual void AddP2PFile(CCmdPacket& packet);
    virtual void GetP2PFile(std::uint32_t searchid, std::uint32_t startrow);
    virtual void GetP2PSource(const std::string& filehash);
    virtual void DelP2PFile(CCmdPacket& packet);
    virtual void SearchP2PFile(CCmdPacket& packet);
    virtual void AddP2PUser(CCmdPacket& packet);
    virtual void GetP2PDir(std::uint32_t searchid);
    virtual void GetP2PUser(const std::string& filehash);

private:
    // fromuid own; touid own unless given.
    void SendOwn(CCmdPacket& packet, const std::string& cmd);
    void SendTo(CCmdPacket& packet, const std::string& cmd, std::uint32_t touid);
    void SendBulletinRequest();
    void SendPageRequest(std::uint32_t searchid, std::uint32_t startrow);

    // The handlers of Routes(), one per received command.
    void OnUserItem(CCmdPacket& packet);
    void OnDeleteFriend(CCmdPacket& packet);
    void OnFriendGroupItem(CCmdPacket& packet);
    void OnDeleteFriendGroup(CCmdPacket& packet);
    void OnUpdateFriendGroup(CCmdPacket& packet);
    void OnPutAVCall(CCmdPacket& packet);
    void OnAcceptAVCall(CCmdPacket& packet);
    void OnRejectAVCall(CCmdPacket& packet);
    void OnHangupAVCall(CCmdPacket& packet);
    void OnUserData(CCmdPacket& packet);
    void OnMessage(CCmdPacket& packet);
    void OnSetTheme(CCmdPacket& packet);
    void OnUserStatus(CCmdPacket& packet);
    void OnLeaveWord(CCmdPacket& packet);
    void OnHasBulletin(CCmdPacket& packet);
    void OnBulletin(CCmdPacket& packet);
    void OnTabItem(CCmdPacket& packet);
    void OnRequestAsk(CCmdPacket& packet);
    void OnFetchFriendEnd(CCmdPacket& packet);
    void OnIPInfo(CCmdPacket& packet);
    void OnMemo(CCmdPacket& packet);
    void OnAddTempFriend(CCmdPacket& packet);
    void OnP2PFilePage(CCmdPacket& packet);
    void OnP2PSource(CCmdPacket& packet);
    void OnP2PDirEnd(CCmdPacket& packet);
    void OnSearchP2PFile(CCmdPacket& packet);
    void OnP2PDir(CCmdPacket& packet);
    void OnP2PUser(CCmdPacket& packet);
    void OnOtherCommand(CCmdPacket& packet);

    CServerLink& m_link;
    IKVMTC2SNotify& m_notify;
    // Requests sent by one pull since the host (or the server's
    // "HAS_BULLETIN") last started one.
    std::atomic<std::uint32_t> m_bulletinPulls{0};
    std::atomic<std::uint32_t> m_pagePulls{0};
};
