#pragma once
// The server client: one object per server session. It finds the command
// server through the node server, connects there (directly or through an
// HTTP or SOCKS5 proxy), sends every command of the server vocabulary and
// routes every received command by namespace, either at once on the
// select-loop thread or through a queue drained on the thread that called
// Connect.
//
// Threads.
// - U, the thread that called Connect: every IKVMTC2S call of the host, the
//   router's messages (posted to U's current thread loop), the once-a-second
//   watchdog (a timer of that loop), the drain of the receive queue and every
//   notification made from it.
// - N, the socket library's select-loop thread: the handshake answer
//   (OnCheckVersion), frame reception, the network-thread dispatcher and
//   through it the department manager, the IM user and friend-group items,
//   the group and group-member items and the file-transfer namespaces.
// - Connector threads: the connected and failed events of a connection.
// Sending is allowed from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/BufferPool.h"
#include "base/CmdPacket.h"
#include "base/CritSec.h"
#include "base/ThreadLoop.h"
#include "interfaces/IKVMTC2S.h"
#include "interfaces/ILocalMcuMgr.h"
#include "interfaces/MCUManager.h"
#include "C2NSession.h"
#include "ClientTCPNotify.h"
#include "CommandRoutes.h"
#include "DepartMgrC.h"
#include "GroupMgrC.h"
#include "IMCMgr.h"
#include "ServerLink.h"
#include "VodozadCmdC.h"

// What the router makes for itself; tests pass their own connections and
// relay.
struct CRouterEnv {
    ClientTCPFactory createClient;
    std::function<ILocalMcuMgr*(std::uint16_t port)> createRelay;
    // The shared select loop of the socket library: counted, so that each
    // successful start is paired with one stop.
    std::function<bool()> startSelectLoop;
    std::function<void()> stopSelectLoop;

    static CRouterEnv Default();
};

class KVMTC2SRouter final : public IKVMTC2S,
                            public CMCUManager,
                            public CClientTCPNotify,
                            private CServerLink,
                            private CC2NSessionNotify {
public:
    // The router's private message, once a window message; now a call posted
    // to U's loop with these meanings.
    enum Message : int {
        MSG_CONNECTED = 0,
        MSG_DISCONNECTED = 1,
        MSG_DRAIN = 2,
        MSG_HANDOVER = 3,
    };
    enum DisconnectReason : int {
        REASON_CONNECTION = 0,
        REASON_REFUSED = 1,
        REASON_KICKED_OUT = 2,
        REASON_VERSION = 3,
    };
    static constexpr std::uint32_t kCommandHandshakeType = 0;
    static constexpr std::uint32_t kWatchdogMs = 1000;
    // A node server that accepts the query but never names a command server
    // would leave the session connecting for ever; after this long on the
    // node hop the session ends with reason 0, like an unanswered handshake.
    static constexpr std::uint32_t kNodeHopLimitMs = 60000;

    KVMTC2SRouter(IKVMTC2SNotify& notify, CRouterEnv env);
    KVMTC2SRouter(const KVMTC2SRouter&) = delete;
    KVMTC2SRouter& operator=(const KVMTC2SRouter&) = delete;

    // IKVMTC2S
    bool Connect(const std::string& host, std::uint16_t port, int proxyType, const char* proxyHost,
                 std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword) override;
    void Release() override;
    void Login(const std::string& username, const std::string& password, const std::string& domain,
               const std::string& version, const std::string& random) override;
    void Register(const tagUserInfo& info) override;
    std::string GetLocalIPText() override;
    std::string GetNATIPText() override;
    std::uint32_t GetLocalIP() override;
    std::uint32_t GetNATIP() override;
    std::uint16_t GetLocalUDPPort() override;
    std::uint16_t GetNATPort() override;
    std::uint16_t GetNATExtra() override;
    void SetNATIP(std::uint32_t ip) override;
    void SetNATPort(std::uint16_t port) override;
    void UploadPicture(CCmdPacket& packet) override;
    void DeletePicture() override;
    void GetPicture(std::uint32_t userid, const std::string& imgmd5) override;
    void AddVodozadMember(std::uint32_t vodozadid, std::uint32_t userid, std::uint8_t membertype) override;
    void GetVodozadList() override;
    void AddVodozad(const tagVodozadBaseItem& item) override;
    void ModifyVodozad(const tagVodozadBaseItem& item) override;
    void SendPacket(CCmdPacket& packet) override;
    int GetFirstMCU2(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) override;
    int GetNextMCU2(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                    std::uint16_t& port) override;
    int GetFirstMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) override;
    int GetNextMCU(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                   std::uint16_t& port) override;
    void SearchFriend(CCmdPacket& packet) override;
    void JoinVodozad(std::uint32_t vodozadid, const std::string& pass = "") override;
    void AcceptInvitation(std::uint32_t vodozadid, std::uint32_t inviter) override;
    void RejectInvitation(std::uint32_t vodozadid, std::uint32_t inviter) override;
    void DropVodozad(std::uint32_t vodozadid) override;
    void DropVodozadMember(std::uint32_t vodozadid, std::uint32_t userid) override;
    void ApplyJoinVodozad(std::uint32_t vodozadid, const std::string& username) override;
    void AddFriend(std::uint32_t touid, std::uint32_t groupid, const std::string& message) override;
    void AcceptFriend(std::uint32_t touid, const std::string& message, std::uint32_t groupid) override;
    void RejectFriend(std::uint32_t touid, const std::string& message) override;
    void DeleteFriend(std::uint32_t touid) override;
    void FetchFriendList() override;
    void AddFriendGroup(const std::string& groupname) override;
    void FetchFriendGroupList() override;
    void DeleteFriendGroup(std::uint32_t groupid) override;
    void UpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid) override;
    void PutAVCall(std::uint32_t touid) override;
    void AcceptAVCall(std::uint32_t touid) override;
    void RejectAVCall(std::uint32_t touid) override;
    void HangupAVCall(std::uint32_t touid) override;
    void SendUserData(std::uint32_t touid, CCmdPacket& packet) override;
    void SendMessage(std::uint32_t touid, CCmdPacket& packet) override;
    void SetTheme(const std::string& theme) override;
    void UpdateUserStatus(std::uint8_t status) override;
    void FetchLeaveWord() override;
    void UpdateFriendGroupName(std::uint32_t groupid, const std::string& groupname) override;
    void FetchBulletin() override;
    void StopUser(std::uint32_t userid, bool stopping) override;
    void StrangerUser(std::uint32_t userid, bool stranger) override;
    void FriendUser(std::uint32_t userid, bool isFriend) override;
    void UpdateNickName(std::uint32_t touid, const std::string& nickname) override;
    void RequestAsk(std::uint32_t userid) override;
    void SetMemo(std::uint32_t touid, CCmdPacket& packet) override;
    void GetMemo(std::uint32_t touid) override;
    void AddTempFriend(std::uint32_t friendid) override;
    IGroupMgrC* GetGroupMgr(IGroupMgrCNotify& notify) override;
    bool CreateTempVodozad(const std::string& vodozadname, std::list<std::uint32_t>& members) override;
    IDepartMgrC* GetDepartMgr(IDepartMgrCNotify& notify) override;
    void SendCmdPacket(CCmdPacket& packet) override;
    void AddP2PFile(CCmdPacket& packet) override;
    void GetP2PFile(std::uint32_t searchid, std::uint32_t startrow) override;
    void GetP2PSource(const std::string& filehash) override;
    void DelP2PFile(CCmdPacket& packet) override;
    void SearchP2PFile(CCmdPacket& packet) override;
    bool GetStateFlag() override;
    void AddP2PUser(CCmdPacket& packet) override;
    void GetP2PDir(std::uint32_t searchid) override;
    void GetP2PUser(const std::string& filehash) override;

    // CClientTCPNotify, for the command connection (N).
    bool OnHandshakeData(const char* data, int len) override;
    void OnConnected() override;
    void OnReceived(const char* data, int len) override;

    std::uint32_t GetUserID() const override { return m_ownUserId.load(std::memory_order_acquire); }

private:
    // A namespace's handler and the thread each of its commands runs on.
    struct CNamespaceRoute {
        void (KVMTC2SRouter::*handler)(CCmdPacket&);
        ERunsOn (*runsOn)(const std::string& cmd);
    };

    ~KVMTC2SRouter();

    // CServerLink
    void ReleaseGroupMgr() override;
    void ReleaseDepartMgr() override;
    // CC2NSessionNotify (N)
    void OnC2NAnswer(const std::string& ip, std::uint16_t port) override;

    // The packet as a VUD_IM request of the own user about itself.
    void SendOwnIM(CCmdPacket& packet, const char* cmd);
    void PostRouterMessage(Message msg, int param = 0);
    void OnRouterMessage(Message msg, int param);
    void HandOver();
    // Empties the receive queue; false when the host released the router
    // from inside one of the notifications (nothing of it is touched then).
    bool Drain();
    void OnWatchdog();
    bool ConnectionFailed();

    // The dispatcher of every received command: one route per namespace,
    // and in each namespace one per command (the managers' Routes()), each
    // naming the thread it runs on. OnReceived takes the commands that run
    // on N at once and queues the rest; Dispatch handles a packet on the
    // thread it is called on.
    static const CNamespaceRoute* FindNamespace(const std::string& vud);
    static const CCommandRoutes<KVMTC2SRouter>& OwnIMRoutes();
    static ERunsOn IMRunsOn(const std::string& cmd);
    void Dispatch(CCmdPacket& packet);
    void OnIMPacket(CCmdPacket& packet);
    void OnIMManagerPacket(CCmdPacket& packet);
    void OnVodozadPacket(CCmdPacket& packet);
    void OnGroupPacket(CCmdPacket& packet);
    void OnDepartPacket(CCmdPacket& packet);
    void OnMCPacket(CCmdPacket& packet);
    void OnLivePacket(CCmdPacket& packet);
    void OnGroupFilePacket(CCmdPacket& packet);
    void OnFileShareIMPacket(CCmdPacket& packet);
    void OnUserFilePacket(CCmdPacket& packet);
    void OnLoginAnswer(CCmdPacket& packet);
    void OnKickOut(CCmdPacket& packet);
    void OnSearchFriend(CCmdPacket& packet);
    void OnPicture(CCmdPacket& packet);
    void OnRegisterAnswer(CCmdPacket& packet);
    void OnLocalUserInfo(CCmdPacket& packet);
    void OnLocalNATAddr(CCmdPacket& packet);
    void OnMCUItem(CCmdPacket& packet);

    std::shared_ptr<CGroupMgrC> CurrentGroupMgr();
    std::shared_ptr<CDepartMgrC> CurrentDepartMgr();
    std::string LocalAddressText();

    IKVMTC2SNotify& m_notify;
    CRouterEnv m_env;
    // On U's loop, made at Connect: every call posted and the watchdog;
    // what is still queued when the router goes is dropped.
    std::unique_ptr<CLoopToken> m_guard;
    bool m_selectLoopStarted = false;
    bool m_started = false;

    CCritSec m_nodeLock;            // guards m_node
    CC2NSession* m_node = nullptr;
    std::uint32_t m_nodeStart = 0;  // clock reading at Connect
    std::atomic<bool> m_handedOver{false};
    std::mutex m_cmdLock;           // guards m_cmd
    IClientTCP* m_cmd = nullptr;
    CBufferPool m_queue;            // raw frames for U, in arrival order

    std::string m_localIPText;
    std::string m_natIPText;
    std::uint32_t m_natIP = 0;
    std::uint16_t m_natExtra = 0;
    std::uint16_t m_natPort = 0;
    bool m_stateFlag = false;
    std::atomic<bool> m_loginRefused{false};
    std::atomic<bool> m_kickedOut{false};
    std::atomic<bool> m_versionRefused{false};

    std::atomic<std::uint32_t> m_ownUserId{0};
    std::string m_loginName;        // U only
    CIMCMgr m_im;
    CVodozadCmdC m_vodozad;
    std::mutex m_mgrLock;           // guards both manager pointers
    std::shared_ptr<CGroupMgrC> m_groupMgr;
    std::shared_ptr<CDepartMgrC> m_departMgr;

    std::mutex m_addrLock;          // guards the server address, written by N in the node answer
    std::string m_serverHost;
    std::uint16_t m_serverPort = 0;
    int m_proxyType = 0;
    std::string m_proxyHost;
    std::uint16_t m_proxyPort = 0;
    std::string m_proxyUser;
    std::string m_proxyPassword;

    // A drain is posted or running; arrivals meanwhile post nothing.
    std::atomic<bool> m_drainScheduled{false};
    ILocalMcuMgr* m_relay = nullptr;
    IThreadLoop::TimerId m_watchdog = 0;
};
