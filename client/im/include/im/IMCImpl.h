#pragma once
// CIMCImpl: the IM session manager of the main program, the host of every
// one-to-one session window. It keeps one window per peer user id, routes
// the instant-messaging commands of the server client to them, sends what a
// window has to say through the server client, answers automatically while
// the user is away, plays the message sound, pulls the offline messages and
// file notices after login and keeps every chat line in the message store
// ("tqa.db" of the application folder). It feeds the friends tree (the
// program's one friend list, CFriendTree, shown by the friends panel) from
// the server's friend-list, presence, theme and location commands, offers
// one operation per contact request of the server, and keeps the contacts'
// pictures in "tqa_user_image" of the application folder.
//
// It reaches the main program only through its host (im/IMHost.h), the
// settings and the user-interface loop, all given at construction; session
// windows come from the factory given then.
//
// Threads. Everything runs on the user-interface thread, except the
// receivers marked N below, which the server client calls on its network
// thread: they hand a copy of what they got to the user-interface thread
// and touch nothing else. The list items wait, in the order they came, in a
// locked inbox, which every operation that reads the friends empties first:
// the server client hands its other notifications to the user-interface
// loop in batches, so a posted copy could come after the end of the list it
// belongs to. Windows are made, called and released on the user-interface
// thread only; the window map is read and changed under the session-window
// lock.
//
// Commands that come after Start and before the friend list is complete
// (OnFetchFriendEnd, at the latest kFriendListWaitMs after Start) are held
// in order and handled then: the sender may be a friend the list has not
// named yet, and the server deleted a stored message when it sent it.
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <variant>
#include <vector>

#include "base/CmdPacket.h"
#include "base/CritSec.h"
#include "base/ThreadLoop.h"
#include "im/FriendTree.h"
#include "im/IMHost.h"
#include "im/UserPictureCache.h"
#include "im/MsgDBManager.h"
#include "im/MsgHistory.h"
#include "im/NotifyRelayRings.h"
#include "im/UserChooser.h"
#include "im/CardView.h"
#include "im/UserInfoView.h"
#include "im/UserRemarkEditor.h"
#include "interfaces/GroupRecords.h"
#include "interfaces/IDlgMsg.h"
#include "interfaces/IFileShare.h"
#include "interfaces/IMRecords.h"
#include "interfaces/IUserFileMgr.h"

class CShellImageList;
class CShellSettings;
class IKVMTC2S;

// The relay getters of IDlgMsgNotify and IFileShareNotify are answered by
// their ring bases (im/NotifyRelayRings.h): call them through either
// interface.
class CIMCImpl : public CDlgMsgNotifyRings,
                 public CFileShareNotifyRings,
                 public IUserFileMgrNotify,
                 public IRemarkRequests,
                 private IContactTree,
                 private IFriendTreeObserver {
public:
    // Makes a session window with the peer (CreateDlgMsg of the session
    // library in the program); null when none can be made.
    using DlgMsgFactory = std::function<IDlgMsg*(IDlgMsgNotify& notify, const tagUserInfo& peer,
                                                 const tagUserInfo& self, bool minimised)>;

    static constexpr std::uint32_t kFriendListWaitMs = 10000;
    // Follow-up requests of each pull per login: a server that never stops
    // answering cannot keep the client asking.
    static constexpr std::uint32_t kPullLimit = 10000;
    // The picture cache folder under the application folder.
    static constexpr const wchar_t* kPictureFolder = L"tqa_user_image";

    CIMCImpl(IIMHost& host, CShellSettings& settings, IThreadLoop& uiLoop, DlgMsgFactory factory);
    // Releases no window: Stop does.
    virtual ~CIMCImpl();
    CIMCImpl(const CIMCImpl&) = delete;
    CIMCImpl& operator=(const CIMCImpl&) = delete;

    // --- life cycle (the main window) ---
    // At login: the file-type icons, the message store, the bulletin window,
    // then the friend groups and friends are asked for. False, with nothing
    // further done, when the store cannot be opened.
    bool Start();
    // At logout: closes the store, destroys the bulletin window, releases
    // every session window and forgets the friends and what was held.
    void Stop();
    bool IsStarted() const { return m_started; }

    // --- session windows ---
    IDlgMsg* FindSessionWindow(std::uint32_t userid);
    // True when the peer has a window afterwards. Only the own user and
    // friends get one: no window is made for an unknown user.
    bool OpenSessionWindow(std::uint32_t userid, bool minimised);
    // The same with the caller's record, for a user who is no contact.
    bool OpenSession(const tagUserInfo& peer, int minimised) override;
    std::size_t GetSessionWindowCount();

    // --- requests the main window makes after login ---
    void FetchLeaveWord();
    void FetchBulletin();
    void RequestOfflineFile();
    void ShowMainPanel();
    void UpdateUserStatus(int status);

    // --- contact requests: each goes to the server client, nothing without
    // one; texts are the ANSI code page on the wire ---
    void FetchFriendList();
    void FetchFriendGroupList();
    void AddFriend(std::uint32_t userid, std::uint32_t groupid, const std::wstring& message);
    void AcceptFriend(std::uint32_t userid, std::uint32_t groupid, const std::wstring& message);
    void RejectFriend(std::uint32_t userid, const std::wstring& message);
    void DeleteFriend(std::uint32_t userid);
    void AddFriendGroup(const std::wstring& name);
    void DeleteFriendGroup(std::uint32_t groupid);
    void UpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid);
    void UpdateFriendGroupName(std::uint32_t groupid, const std::wstring& name);
    // The name the own user gives that contact (empty: none).
    void UpdateNickName(std::uint32_t userid, const std::wstring& name) override;
    void SetTheme(const std::wstring& theme);
    void SetMemo(std::uint32_t userid, CCmdPacket& packet) override;
    void GetMemo(std::uint32_t userid) override;
    void SearchFriend(CCmdPacket& packet);
    void RequestTotalCount();

    // --- look-ups ---
    // The own record for the own id, else the friend's; null otherwise.
    const tagUserInfo* GetUserInfo(std::uint32_t userid);
    // IsContact and GetUserName (the account name; empty for a user who is
    // neither) are the file-sharing host's below.
    // The friends tree, the one friend list. The friends panel shows it and
    // names itself its view, told of every change (null: none).
    CFriendTree& GetFriendTree();
    void SetFriendTreeView(IFriendTreeObserver* view) { m_view = view; }
    // The main window at login, before Start: the built-in groups.
    void CreateDefaultGroups() { m_tree.CreateDefaultGroups(); }

    // --- pictures ---
    // The cached picture file of the user; empty when none.
    std::wstring FindUserPictureFile(std::uint32_t userid) const;
    // The own picture chosen on the picture page (empty: none): uploaded,
    // cached and shown. False when the upload is refused (see
    // UploadOwnPicture): nothing has changed and the caller tells the user.
    bool SetOwnPicture(const std::wstring& path);
    // Sends the picture block of the file (empty path: deletes the own
    // picture). False for another type than BMP, JPG/JPEG, GIF or ICO, an
    // unreadable or empty file, or one above the upload cap.
    bool UploadOwnPicture(const std::wstring& path);
    // Receivers show their default picture; the cached files go.
    void ClearUserPicture(std::uint32_t userid);

    // --- the server client's notifications, as the main window's host
    // logic hands them on ---
    // "GET_PICTURE": the block is checked, cached and the picture shown.
    void OnPicture(std::uint32_t userid, CCmdPacket& packet);
    void OnUserItem(tagUSER_ITEM& item);  // N
    void OnDeleteFriend(std::uint32_t userid);
    void OnFriendGroupItem(tagContactGroupItem& item);  // N
    void OnDeleteFriendGroup(std::uint32_t groupid);
    void OnUpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid);
    // A chat line of a peer: to the peer's window (made minimised when
    // needed), the message sound, then the automatic reply.
    void OnMessage(std::uint32_t fromuid, CCmdPacket& packet);
    void OnSetTheme(std::uint32_t userid, const std::string& theme);
    // The own status goes to the host; a friend's to the tree and the
    // friend's open window.
    void OnUserStatus(std::uint32_t userid, std::uint8_t status);
    // After a status 0: the friend's open window hears of it.
    void OnUserOffline(std::uint32_t userid);
    // One stored message of a peer: shown in the peer's window, then the
    // next one is asked for.
    void OnLeaveWord(std::uint32_t fromuid, std::uint32_t time, const std::string& msg);
    void OnBulletin(tagBULLETIN_ITEM& item);
    void OnTabItem(tagTAB_ITEM& item);
    void OnIPInfo(std::uint32_t userid, const std::string& text);
    // "GET_MEMO": to the remark page while the user-information dialog is
    // open.
    void OnMemo(std::uint32_t userid, CCmdPacket& packet);
    // "GET_OFFLINE_FILE": a notice with flag 0 goes to its sender's window;
    // either way the next one is asked for.
    void OnIMCommand(CCmdPacket& packet);
    // A file-server reply for the window of the peer its "dstid" names.
    void OnFileShareIMCommand(CCmdPacket& packet);  // N
    void OnFetchFriendEnd();

    // --- session sub-commands and calls ---
    // The peer's video-call commands: an invitation opens its window
    // normally; the answers and hang-ups reach an open window only.
    void OnPutAVCall(std::uint32_t fromuid);
    void OnAcceptAVCall(std::uint32_t fromuid);
    void OnRejectAVCall(std::uint32_t fromuid);
    void OnHangupAVCall(std::uint32_t fromuid);
    // "USER_DATA" routed by "subcmd" (13 stays with the main window).
    void OnUserData(std::uint32_t fromuid, CCmdPacket& packet);
    // The answer to a temporary friend asked for by OpenSessionById opens
    // the window; true when one exists afterwards.
    bool OnAddTempFriend(const std::string& ret, std::uint32_t friendid);
    void OnRequestAsk(std::uint16_t type, std::uint32_t userid);
    // Nothing for the own id; a contact's window opens, anybody else is
    // asked for as a temporary friend and the window opens on the answer.
    void OpenSessionById(std::uint32_t userid) override;
    // Open the peer's window (normally) and start something in it.
    void SendFile(std::uint32_t userid);
    bool StartVideoCall(std::uint32_t userid);
    bool StartAudioCall(std::uint32_t userid);
    void SendToUserWithReceivers(const tagUserInfo* user, std::list<tagUserInfo>& receivers);
    // Through the chooser, preset with the list; nothing while one is open.
    void SendMessageToSelectedUsers(std::list<tagUserInfo> preselected);
    void SendVoiceMailToSelectedUsers(std::list<tagUserInfo> preselected);
    void SendFileToUsers(std::list<tagUserInfo>& users, bool choose, const std::wstring& path) override;
    // The chooser preset with members; on submit the work group's new
    // member list, its creator first, goes to the work-group manager.
    void AddTempGroupMembers(const tagGROUP_ITEM& group, std::list<tagUserInfo> members);
    // The chooser for another caller (the work-log receivers): false when one
    // is open, none can be made, or nothing was chosen.
    bool SelectUsers(std::list<tagUserInfo>& users);
    bool IsChooserOpen() const { return m_chooser != nullptr; }
    // The server's department answers, for the open chooser's tree.
    void OnChooserDepartItem(const tagDEPART_ITEM& item);
    void OnChooserDepartMember(const tagDEPART_MEMBER_ITEM& item);
    void SetUserChooserFactory(UserChooserFactory factory) { m_chooserFactory = std::move(factory); }
    // The user-information dialog's maker (none: profiles show nothing).
    void SetUserInfoViewFactory(UserInfoViewFactory factory) { m_userInfoFactory = std::move(factory); }
    bool IsUserInfoOpen() const { return m_userInfo != nullptr; }
    // The contact card's maker (none: no card).
    void SetCardViewFactory(CardViewFactory factory) { m_cardFactory = std::move(factory); }
    // The card of the user beside the item at that screen position; nothing
    // when it already shows that user, another user's card goes first.
    void ShowUserCard(const tagUserInfo& user, int x, int y);
    bool IsCardOpen() const { return m_card != nullptr; }
    // "TOTAL_COUNT" answers go to the open search wizard's count line
    // (none: dropped).
    using TotalCountListener = std::function<void(std::uint32_t total, std::uint32_t online)>;
    void SetTotalCountListener(TotalCountListener listener) { m_totalCount = std::move(listener); }
    // Sends a work group's member list (IGroupMgrC::ModifyGroupMember);
    // false when no work-group manager exists.
    using GroupMemberSender = std::function<bool(std::uint32_t groupid, std::list<tagUserInfo>& members)>;
    void SetGroupMemberSender(GroupMemberSender sender) { m_groupMemberSender = std::move(sender); }

    // --- the file libraries, made at Start and released at Stop ---
    using FileShareFactory = std::function<IFileShare*(IFileShareNotify&)>;
    using UserFileMgrFactory =
        std::function<IUserFileMgr*(IUserFileMgrNotify&, const std::wstring& text, const tagUserInfo& self)>;
    // The libraries' own factories unless a test sets its own.
    void SetLibraryFactories(FileShareFactory fileShare, UserFileMgrFactory userFileMgr);
    // Null before Start, after Stop and when the library was not made.
    IFileShare* GetFileShare() { return m_fileShare; }
    IUserFileMgr* GetUserFileMgr() { return m_userFileMgr; }
    // "VUD_FS_UF" and "VUD_IM_UF": a copy to the user file manager on the
    // user-interface thread while it exists.
    void OnUserFileCommand(CCmdPacket& packet);  // N

    // --- message history ---
    // The history window; without one the user is told it is missing.
    void SetMsgHistoryFactory(MsgHistoryFactory factory) { m_historyFactory = std::move(factory); }
    // The history window on a work group's lines.
    void ShowGroupMessageHistory(const tagGROUP_ITEM& group);
    IMsgHistory* GetMsgHistory() { return m_history.get(); }
    // The store the history window reads and deletes from.
    CMsgDBManager& GetMessageStore() { return m_store; }

    // --- work groups ---
    // One line of a work-group chat (group mark 1).
    bool SaveGroupMessage(std::uint32_t fromid, std::uint32_t groupid, const std::string& time, const std::string& text,
                          const std::string& face, int size, int colour, int flags);

    bool IsFriendListComplete() const { return m_friendListComplete; }

    // --- IDlgMsgNotify: the calls and user-data sends. The user-data sends
    // may come from any thread (media threads announce their relays): they
    // take no window lock and reach the server client through the send
    // gate, which Stop closes before the client goes. ---
    bool PutVideoCall(std::uint32_t peerid) override;
    bool HangupVideoCall(std::uint32_t peerid) override;
    void AcceptVideoCall(std::uint32_t peerid) override;
    void RejectVideoCall(std::uint32_t peerid) override;
    void SendPeerPacket(std::uint32_t peerid, CCmdPacket& packet) override;
    bool SendFileOffer(std::uint32_t peerid, CCmdPacket& packet) override;
    bool SendFileAccept(std::uint32_t peerid, CCmdPacket& packet) override;
    bool SendFileReject(std::uint32_t peerid, CCmdPacket& packet) override;
    bool SendFileStop(std::uint32_t peerid, CCmdPacket& packet) override;
    bool SendDataOffer(std::uint32_t peerid, CCmdPacket& packet) override;
    bool SendDataStop(std::uint32_t peerid, CCmdPacket& packet) override;
    bool PutAudioCall(std::uint32_t peerid) override;
    bool HangupAudioCall(std::uint32_t peerid) override;
    void AcceptAudioCall(std::uint32_t peerid) override;
    void RejectAudioCall(std::uint32_t peerid) override;
    void ShowPeerShare(std::uint32_t userid) override;

    // --- IFileShareNotify (the relay getters, the proxy, the transport,
    // OpenSession, OpenSessionById, ShowUserInfo, ShowPeerShare and the cache
    // folder are shared with IDlgMsgNotify) ---
    std::wstring GetShareFileFolder() override;
    void GetP2PUser(const std::string& filehash) override;
    void SendUserData(std::uint32_t userid, CCmdPacket& packet) override;
    void AddP2PFile(CCmdPacket& packet) override;
    void ShowUserInfoById(std::uint32_t userid) override;
    void GetP2PSource(const std::string& filehash) override;
    std::wstring GetUserName(std::uint32_t userid) override;
    void GetP2PDir(std::uint32_t userid) override;
    void SearchP2PFile(CCmdPacket& packet) override;
    int GetP2PFile(std::uint32_t searchid, std::uint32_t startrow) override;
    void AddP2PUser(CCmdPacket& packet) override;
    bool IsContact(std::uint32_t userid) override;
    void DelP2PFile(CCmdPacket& packet) override;

    // --- IUserFileMgrNotify (SendServerCommand, the icon getters, the cache
    // folder, SendFileToUsers and GetSmallImageList are shared). Any thread. ---
    std::wstring GetFileCabinetFolder() override;

    // --- IDlgMsgNotify ---
    void CloseDlgMsg(std::uint32_t peerid) override;
    int GetProxyType() override;
    void GetProxyInfo(std::string& host, std::uint16_t& port, std::string& user, std::string& password) override;
    int GetAudioTransMode() override;
    int GetVideoTransMode() override;
    int GetDataTransMode() override;
    int FirstRelayOfRing(int ring, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                         std::uint16_t& port) override;
    int NextRelayOfRing(int ring, int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                        std::uint16_t& port) override;
    void SendChatMessage(std::uint32_t peerid, CCmdPacket& packet) override;
    std::wstring GetReceiveFileFolder() override;
    std::wstring GetUserImage(std::uint32_t userid) override { return FindUserPictureFile(userid); }
    // The cached file, and the server is asked for a newer picture.
    std::wstring RequestUserImage(std::uint32_t userid) override;
    bool SaveMessages(std::uint32_t fromid, std::list<std::uint32_t>& toids, const std::string& time,
                      const std::string& text, const std::string& face, int size, int colour, int flags) override;
    bool SaveMessage(std::uint32_t fromid, std::uint32_t toid, const std::string& time, const std::string& text,
                     const std::string& face, int size, int colour, int flags) override;
    void ShowMessageHistory(std::uint32_t userid) override;
    const IContactTree* GetContactTree() override;
    std::uint8_t GetUserStatus(std::uint32_t userid) override;
    // Makes the user-information dialog when none is open, then shows the
    // record there.
    void ShowUserInfo(tagUserInfo& user) override;
    bool LoadRecentMessages(std::uint32_t userid, std::list<tagMsgRecord>& messages, int count) override;
    void ShowSettings() override;
    void CreateTempVodozad(const std::string& name, std::list<tagUserInfo>& members) override;
    void SendServerCommand(CCmdPacket& packet) override;
    CImageList* GetLargeImageList() override;
    CImageList* GetSmallImageList() override;
    void ShowUserFileMgr() override;
    std::wstring GetFileCacheFolder() override;
    std::wstring GetRecordFolder() override;
    CImageList* GetFileIconList() override;
    CImageList* GetLargeFileIconList() override;
    int GetFileIconIndex(const std::wstring& fileName, bool small) override;
    void UpdateContactTime(std::uint32_t peerid) override;
    std::string GetNatIP() override;

private:
    // IContactTree: the friends as the panel shows them.
    std::list<tagContactTreeGroup> GetGroups() const override;
    // IFriendTreeObserver: the view follows; a move touching group 0
    // refetches the list.
    void OnFriendTreeChanged() override;
    void OnFriendListStale() override;
    std::wstring PictureFolder();
    std::wstring PictureBlockFile(std::uint32_t userid);
    // Shows the user's picture file (empty: the default) where it is shown.
    void ShowUserPicture(std::uint32_t userid, const std::wstring& path);

    // The handling of each held command, after the friend list.
    void HandleMessage(std::uint32_t fromuid, CCmdPacket& packet);
    void HandleLeaveWord(std::uint32_t fromuid, std::uint32_t time, const std::string& msg);
    void HandleOfflineFile(CCmdPacket& packet);
    // Runs now, or after the friend list while it is awaited.
    void RunOrHold(std::function<void()> fn);
    void ReleaseHeld();
    void SendAutoReply(std::uint32_t peerid, const CCmdPacket& packet);
    // The peer's window, made (minimised) when there is none; null when
    // none can be.
    IDlgMsg* SessionWindowFor(std::uint32_t userid);
    bool InsertSessionWindow(std::uint32_t userid, IDlgMsg* window);
    // Moves the list items the network thread handed over into the tree.
    void TakeInbox();
    // Bad input is logged the first time each kind is seen.
    void LogOnce(const std::string& kind, const std::wstring& line);

    // Sub-commands and calls.
    void HandleUserData(std::uint32_t fromuid, CCmdPacket& packet);
    // Sets the sub-command and sends through the gate; false when no
    // server client is there.
    bool SendSubcmd(std::uint32_t peerid, CCmdPacket& packet, std::uint16_t subcmd);
    // The peer's window, made normally when there is none.
    IDlgMsg* OpenedWindow(std::uint32_t userid);
    // The first user gets the window (a stranger is made a temporary friend
    // first), the rest become its extra receivers.
    IDlgMsg* OpenWithReceivers(std::list<tagUserInfo>& users);
    // The chooser's steps 1-2 and 4: true with a non-empty choice.
    bool RunChooser(std::list<tagUserInfo>& users);
    bool IsFriend(std::uint32_t userid);
    // The file libraries.
    void ReleaseLibraries();
    // The history object, made at its first use; null (the user told so)
    // without a factory.
    IMsgHistory* History();

    IIMHost& m_host;
    CShellSettings& m_settings;
    DlgMsgFactory m_factory;
    CMsgDBManager m_store;
    // The file-type icons, small and large.
    std::unique_ptr<CShellImageList> m_fileIcons;

    // The session windows by peer user id, owned: released when their
    // entry goes.
    CCritSec m_windowLock;
    std::map<std::uint32_t, IDlgMsg*> m_windows;

    // User-interface thread only.
    bool m_started = false;
    CFriendTree m_tree;
    IFriendTreeObserver* m_view = nullptr;
    bool m_friendListComplete = false;
    CUserPictureCache m_pictures;
    // Users whose refused picture block was logged.
    std::set<std::uint32_t> m_refusedPictures;
    bool m_holding = false;
    std::deque<std::function<void()>> m_held;
    IThreadLoop::TimerId m_friendListTimer = 0;
    std::uint32_t m_leaveWordPulls = 0;
    std::uint32_t m_offlineFilePulls = 0;
    std::set<std::string> m_loggedKinds;

    // List items from the network thread, oldest first.
    using ListItem = std::variant<tagUSER_ITEM, tagContactGroupItem>;
    std::mutex m_inboxLock;
    std::vector<ListItem> m_inbox;

    // The user-data send gate: the server client of the session between
    // Start and Stop, for senders on any thread.
    std::shared_mutex m_sendLock;
    IKVMTC2S* m_sendClient = nullptr;
    // User ids asked for as temporary friends by OpenSessionById.
    std::set<std::uint32_t> m_tempFriendAsks;
    UserChooserFactory m_chooserFactory;
    UserInfoViewFactory m_userInfoFactory;
    IUserInfoView* m_userInfo = nullptr;  // the open dialog; the window owns itself
    CardViewFactory m_cardFactory;
    ICardView* m_card = nullptr;  // the open card; the window owns itself
    TotalCountListener m_totalCount;
    IUserChooser* m_chooser = nullptr;  // the open chooser, while it runs
    std::uint32_t m_stops = 0;          // Stop calls, so a chooser flow sees one
    GroupMemberSender m_groupMemberSender;
    FileShareFactory m_fileShareFactory;
    UserFileMgrFactory m_userFileMgrFactory;
    IFileShare* m_fileShare = nullptr;
    IUserFileMgr* m_userFileMgr = nullptr;
    MsgHistoryFactory m_historyFactory;
    // Made at the first opening; goes before the store and the tree it
    // reads.
    std::unique_ptr<IMsgHistory> m_history;
    // The file-type icons are read by the user file manager's threads too.
    std::mutex m_iconLock;

    // One emptying of the inbox for a burst of items.
    CCoalescedPost m_inboxPost;
    // What the network thread hands over and the friend-list timer; dropped
    // with the manager.
    CLoopToken m_posts;
};
