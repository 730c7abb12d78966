/*
 * Gives each notification slot declared here a body, so a host class can derive from it and write
 * just the slots it needs. A call made through the IKVMTC2SNotify interface lands in the host's
 * override where there is one and otherwise in the inline default. The defaults keep no state and
 * call nothing, so they set no order of calls and leave the records, lists and packets passed by
 * reference as they came.
 */
#pragma once
// A host of the server client that hears only some notifications: every one
// of IKVMTC2SNotify does nothing here, the version check accepts the server
// and no further page of shared files is asked for. Hosts override what they
// use.
#include <list>
#include <string>

#include "interfaces/IKVMTC2S.h"

// The override marks tie each signature to the interface: a parameter changed there stops this
// class compiling until it is changed here too. A pure slot added there without a body here leaves
// the class abstract, and hosts that do not write it cannot be created.
class CKVMTC2SNotifyBase : public IKVMTC2SNotify {
public:
    void OnConnected() override {}
    void OnDisconnected(int) override {}
    void OnLogin(std::uint16_t, std::uint32_t) override {}
    void OnMCUList() override {}
    // One of two slots with a result; a host that must turn a server down has to override it,
    // since the text is not looked at here.
    bool OnCheckVersion(const std::string&) override { return true; }
    void OnLocalUserInfo(tagUserInfo&) override {}
    void OnVodozadMemberStatus(std::uint32_t, std::uint32_t, std::uint8_t) override {}
    void OnVodozadInvite(std::uint32_t, std::uint32_t) override {}
    void OnPicture(std::uint32_t, CCmdPacket&) override {}
    void OnRegister(const std::string&) override {}
    void OnVodozadList(tagVodozadBaseItem&) override {}
    void OnVodozadMemberList(tagVodozadMemberItem&) override {}
    void OnAddVodozad(std::uint16_t) override {}
    void OnAddVodozadMember(std::uint16_t, std::uint32_t, std::uint32_t) override {}
    void OnSearchFriend(tagUserInfo&) override {}
    void OnVodozadCommand(CCmdPacket&) override {}
    void OnJoinVodozad(std::uint16_t, std::uint32_t) override {}
    void OnModifyVodozad(std::uint16_t, std::uint32_t, tagVodozadBaseItem&) override {}
    void OnVodozadRemoved(std::uint16_t, std::uint32_t) override {}
    void OnVodozadMemberRemoved(std::uint16_t, std::uint32_t, std::uint32_t) override {}
    void OnVodozadItem(tagVodozadBaseItem&) override {}
    void OnVodozadMemberItem(tagVodozadMemberItem&) override {}
    void OnApplyJoinVodozad(std::uint16_t, std::uint32_t, std::uint32_t, const std::string&) override {}
    void OnAcceptJoinVodozad(std::uint32_t, std::uint32_t) override {}
    void OnRejectJoinVodozad(const std::string&) override {}
    void OnVodozadStatus(std::uint32_t, std::uint8_t) override {}
    void OnUserItem(tagUSER_ITEM&) override {}
    void OnDeleteFriend(std::uint32_t) override {}
    void OnFriendGroupItem(tagContactGroupItem&) override {}
    void OnDeleteFriendGroup(std::uint32_t) override {}
    void OnUpdateFriendGroup(std::uint32_t, std::uint32_t) override {}
    // This and the next three slots share one signature, so the compiler cannot notice a host that
    // overrides the wrong one. The default sends no answer to the call.
    void OnPutAVCall(std::uint32_t) override {}
    void OnAcceptAVCall(std::uint32_t) override {}
    void OnRejectAVCall(std::uint32_t) override {}
    void OnHangupAVCall(std::uint32_t) override {}
    void OnUserData(std::uint32_t, CCmdPacket&) override {}
    void OnMessage(std::uint32_t, CCmdPacket&) override {}
    void OnSetTheme(std::uint32_t, const std::string&) override {}
    // Mark a host's version override as well: written with a 32-bit second parameter it would be a
    // new function, and this empty body would go on receiving the calls.
    void OnUserStatus(std::uint32_t, std::uint8_t) override {}
    void OnLeaveWord(std::uint32_t, std::uint32_t, const std::string&) override {}
    void OnBulletin(tagBULLETIN_ITEM&) override {}
    void OnTabItem(tagTAB_ITEM&) override {}
    void OnRequestAsk(std::uint16_t, std::uint32_t) override {}
    void OnFetchFriendEnd() override {}
    void OnIPInfo(std::uint32_t, const std::string&) override {}
    void OnMemo(std::uint32_t, CCmdPacket&) override {}
    void OnAddTempFriend(const std::string&, std::uint32_t) override {}
    void OnCreateTempVodozad(const std::string&, std::uint32_t) override {}
    // The list is neither read nor emptied before false is returned.
    bool OnP2PFileList(std::list<tagP2P_FILE_ITEM>&) override { return false; }
    void OnP2PSource(std::uint32_t, const std::string&, const std::string&) override {}
    void OnLogText(const std::wstring&, bool) override {}
    void OnP2PDirEnd(CCmdPacket&) override {}
    void OnSearchP2PFile(CCmdPacket&) override {}
    void OnP2PDir(CCmdPacket&) override {}
    void OnP2PUser(const std::string&, tagUserInfo&) override {}
    void OnIMCommand(CCmdPacket&) override {}
    void OnFileShareIMCommand(CCmdPacket&) override {}
    void OnUserFileCommand(CCmdPacket&) override {}
    void OnMCCommand(CCmdPacket&) override {}
    void OnLiveCommand(CCmdPacket&) override {}
    void OnC2SServer(const std::string&, std::uint16_t) override {}

protected:
    // Protected, so outside code can neither create a bare object of this class nor delete a host
    // through a pointer to it; a host is destroyed as its own type.
    ~CKVMTC2SNotifyBase() = default;
};
