#pragma once
// The server client: what the main program calls (IKVMTC2S) and what the
// server client calls back (IKVMTC2SNotify). The slot order of both is part of
// the library's binary interface.
//
// Threads. U is the thread that called Connect (the user-interface thread);
// its current thread loop (base/ThreadLoop.h) receives every notification
// marked U. N is the socket library's select-loop thread. Every IKVMTC2S call
// is made on U, except the operations that only send a command
// (SendCmdPacket, SendPacket, SendUserData, SendMessage, the call commands
// and the other requests): those may be made from any thread while the
// object lives, so that a media thread can announce its relay to a peer;
// their frames leave whole and each once. Notifications
// marked N arrive while U may be inside any IKVMTC2S call, so the host's
// implementations of them must not touch its windows directly.
//
// Sessions end once: after a successful Connect exactly one OnDisconnected
// reports the end with a reason (0 connection lost or refused at the
// handshake, 1 login or registration refused, 2 logged in elsewhere,
// 3 version refused by the host); the client never reconnects by itself.
#include <cstdint>
#include <list>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/IDepartMgrC.h"
#include "interfaces/IGroupMgrC.h"
#include "interfaces/IMRecords.h"
#include "interfaces/KVExport.h"
#include "interfaces/UserInfo.h"
#include "interfaces/VodozadRecords.h"

class KV_INTERFACE IKVMTC2S {
public:
    // Proxy types: 0 none, 1 HTTP CONNECT, 2 SOCKS5. False when the session
    // cannot start (no thread loop on this thread, no select loop, empty
    // host, port 0, unknown proxy type, no connector); nothing is then
    // reported through the notify object.
    virtual bool Connect(const std::string& host, std::uint16_t port, int proxyType, const char* proxyHost,
                         std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword) = 0;
    // Ends the session and deletes the object. Allowed from inside
    // OnDisconnected and every other U notification.
    virtual void Release() = 0;
    virtual void Login(const std::string& username, const std::string& password, const std::string& domain,
                       const std::string& version, const std::string& random) = 0;
    virtual void Register(const tagUserInfo& info) = 0;
    virtual std::string GetLocalIPText() = 0;
    virtual std::string GetNATIPText() = 0;
    virtual std::uint32_t GetLocalIP() = 0;
    virtual std::uint32_t GetNATIP() = 0;
    virtual std::uint16_t GetLocalUDPPort() = 0;
    virtual std::uint16_t GetNATPort() = 0;
    virtual std::uint16_t GetNATExtra() = 0;
    virtual void SetNATIP(std::uint32_t ip) = 0;
    virtual void SetNATPort(std::uint16_t port) = 0;
    virtual void UploadPicture(CCmdPacket& packet) = 0;
    virtual void DeletePicture() = 0;
    virtual void GetPicture(std::uint32_t userid, const std::string& imgmd5) = 0;
    virtual void AddVodozadMember(std::uint32_t vodozadid, std::uint32_t userid, std::uint8_t membertype) = 0;
    virtual void GetVodozadList() = 0;
    virtual void AddVodozad(const tagVodozadBaseItem& item) = 0;
    virtual void ModifyVodozad(const tagVodozadBaseItem& item) = 0;
    virtual void SendPacket(CCmdPacket& packet) = 0;
    virtual int GetFirstMCU2(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) = 0;
    virtual int GetNextMCU2(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                            std::uint16_t& port) = 0;
    virtual int GetFirstMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) = 0;
    virtual int GetNextMCU(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                           std::uint16_t& port) = 0;
    virtual void SearchFriend(CCmdPacket& packet) = 0;
    // pass is the room password the user typed, as text of the wire's code
    // page: the server decides entry, so the client's own check of it is no
    // access control. Empty for rooms that need none. Never logged.
    virtual void JoinVodozad(std::uint32_t vodozadid, const std::string& pass = "") = 0;
    virtual void AcceptInvitation(std::uint32_t vodozadid, std::uint32_t inviter) = 0;
    virtual void RejectInvitation(std::uint32_t vodozadid, std::uint32_t inviter) = 0;
    virtual void DropVodozad(std::uint32_t vodozadid) = 0;
    virtual void DropVodozadMember(std::uint32_t vodozadid, std::uint32_t userid) = 0;
    virtual void ApplyJoinVodozad(std::uint32_t vodozadid, const std::string& username) = 0;
    virtual void AddFriend(std::uint32_t touid, std::uint32_t groupid, const std::string& message) = 0;
    virtual void AcceptFriend(std::uint32_t touid, const std::string& message, std::uint32_t groupid) = 0;
    virtual void RejectFriend(std::uint32_t touid, const std::string& message) = 0;
    virtual void DeleteFriend(std::uint32_t touid) = 0;
    virtual void FetchFriendList() = 0;
    virtual void AddFriendGroup(const std::string& groupname) = 0;
    virtual void FetchFriendGroupList() = 0;
    virtual void DeleteFriendGroup(std::uint32_t groupid) = 0;
    virtual void UpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid) = 0;
    virtual void PutAVCall(std::uint32_t touid) = 0;
    virtual void AcceptAVCall(std::uint32_t touid) = 0;
    virtual void RejectAVCall(std::uint32_t touid) = 0;
    virtual void HangupAVCall(std::uint32_t touid) = 0;
    virtual void SendUserData(std::uint32_t touid, CCmdPacket& packet) = 0;
    virtual void SendMessage(std::uint32_t touid, CCmdPacket& packet) = 0;
    virtual void SetTheme(const std::string& theme) = 0;
    virtual void UpdateUserStatus(std::uint8_t status) = 0;
    virtual void FetchLeaveWord() = 0;
    virtual void UpdateFriendGroupName(std::uint32_t groupid, const std::string& groupname) = 0;
    virtual void FetchBulletin() = 0;
    virtual void StopUser(std::uint32_t userid, bool stopping) = 0;
    virtual void StrangerUser(std::uint32_t userid, bool stranger) = 0;
    virtual void FriendUser(std::uint32_t userid, bool isFriend) = 0;
    virtual void UpdateNickName(std::uint32_t touid, const std::string& nickname) = 0;
    virtual void RequestAsk(std::uint32_t userid) = 0;
    virtual void SetMemo(std::uint32_t touid, CCmdPacket& packet) = 0;
    virtual void GetMemo(std::uint32_t touid) = 0;
    virtual void AddTempFriend(std::uint32_t friendid) = 0;
    // Made on the first call, bound to the notify object given then; later
    // calls return the same manager and ignore their argument.
    virtual IGroupMgrC* GetGroupMgr(IGroupMgrCNotify& notify) = 0;
    // The caller's list is emptied; always true.
    virtual bool CreateTempVodozad(const std::string& vodozadname, std::list<std::uint32_t>& members) = 0;
    virtual IDepartMgrC* GetDepartMgr(IDepartMgrCNotify& notify) = 0;
    // Queues the packet as one frame; dropped while the command connection
    // is not accepted.
    virtual void SendCmdPacket(CCmdPacket& packet) = 0;
    virtual void AddP2PFile(CCmdPacket& packet) = 0;
    virtual void GetP2PFile(std::uint32_t searchid, std::uint32_t startrow) = 0;
    virtual void GetP2PSource(const std::string& filehash) = 0;
    virtual void DelP2PFile(CCmdPacket& packet) = 0;
    virtual void SearchP2PFile(CCmdPacket& packet) = 0;
    virtual bool GetStateFlag() = 0;
    virtual void AddP2PUser(CCmdPacket& packet) = 0;
    virtual void GetP2PDir(std::uint32_t searchid) = 0;
    virtual void GetP2PUser(const std::string& filehash) = 0;

protected:
    // Deleted only through Release.
    ~IKVMTC2S() = default;
};

class KV_INTERFACE IKVMTC2SNotify {
public:
    virtual void OnConnected() = 0;                                      // U
    virtual void OnDisconnected(int reason) = 0;                         // U
    virtual void OnLogin(std::uint16_t ret, std::uint32_t fromuid) = 0;  // U
    virtual void OnLocalUserInfo(tagUserInfo& info) = 0;                 // U
    virtual void OnVodozadMemberStatus(std::uint32_t vodozadid, std::uint32_t userid, std::uint8_t status) = 0;
    virtual void OnVodozadInvite(std::uint32_t vodozadid, std::uint32_t inviter) = 0;
    virtual void OnPicture(std::uint32_t userid, CCmdPacket& packet) = 0;
    virtual void OnRegister(const std::string& ret) = 0;
    virtual void OnVodozadList(tagVodozadBaseItem& item) = 0;
    virtual void OnVodozadMemberList(tagVodozadMemberItem& item) = 0;
    virtual void OnAddVodozad(std::uint16_t errcode) = 0;
    virtual void OnAddVodozadMember(std::uint16_t errcode, std::uint32_t vodozadid, std::uint32_t memberid) = 0;
    virtual void OnSearchFriend(tagUserInfo& info) = 0;
    virtual void OnVodozadCommand(CCmdPacket& packet) = 0;
    virtual void OnJoinVodozad(std::uint16_t errcode, std::uint32_t vodozadid) = 0;
    virtual void OnModifyVodozad(std::uint16_t errcode, std::uint32_t fromuid, tagVodozadBaseItem& item) = 0;
    virtual void OnVodozadRemoved(std::uint16_t errcode, std::uint32_t vodozadid) = 0;
    virtual void OnVodozadMemberRemoved(std::uint16_t errcode, std::uint32_t vodozadid, std::uint32_t userid) = 0;
    virtual void OnVodozadItem(tagVodozadBaseItem& item) = 0;
    virtual void OnVodozadMemberItem(tagVodozadMemberItem& item) = 0;
    virtual void OnApplyJoinVodozad(std::uint16_t errcode, std::uint32_t vodozadid, std::uint32_t fromuid,
                                    const std::string& username) = 0;
    virtual void OnAcceptJoinVodozad(std::uint32_t vodozadid, std::uint32_t fromuid) = 0;
    virtual void OnRejectJoinVodozad(const std::string& errcode) = 0;
    virtual void OnMCUList() = 0;
    virtual void OnVodozadStatus(std::uint32_t vodozadid, std::uint8_t status) = 0;
    virtual void OnUserItem(tagUSER_ITEM& item) = 0;  // N
    virtual void OnDeleteFriend(std::uint32_t userid) = 0;
    virtual void OnFriendGroupItem(tagContactGroupItem& item) = 0;  // N
    virtual void OnDeleteFriendGroup(std::uint32_t groupid) = 0;
    virtual void OnUpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid) = 0;
    virtual void OnPutAVCall(std::uint32_t fromuid) = 0;
    virtual void OnAcceptAVCall(std::uint32_t fromuid) = 0;
    virtual void OnRejectAVCall(std::uint32_t fromuid) = 0;
    virtual void OnHangupAVCall(std::uint32_t fromuid) = 0;
    virtual void OnUserData(std::uint32_t fromuid, CCmdPacket& packet) = 0;
    virtual void OnMessage(std::uint32_t fromuid, CCmdPacket& packet) = 0;
    virtual void OnSetTheme(std::uint32_t fromuid, const std::string& theme) = 0;
    virtual void OnUserStatus(std::uint32_t fromuid, std::uint8_t status) = 0;
    virtual void OnLeaveWord(std::uint32_t fromuid, std::uint32_t time, const std::string& msg) = 0;
    virtual void OnBulletin(tagBULLETIN_ITEM& item) = 0;
    virtual void OnTabItem(tagTAB_ITEM& item) = 0;
    virtual void OnRequestAsk(std::uint16_t ret, std::uint32_t userid) = 0;
    virtual void OnFetchFriendEnd() = 0;
    virtual void OnIPInfo(std::uint32_t fromuid, const std::string& ipinfo) = 0;
    virtual void OnMemo(std::uint32_t muserid, CCmdPacket& packet) = 0;
    virtual void OnAddTempFriend(const std::string& ret, std::uint32_t friendid) = 0;
    virtual void OnCreateTempVodozad(const std::string& ret, std::uint32_t vodozadid) = 0;
    // The command server's version text from its handshake answer; false
    // refuses the server and ends the session with reason 3.
    virtual bool OnCheckVersion(const std::string& version) = 0;  // N
    // One page of shared files; true asks for the next page.
    virtual bool OnP2PFileList(std::list<tagP2P_FILE_ITEM>& list) = 0;
    virtual void OnP2PSource(std::uint32_t sourceid, const std::string& filehash, const std::string& username) = 0;
    // For the host's own log panel; the server client never calls it.
    virtual void OnLogText(const std::wstring& line, bool force) = 0;
    virtual void OnP2PDirEnd(CCmdPacket& packet) = 0;
    virtual void OnSearchP2PFile(CCmdPacket& packet) = 0;
    virtual void OnP2PDir(CCmdPacket& packet) = 0;
    virtual void OnP2PUser(const std::string& filehash, tagUserInfo& info) = 0;
    virtual void OnIMCommand(CCmdPacket& packet) = 0;
    virtual void OnFileShareIMCommand(CCmdPacket& packet) = 0;  // N
    virtual void OnUserFileCommand(CCmdPacket& packet) = 0;     // N
    virtual void OnMCCommand(CCmdPacket& packet) = 0;
    virtual void OnLiveCommand(CCmdPacket& packet) = 0;
    // The command server's address from the node server, just before the
    // client connects there.
    virtual void OnC2SServer(const std::string& ip, std::uint16_t port) = 0;

protected:
    ~IKVMTC2SNotify() = default;
};

// The only export of the server connection library: a new, unconnected
// server client bound to notify; null when it cannot be made. The host must
// keep notify alive until Release returns.
KVMTC2S_API IKVMTC2S* CreateKVClient(IKVMTC2SNotify& notify);
