#pragma once
// What the main window's host logic hands its work to: the contact manager,
// the vodozad-room host with the vodozad tree, the main window itself and the
// session host. The main window implements them over its members; tests
// implement them with recording fakes.
//
// Threads: user-interface thread, except the contact-manager receivers and
// the default-group list marked N (the server client's network thread).
#include <cstdint>
#include <list>
#include <string>

#include "base/CmdPacket.h"
#include "interfaces/IMRecords.h"
#include "interfaces/UserInfo.h"
#include "interfaces/VodozadRecords.h"

class IBandWidth;
class ICast;
class IFileShare;
class IIESync;
class IKVMTC2S;
class IMc;
class IP2P;
class IReminder;
class ISipPhone;
class ISysMsg;
class IWeather;
class IWorkLog;
struct tagCAST_ITEM;

// The contact manager's receivers, each with the arguments of the server
// notification of the same name.
class IHostContacts {
public:
    virtual ~IHostContacts() = default;
    virtual void OnPicture(std::uint32_t userid, CCmdPacket& packet) = 0;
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
    virtual void OnUserStatus(std::uint32_t userid, std::uint8_t status) = 0;
    virtual void OnUserOffline(std::uint32_t userid) = 0;
    virtual void OnLeaveWord(std::uint32_t fromuid, std::uint32_t time, const std::string& msg) = 0;
    virtual void OnBulletin(tagBULLETIN_ITEM& item) = 0;
    virtual void OnTabItem(tagTAB_ITEM& item) = 0;
    virtual void OnRequestAsk(std::uint16_t ret, std::uint32_t userid) = 0;
    virtual void OnIPInfo(std::uint32_t fromuid, const std::string& ipinfo) = 0;
    virtual void OnMemo(std::uint32_t userid, CCmdPacket& packet) = 0;
    virtual void OnAddTempFriend(const std::string& ret, std::uint32_t friendid) = 0;
    virtual void OnIMCommand(CCmdPacket& packet) = 0;
    virtual void OnFileShareIMCommand(CCmdPacket& packet) = 0;  // N
    virtual void OnUserFileCommand(CCmdPacket& packet) = 0;     // N
    // The friend list the server sent at login is complete.
    virtual void OnFetchFriendEnd() = 0;
    virtual void OpenSessionById(std::uint32_t userid) = 0;
    virtual void ShowUserFileMgr() = 0;
    virtual void ShowMessageHistory(std::uint32_t userid) = 0;
    // Null until the contact manager made it at login.
    virtual IFileShare* GetFileShare() = 0;
    // The select-users dialog over the contact trees; false when one is
    // open already or the user cancelled.
    virtual bool SelectUsers(std::list<tagUserInfo>& users) = 0;
};

// The vodozad-room host and the vodozad panel's tree.
class IHostVodozad {
public:
    virtual ~IHostVodozad() = default;
    virtual bool IsInVodozad() = 0;
    virtual std::uint32_t GetVodozadId() = 0;
    virtual bool OpenVodozadRoom(std::uint32_t vodozadid) = 0;
    // Releases the vodozad window and shows the main window again.
    virtual void CloseVodozadRoom() = 0;
    virtual void OpenLive(const tagCAST_ITEM& item) = 0;
    virtual void OnVodozadItem(tagVodozadBaseItem& item) = 0;
    virtual void OnVodozadMemberItem(tagVodozadMemberItem& item) = 0;
    virtual void OnVodozadStatus(std::uint32_t vodozadid, std::uint8_t status) = 0;
    virtual void OnVodozadMemberStatus(std::uint32_t vodozadid, std::uint32_t userid, std::uint8_t status) = 0;
    virtual void OnVodozadCommand(CCmdPacket& packet) = 0;
    virtual void OnMCUList() = 0;
    virtual void OnApplyJoinVodozad(std::uint32_t vodozadid, std::uint32_t applicant, const std::string& username) = 0;
    virtual void OnLiveCommand(CCmdPacket& packet) = 0;

    // The vodozad panel and its tree.
    virtual void UpdateMemberStatus(std::uint32_t vodozadid, std::uint32_t userid, std::uint8_t status) = 0;
    virtual void TreeAddOrUpdateRoom(const tagVodozadBaseItem& item) = 0;
    virtual void TreeAddOrUpdateMember(const tagVodozadMemberItem& item) = 0;
    // False when the room is not in the tree.
    virtual bool TreeFindRoom(std::uint32_t vodozadid, tagVodozadBaseItem& item) = 0;
    virtual void TreeRemoveRoom(std::uint32_t vodozadid) = 0;
    virtual void TreeRemoveMember(std::uint32_t vodozadid, std::uint32_t userid) = 0;
    virtual void TreeSetRoomStatus(std::uint32_t vodozadid, std::uint8_t status) = 0;
};

// The session slots of the server client, handled by the session host.
class IHostSession {
public:
    virtual ~IHostSession() = default;
    virtual void OnConnected() = 0;
    virtual void OnDisconnected(int reason) = 0;
    virtual void OnLogin(std::uint16_t ret, std::uint32_t fromuid) = 0;
    virtual void OnLocalUserInfo(tagUserInfo& info) = 0;
    virtual void OnRegister(const std::string& ret) = 0;
    virtual bool OnCheckVersion(const std::string& version) = 0;  // N
    virtual void OnLogText(const std::wstring& line, bool force) = 0;
    virtual void OnC2SServer(const std::string& ip, std::uint16_t port) = 0;
};

// The main window's own services and furniture, as the host logic uses them.
class IHostWindow {
public:
    virtual ~IHostWindow() = default;
    // Null while there is no session.
    virtual IKVMTC2S* GetServerClient() = 0;
    virtual std::uint32_t GetLocalUserID() = 0;
    virtual tagUserInfo& LocalUser() = 0;
    virtual std::wstring GetUserShowName(std::uint32_t userid) = 0;
    virtual int GetSessionState() = 0;  // 0 idle, 1 connecting, 2 logged in

    // Notices.
    virtual void ShowTaskbarNotice(const std::wstring& text) = 0;
    // The message notifier titled "消息通知" with an empty link, kept up until
    // clicked (stay time -1), carrying the sender and the ERP payload.
    virtual void ShowErpNotice(const std::wstring& text, std::uint32_t sender, const std::string& payload) = 0;
    virtual void WriteLog(const std::wstring& line, bool force) = 0;

    // Rooms (services of the window).
    virtual void JoinVodozad(std::uint32_t vodozadid, const std::wstring& password) = 0;
    // The own join of a room was refused with errcode: true when the window
    // told the user itself (a wrong room password), false for the notice of
    // the code.
    virtual bool OnJoinRefused(std::uint16_t errcode, std::uint32_t vodozadid) = 0;
    virtual void ExitVodozadRoom() = 0;
    virtual void RequestVodozadList(bool force) = 0;

    // Title panel.
    virtual void SetPairCounts(std::uint32_t nicely, std::uint32_t badly) = 0;
    virtual void SetWorkLogCount(int count) = 0;
    virtual void SetReminderCount(int count) = 0;
    virtual void SetSysMsgCount(int count) = 0;
    virtual void OnReminderButton() = 0;

    // Add-friend search wizard: false when it is not open.
    virtual bool AddSearchResult(tagUserInfo& info) = 0;
    // Appends to the default-group friend list (N).
    virtual void AddDefaultGroupFriend(const tagUSER_ITEM& item) = 0;
    // The hand-over user id of the command line, 0 when none.
    virtual std::uint32_t GetHandoverUserId() = 0;

    // Window state.
    virtual bool IsWide() = 0;
    virtual void ShowOrRestore() = 0;        // shown when hidden, restored when minimised
    virtual void HideWithoutActivation() = 0;
    virtual void SetTopMost(bool topmost) = 0;
    virtual void SetLoginWindowShown(bool shown) = 0;  // shown: shown or restored
    virtual void Quit() = 0;                 // ExitApplication
    virtual void PostCommand(int id) = 0;    // WM_COMMAND to itself
};

// The plug-in objects the main window holds; null when absent.
struct CPluginSet {
    IP2P* p2p = nullptr;
    ISipPhone* sipPhone = nullptr;
    IMc* mc = nullptr;
    ICast* cast = nullptr;
    IIESync* ieSync[3] = {nullptr, nullptr, nullptr};
    IWorkLog* workLog = nullptr;
    IReminder* reminder = nullptr;
    ISysMsg* sysMsg = nullptr;
    IWeather* weather = nullptr;
    IBandWidth* bandWidth = nullptr;
};
