#pragma once
// CServerNotifyDispatch: every notification of the server client, handed to
// the manager, panel or plug-in whose data it concerns. The session slots go
// to the session host; the answers to vodozad-room requests become notices;
// invitations go to the invitation notifier; ERP notices, peer-to-peer
// signalling and the first media relay's address are decided here.
//
// Threads: as marked in IKVMTC2S.h. The slots that arrive on the network
// thread (OnUserItem, OnFriendGroupItem, OnCheckVersion,
// OnFileShareIMCommand, OnUserFileCommand) touch no window: they append to
// the default-group list or forward to receivers that do their own locking.
#include <cstdint>
#include <string>

#include "interfaces/IKVMTC2S.h"
#include "shell/host/HostReceivers.h"
#include "shell/host/VodozadNotifierCore.h"

class CServerNotifyDispatch : public IKVMTC2SNotify, public INotifierOwner {
public:
    CServerNotifyDispatch(IHostSession& session, IHostWindow& window, IHostContacts& contacts,
                          IHostVodozad& vodozad, CPluginSet& plugins);
    // The invitation notifier, which answers through this object.
    void SetNotifier(CVodozadNotifierCore* notifier) { m_notifier = notifier; }

    // Shows the room answer's text, nothing for the silent codes.
    void ShowVodozadResult(std::uint16_t code);

    // INotifierOwner (user-interface thread).
    void AcceptInvitation(int kind, std::uint32_t vodozadid, std::uint32_t inviter) override;
    void RejectInvitation(int kind, std::uint32_t vodozadid, std::uint32_t inviter) override;

    // IKVMTC2SNotify.
    void OnConnected() override;
    void OnDisconnected(int reason) override;
    void OnLogin(std::uint16_t ret, std::uint32_t fromuid) override;
    void OnLocalUserInfo(tagUserInfo& info) override;
    void OnVodozadMemberStatus(std::uint32_t vodozadid, std::uint32_t userid, std::uint8_t status) override;
    void OnVodozadInvite(std::uint32_t vodozadid, std::uint32_t inviter) override;
    void OnPicture(std::uint32_t userid, CCmdPacket& packet) override;
    void OnRegister(const std::string& ret) override;
    void OnVodozadList(tagVodozadBaseItem& item) override;
    void OnVodozadMemberList(tagVodozadMemberItem& item) override;
    void OnAddVodozad(std::uint16_t errcode) override;
    void OnAddVodozadMember(std::uint16_t errcode, std::uint32_t vodozadid, std::uint32_t memberid) override;
    void OnSearchFriend(tagUserInfo& info) override;
    void OnVodozadCommand(CCmdPacket& packet) override;
    void OnJoinVodozad(std::uint16_t errcode, std::uint32_t vodozadid) override;
    void OnModifyVodozad(std::uint16_t errcode, std::uint32_t fromuid, tagVodozadBaseItem& item) override;
    void OnVodozadRemoved(std::uint16_t errcode, std::uint32_t vodozadid) override;
    void OnVodozadMemberRemoved(std::uint16_t errcode, std::uint32_t vodozadid, std::uint32_t userid) override;
    void OnVodozadItem(tagVodozadBaseItem& item) override;
    void OnVodozadMemberItem(tagVodozadMemberItem& item) override;
    void OnApplyJoinVodozad(std::uint16_t errcode, std::uint32_t vodozadid, std::uint32_t fromuid,
                            const std::string& username) override;
    void OnAcceptJoinVodozad(std::uint32_t vodozadid, std::uint32_t fromuid) override;
    void OnRejectJoinVodozad(const std::string& errcode) override;
    void OnMCUList() override;
    void OnVodozadStatus(std::uint32_t vodozadid, std::uint8_t status) override;
    void OnUserItem(tagUSER_ITEM& item) override;
    void OnDeleteFriend(std::uint32_t userid) override;
    void OnFriendGroupItem(tagContactGroupItem& item) override;
    void OnDeleteFriendGroup(std::uint32_t groupid) override;
    void OnUpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid) override;
    void OnPutAVCall(std::uint32_t fromuid) override;
    void OnAcceptAVCall(std::uint32_t fromuid) override;
    void OnRejectAVCall(std::uint32_t fromuid) override;
    void OnHangupAVCall(std::uint32_t fromuid) override;
    void OnUserData(std::uint32_t fromuid, CCmdPacket& packet) override;
    void OnMessage(std::uint32_t fromuid, CCmdPacket& packet) override;
    void OnSetTheme(std::uint32_t fromuid, const std::string& theme) override;
    void OnUserStatus(std::uint32_t fromuid, std::uint8_t status) override;
    void OnLeaveWord(std::uint32_t fromuid, std::uint32_t time, const std::string& msg) override;
    void OnBulletin(tagBULLETIN_ITEM& item) override;
    void OnTabItem(tagTAB_ITEM& item) override;
    void OnRequestAsk(std::uint16_t ret, std::uint32_t userid) override;
    void OnFetchFriendEnd() override;
    void OnIPInfo(std::uint32_t fromuid, const std::string& ipinfo) override;
    void OnMemo(std::uint32_t muserid, CCmdPacket& packet) override;
    void OnAddTempFriend(const std::string& ret, std::uint32_t friendid) override;
    void OnCreateTempVodozad(const std::string& ret, std::uint32_t vodozadid) override;
    bool OnCheckVersion(const std::string& version) override;
    bool OnP2PFileList(std::list<tagP2P_FILE_ITEM>& list) override;
    void OnP2PSource(std::uint32_t sourceid, const std::string& filehash, const std::string& username) override;
    void OnLogText(const std::wstring& line, bool force) override;
    void OnP2PDirEnd(CCmdPacket& packet) override;
    void OnSearchP2PFile(CCmdPacket& packet) override;
    void OnP2PDir(CCmdPacket& packet) override;
    void OnP2PUser(const std::string& filehash, tagUserInfo& info) override;
    void OnIMCommand(CCmdPacket& packet) override;
    void OnFileShareIMCommand(CCmdPacket& packet) override;
    void OnUserFileCommand(CCmdPacket& packet) override;
    void OnMCCommand(CCmdPacket& packet) override;
    void OnLiveCommand(CCmdPacket& packet) override;
    void OnC2SServer(const std::string& ip, std::uint16_t port) override;

private:
    // True when the text was an ERP notice and has been shown.
    bool ShowErpIfNotice(std::uint32_t fromuid, const std::string& text);

    IHostSession& m_session;
    IHostWindow& m_window;
    IHostContacts& m_contacts;
    IHostVodozad& m_vodozad;
    CPluginSet& m_plugins;
    CVodozadNotifierCore* m_notifier = nullptr;
};
