/*
 * Runs one client session: a first connection to a node server that names the command server, then
 * the command connection that carries the frames. Frames come in on the network thread and are
 * handled there or queued for the loop of the thread that called Connect, depending on namespace
 * and command. Handlers set session flags, pass the packet to a command manager or notify the
 * host. A watchdog timer turns flags and connection failures into one disconnect report. The host
 * calls Connect, logs in once the command connection stands, and ends with Release, which deletes
 * the object.
 */
#include "KVMTC2SRouter.h"

#include <cctype>
#include <iostream>
#include <map>
#include <new>
#include <utility>

#include "base/Clock.h"
#include "base/DataBuffer.h"
#include "base/DataPacket.h"
#include "interfaces/UserInfo.h"
#include "snet/IOEventManager.h"
#include "snet/NetInterface.h"
#include "snet/Socket.h"
#include "ClientTCP.h"

namespace {

// The server client has no log window of its own; lines that say why a
// session could not start go to the standard error stream. Never with a
// password in them.
void LogLine(const std::string& line)
{
    std::cerr << "KVMTC2S: " << line << std::endl;
}

// Lets OnLocalUserInfo match the server's spelling of a user name with the one given at login:
// "Anna" equals "ANNA", while names of different length never match.
bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is defined only for EOF and the values of an unsigned char, and a plain
        // char above 0x7F may be negative, so the bytes are converted first.
        const unsigned char x = static_cast<unsigned char>(a[i]);
        const unsigned char y = static_cast<unsigned char>(b[i]);
        // Only ASCII letters fold: a byte of a double-byte character never
        // matches another one by case.
        if (x != y && (x >= 0x80 || y >= 0x80 || std::tolower(x) != std::tolower(y)))
            return false;
    }
    return true;
}

}  // namespace

// Puts the real network parts behind replaceable functions. Empty ones have a meaning: without
// startSelectLoop Connect fails, without createClient HandOver makes no connection, without
// createRelay there is no relay, and an empty stopSelectLoop is skipped.
CRouterEnv CRouterEnv::Default()
{
    CRouterEnv env;
    // With nothrow, lack of memory becomes a null pointer, which HandOver checks for, instead of
    // an exception on the loop.
    env.createClient = [](CClientTCPNotify& owner, std::uint32_t type) -> IClientTCP* {
        return new (std::nothrow) CClientTCP(owner, type);
    };
    env.createRelay = [](std::uint16_t port) { return CreateLocalMcuMgr(port); };
    env.startSelectLoop = [] { return CIOEventManager::CreateInstance(); };
    env.stopSelectLoop = [] { CIOEventManager::FreeInstance(); };
    return env;
}

// Starts nothing: connections, timer and loop token wait for Connect. The managers receive *this
// as their link before the router is complete, so their constructors may store the reference but
// not call through it.
KVMTC2SRouter::KVMTC2SRouter(IKVMTC2SNotify& notify, CRouterEnv env)
    : m_notify(notify),
      m_env(std::move(env)),
      m_im(*this, notify),
      m_vodozad(*this, notify)
{
}

// Teardown needs an order that plain member destruction would not give, so it is done in Release,
// which ends with deleting the object.
KVMTC2SRouter::~KVMTC2SRouter() = default;

// --- session -----------------------------------------------------------------

bool KVMTC2SRouter::Connect(const std::string& host, std::uint16_t port, int proxyType, const char* proxyHost,
                            std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword)
{
    // One session per router: the host creates a new router for the next one.
    if (m_started)
        return false;
    // What is posted or timed later runs on this thread's loop, so the host must call Connect on
    // the thread where it wants the queued notifications.
    IThreadLoop* loop = GetCurrentThreadLoop();
    if (!loop) {
        LogLine("Connect: the calling thread has no thread loop to deliver notifications on");
        return false;
    }
    // Token and select loop are made once and outlast a failed attempt. As m_started is set only
    // at the very end, Connect may be called again after it returned false.
    if (!m_guard)
        m_guard = std::make_unique<CLoopToken>(*loop);
    if (!m_selectLoopStarted) {
        if (!m_env.startSelectLoop || !m_env.startSelectLoop()) {
            LogLine("Connect: the select loop could not be started");
            return false;
        }
        m_selectLoopStarted = true;
    }
    if (host.empty() || port == 0)
        return false;
    if (proxyType < 0 || proxyType > 2) {
        // The settings also offer an HTTP tunnel; this client has no such
        // connector, and an attempt that never starts would wait unreported.
        LogLine("Connect: proxy type " + std::to_string(proxyType) +
                " is not supported (0 none, 1 HTTP CONNECT, 2 SOCKS5)");
        return false;
    }
    {
        // The address needs a lock because OnC2NAnswer replaces it from the node connection's
        // callback.
        std::lock_guard<std::mutex> lock(m_addrLock);
        m_serverHost = host;
        m_serverPort = port;
    }
    // Kept beyond this call, since HandOver uses the same proxy for the second connection. Null
    // pointers become empty strings, so the c_str() values passed on are never null.
    m_proxyType = proxyType;
    m_proxyHost = proxyHost ? proxyHost : "";
    m_proxyPort = proxyPort;
    m_proxyUser = proxyUser ? proxyUser : "";
    m_proxyPassword = proxyPassword ? proxyPassword : "";

    CC2NSession* node = new (std::nothrow) CC2NSession(*this, m_env.createClient);
    if (!node)
        return false;
    {
        CAutoLock lock(&m_nodeLock);
        m_node = node;
    }
    if (!node->Connect(host, port, proxyType, m_proxyHost.c_str(), proxyPort, m_proxyUser.c_str(),
                       m_proxyPassword.c_str())) {
        CAutoLock lock(&m_nodeLock);
        m_node = nullptr;
        node->Release();
        LogLine("Connect: no connector to the node server " + host + ":" + std::to_string(port));
        return false;
    }
    m_started = true;
    // The time limit of the node hop counts from here; ConnectionFailed compares it with
    // kNodeHopLimitMs.
    m_nodeStart = GetTimestamp();
    // Ticks until OnWatchdog has something to report or Release cancels the token.
    m_watchdog = m_guard->SetTimer(kWatchdogMs, [this] { OnWatchdog(); }, true);
    return true;
}

// Ends the session and frees the router, which must therefore have come from new. The order
// counts: first no posted call can arrive, then the connections stop calling in, then the select
// loop that served them stops, and then the managers go. The host's pointer is dead afterwards.
void KVMTC2SRouter::Release()
{
    // No call posted or timed before this reaches the router any more.
    if (m_guard)
        m_guard->Cancel();
    m_watchdog = 0;
    if (m_relay) {
        m_relay->ReleaseConnections();
        m_relay = nullptr;
    }
    CC2NSession* node;
    {
        CAutoLock lock(&m_nodeLock);
        node = m_node;
        m_node = nullptr;
    }
    if (node)
        node->Release();
    IClientTCP* cmd;
    {
        // Cleared under the lock, so SendCmdPacket finds no connection, but released outside it:
        // Release waits for a running callback, and a callback that wants to send would need this
        // same lock.
        std::lock_guard<std::mutex> lock(m_cmdLock);
        cmd = m_cmd;
        m_cmd = nullptr;
    }
    // Waits for a select-loop callback on the connection to finish, so no
    // network thread touches the router after this.
    if (cmd)
        cmd->Release();
    // Comes after both connections are released, because their callbacks run on this loop. The
    // flag pairs each stop with a start that succeeded.
    if (m_selectLoopStarted) {
        if (m_env.stopSelectLoop)
            m_env.stopSelectLoop();
        m_selectLoopStarted = false;
    }
    CMCUManager::Clear();
    {
        // Manager pointers that the host got from GetGroupMgr or GetDepartMgr must not be used
        // after this.
        std::lock_guard<std::mutex> lock(m_mgrLock);
        m_groupMgr.reset();
        m_departMgr.reset();
    }
    delete this;
}

// Takes the command server's address from the node session. It is stored before the message is
// posted, so HandOver finds it. The hand-over cannot run right here: it releases the node session,
// which waits for this very callback to return.
void KVMTC2SRouter::OnC2NAnswer(const std::string& ip, std::uint16_t port)
{
    // A node server that answers twice gets one hand-over.
    if (m_handedOver.exchange(true))
        return;
    {
        std::lock_guard<std::mutex> lock(m_addrLock);
        m_serverHost = ip;
        m_serverPort = port;
    }
    PostRouterMessage(MSG_HANDOVER);
}

// Brings an event from any thread to the loop. Before Connect there is no token and the message is
// dropped; once Release has cancelled the token no posted call runs, so the captured this is valid
// whenever the lambda is executed.
void KVMTC2SRouter::PostRouterMessage(Message msg, int param)
{
    if (m_guard)
        m_guard->Post([this, msg, param] { OnRouterMessage(msg, param); });
}

void KVMTC2SRouter::OnRouterMessage(Message msg, int param)
{
    switch (msg) {
    case MSG_CONNECTED:
        m_notify.OnConnected();
        break;
    case MSG_DISCONNECTED:
        // The host may release the router from inside: nothing of it is
        // touched after this call.
        m_notify.OnDisconnected(param);
        break;
    case MSG_DRAIN:
        // The result needs no look: if the host released the router during the drain, nothing of
        // it is touched afterwards.
        Drain();
        break;
    case MSG_HANDOVER:
        HandOver();
        break;
    }
}

// The second hop, on the loop: tells the host the server's address, drops the node session and
// opens the command connection. For a moment neither connection exists, but the watchdog runs on
// the same loop and so cannot mistake that moment for a loss.
void KVMTC2SRouter::HandOver()
{
    std::string host;
    std::uint16_t port;
    {
        // Copied out, so the lock is not held while the host is notified and the connection is
        // made.
        std::lock_guard<std::mutex> lock(m_addrLock);
        host = m_serverHost;
        port = m_serverPort;
    }
    // The host may release the router from inside the notification.
    const CLoopToken::CLife life = m_guard->Life();
    m_notify.OnC2SServer(host, port);
    if (!life.Alive())
        return;
    CC2NSession* node;
    {
        CAutoLock lock(&m_nodeLock);
        node = m_node;
        m_node = nullptr;
    }
    // Released on U: waits for the node connection's callback that posted
    // this hand-over to have returned.
    if (node)
        node->Release();
    IClientTCP* cmd = m_env.createClient ? m_env.createClient(*this, kCommandHandshakeType) : nullptr;
    if (!cmd) {
        // Without node session and command connection the watchdog reports
        // reason 0 at its next tick.
        LogLine("hand-over: no connection to the command server could be made");
        return;
    }
    {
        // Set before connecting, so SendCmdPacket and ConnectionFailed know the connection from
        // its first moment.
        std::lock_guard<std::mutex> lock(m_cmdLock);
        m_cmd = cmd;
    }
    if (!cmd->Connect(host, port, m_proxyType, m_proxyHost.c_str(), m_proxyPort, m_proxyUser.c_str(),
                      m_proxyPassword.c_str())) {
        {
            // Cleared before the release, so no other thread can send on a connection that is
            // being freed. The watchdog then finds neither node session nor command connection and
            // reports the loss.
            std::lock_guard<std::mutex> lock(m_cmdLock);
            m_cmd = nullptr;
        }
        cmd->Release();
        LogLine("hand-over: no connector to the command server " + host + ":" + std::to_string(port));
    }
}

// Judges by the stage of the session: while the node session exists it must answer within
// kNodeHopLimitMs, later the command connection tells its own state, and with neither left the
// session has failed. The two locks are taken one after the other, not nested, so no lock order
// has to be kept.
bool KVMTC2SRouter::ConnectionFailed()
{
    {
        CAutoLock lock(&m_nodeLock);
        if (m_node) {
            // The node server may close as soon as it has answered: once the
            // hand-over is on its way, the node connection's end is no
            // failure, and the command hop's own limits apply.
            if (m_handedOver)
                return false;
            return m_node->IsFailed() || GetTimestamp() - m_nodeStart > kNodeHopLimitMs;
        }
    }
    std::lock_guard<std::mutex> lock(m_cmdLock);
    if (m_cmd)
        return m_cmd->IsFailed();
    // The node hop is over and no command connection could be made.
    return true;
}

// Reports the end of the session once: with a cause found, it stops its own timer and posts the
// reason, so the host is called from a message of its own and not from inside the timer.
void KVMTC2SRouter::OnWatchdog()
{
    if (!m_watchdog)
        return;
    bool failed = ConnectionFailed();
    // If the connection is gone while a "LOGIN" answer with ret 5 is still queued, draining sets
    // m_loginRefused and the report becomes REASON_REFUSED instead of REASON_CONNECTION. A false
    // result means the router no longer exists, hence the immediate return.
    if (failed && m_queue.GetCount() > 0) {
        // What arrived before the loss comes first: a refusal that the server
        // sent just before closing still counts as a refusal.
        if (!Drain())
            return;
    }
    // A flag alone is enough: a refused or kicked-out session ends even while the connection still
    // stands.
    if (!failed && !m_loginRefused && !m_kickedOut && !m_versionRefused)
        return;
    m_guard->KillTimer(m_watchdog);
    m_watchdog = 0;
    // The most specific cause wins: refused version, then refused login, then kick-out. A plain
    // loss remains only when no flag is set.
    int reason = REASON_CONNECTION;
    if (m_versionRefused)
        reason = REASON_VERSION;
    else if (m_loginRefused)
        reason = REASON_REFUSED;
    else if (m_kickedOut)
        reason = REASON_KICKED_OUT;
    PostRouterMessage(MSG_DISCONNECTED, reason);
}

// --- command connection (N) --------------------------------------------------

bool KVMTC2SRouter::OnHandshakeData(const char* data, int len)
{
    // Runs on the network thread, so the host's OnCheckVersion is called there as well. The
    // handshake data begins with the version text, and the host's verdict goes back to the
    // connection.
    CDataInPacket in(data, len);
    std::string version;
    in >> version;
    if (m_notify.OnCheckVersion(version))
        return true;
    // Set before the connection learns of the refusal, so a watchdog tick that finds the
    // connection failed already has the right reason.
    m_versionRefused = true;
    return false;
}

void KVMTC2SRouter::OnConnected()
{
    PostRouterMessage(MSG_CONNECTED);
}

// Entry of each frame from the command connection, on the network thread. The packet parsed here
// is enough to choose the route; a frame meant for the loop is stored as raw bytes and parsed
// again in Drain.
void KVMTC2SRouter::OnReceived(const char* data, int len)
{
    if (!data || len < 2)
        return;
    CCmdPacket packet(data, static_cast<std::uint32_t>(len));
    const CNamespaceRoute* route = FindNamespace(packet.GetVud());
    if (!route)
        return;
    // A command handled here does not wait for frames already queued, so only commands that may
    // overtake others should be routed to the network thread.
    if (route->runsOn(packet.GetCmd()) == ERunsOn::Network) {
        (this->*route->handler)(packet);
        return;
    }
    // The buffer belongs to this method until SetDataBuffer; from then on Drain deletes it. If
    // memory is short, this one frame is lost and the session goes on.
    CDataBuffer* buffer = new (std::nothrow) CDataBuffer;
    if (!buffer)
        return;
    if (!buffer->StoreData(data, len)) {
        delete buffer;
        return;
    }
    m_queue.SetDataBuffer(buffer);
    // exchange returns the old value, so the first frame of a burst posts the message and the rest
    // find true: 100 frames arriving before the loop wakes cost one MSG_DRAIN. The frame must be
    // in the queue before the flag is tested, or a drain that is just ending could miss it.
    if (!m_drainScheduled.exchange(true))
        PostRouterMessage(MSG_DRAIN);
}

// Handles the queued frames on the loop, called for MSG_DRAIN and by the watchdog. A handler may
// lead the host to release the router, so life is checked after each frame, before m_queue is
// touched again. After a false result the caller must use no member.
bool KVMTC2SRouter::Drain()
{
    const CLoopToken::CLife life = m_guard->Life();
    for (;;) {
        while (CDataBuffer* buffer = m_queue.GetDataBuffer()) {
            // The buffer is freed before the handler runs, so nothing is left to free if the
            // handler ends the router. This relies on the packet keeping no pointer into the
            // buffer.
            CCmdPacket packet(buffer->GetData(), static_cast<std::uint32_t>(buffer->GetLen()));
            delete buffer;
            Dispatch(packet);
            if (!life.Alive())
                return false;
        }
        // Cleared once the queue looked empty. If a frame slipped in, the exchange below decides
        // who takes it: an old value of false keeps this loop going, true means OnReceived has
        // already posted a new message.
        m_drainScheduled = false;
        // A frame queued after the last look and before the flag was cleared
        // posted nothing: take it now unless a new drain has been posted.
        if (m_queue.GetCount() == 0 || m_drainScheduled.exchange(true))
            break;
    }
    return true;
}

// --- dispatch ------------------------------------------------------------------

const KVMTC2SRouter::CNamespaceRoute* KVMTC2SRouter::FindNamespace(const std::string& vud)
{
    // Departments, the group file transfers and the file namespaces are
    // handled where their frames are read; the IM and group namespaces
    // choose per command; every other namespace waits for the loop. A
    // namespace not named here is dropped.
    static const std::map<std::string, CNamespaceRoute> namespaces = {
        {"VUD_IM", {&KVMTC2SRouter::OnIMPacket, &KVMTC2SRouter::IMRunsOn}},
        {"VUD_VODOZAD", {&KVMTC2SRouter::OnVodozadPacket, [](const std::string&) { return ERunsOn::Loop; }}},
        {"VUD_GROUP", {&KVMTC2SRouter::OnGroupPacket,
                       [](const std::string& cmd) { return CGroupMgrC::Routes().RunsOn(cmd); }}},
        {"VUD_DEPART", {&KVMTC2SRouter::OnDepartPacket,
                        [](const std::string& cmd) { return CDepartMgrC::Routes().RunsOn(cmd); }}},
        {"VUD_MC", {&KVMTC2SRouter::OnMCPacket, [](const std::string&) { return ERunsOn::Loop; }}},
        {"VUD_LIVE", {&KVMTC2SRouter::OnLivePacket, [](const std::string&) { return ERunsOn::Loop; }}},
        {"VUD_VOD", {&KVMTC2SRouter::OnLivePacket, [](const std::string&) { return ERunsOn::Loop; }}},
        {"VUD_FS", {&KVMTC2SRouter::OnGroupFilePacket, [](const std::string&) { return ERunsOn::Network; }}},
        {"VUD_FS_IM", {&KVMTC2SRouter::OnFileShareIMPacket, [](const std::string&) { return ERunsOn::Network; }}},
        {"VUD_FS_UF", {&KVMTC2SRouter::OnUserFilePacket, [](const std::string&) { return ERunsOn::Network; }}},
        {"VUD_IM_UF", {&KVMTC2SRouter::OnUserFilePacket, [](const std::string&) { return ERunsOn::Network; }}},
    };
    // The map is constant once built, so the network thread and the loop may both search it, and
    // the returned pointer stays valid while the program runs.
    auto it = namespaces.find(vud);
    return it == namespaces.end() ? nullptr : &it->second;
}

// None of the commands named here asks for the network thread, so the login and kick-out flags
// change on the loop, where the watchdog reads them. A command missing from the table goes on to
// m_im through the fallback.
const CCommandRoutes<KVMTC2SRouter>& KVMTC2SRouter::OwnIMRoutes()
{
    // The IM commands the router answers itself; the rest are the IM
    // command manager's.
    static const CCommandRoutes<KVMTC2SRouter> routes(
        {
            {"LOGIN", {&KVMTC2SRouter::OnLoginAnswer}},
            {"REG", {&KVMTC2SRouter::OnRegisterAnswer}},
            {"LOCAL_USER_INFO", {&KVMTC2SRouter::OnLocalUserInfo}},
            {"KICK_OUT", {&KVMTC2SRouter::OnKickOut}},
            {"LOCAL_NAT_ADDR", {&KVMTC2SRouter::OnLocalNATAddr}},
            {"MCU_ITEM", {&KVMTC2SRouter::OnMCUItem}},
            {"SEARCH_FRIEND", {&KVMTC2SRouter::OnSearchFriend}},
            {"GET_PICTURE", {&KVMTC2SRouter::OnPicture}},
        },
        {&KVMTC2SRouter::OnIMManagerPacket});
    return routes;
}

// Asks the table that will really handle the command. Without the Names test the router's own
// table would answer for its fallback: "USER_ITEM" would then wait for the loop, although CIMCMgr
// wants it on the network thread.
ERunsOn KVMTC2SRouter::IMRunsOn(const std::string& cmd)
{
    const CCommandRoutes<KVMTC2SRouter>& own = OwnIMRoutes();
    return own.Names(cmd) ? own.RunsOn(cmd) : CIMCMgr::Routes().RunsOn(cmd);
}

// Looks the namespace up again, now just for the handler; the choice of thread was settled in
// OnReceived.
void KVMTC2SRouter::Dispatch(CCmdPacket& packet)
{
    if (const CNamespaceRoute* route = FindNamespace(packet.GetVud()))
        (this->*route->handler)(packet);
}

void KVMTC2SRouter::OnIMPacket(CCmdPacket& packet)
{
    OwnIMRoutes().Dispatch(*this, packet);
}

void KVMTC2SRouter::OnIMManagerPacket(CCmdPacket& packet)
{
    m_im.OnCommand(packet);
}

void KVMTC2SRouter::OnVodozadPacket(CCmdPacket& packet)
{
    m_vodozad.OnCommand(packet);
}

// May run on either thread, hence the locked copy instead of m_groupMgr itself. Until the host has
// asked for a manager, packets of this namespace are dropped. OnDepartPacket follows the same
// pattern.
void KVMTC2SRouter::OnGroupPacket(CCmdPacket& packet)
{
    if (std::shared_ptr<CGroupMgrC> mgr = CurrentGroupMgr())
        mgr->OnCommand(packet);
}

void KVMTC2SRouter::OnDepartPacket(CCmdPacket& packet)
{
    if (std::shared_ptr<CDepartMgrC> mgr = CurrentDepartMgr())
        mgr->OnCommand(packet);
}

void KVMTC2SRouter::OnMCPacket(CCmdPacket& packet)
{
    m_notify.OnMCCommand(packet);
}

void KVMTC2SRouter::OnLivePacket(CCmdPacket& packet)
{
    m_notify.OnLiveCommand(packet);
}

// Goes past the manager's OnCommand straight to its notify object, on the network thread. Without
// a group manager there is nobody to tell, and the packet is dropped.
void KVMTC2SRouter::OnGroupFilePacket(CCmdPacket& packet)
{
    if (std::shared_ptr<CGroupMgrC> mgr = CurrentGroupMgr())
        mgr->GetNotify().OnGroupFileShareCommand(packet.GetAttribUL("groupid"), packet);
}

void KVMTC2SRouter::OnFileShareIMPacket(CCmdPacket& packet)
{
    m_notify.OnFileShareIMCommand(packet);
}

void KVMTC2SRouter::OnUserFilePacket(CCmdPacket& packet)
{
    m_notify.OnUserFileCommand(packet);
}

// Only sets the flag, so a successful login answer for the own id that is handled before the next
// tick takes the kick-out back.
void KVMTC2SRouter::OnKickOut(CCmdPacket&)
{
    // Reported by the watchdog within a second.
    m_kickedOut = true;
}

void KVMTC2SRouter::OnSearchFriend(CCmdPacket& packet)
{
    tagUserInfo info;
    ReadUserInfo(packet, info);
    m_notify.OnSearchFriend(info);
}

void KVMTC2SRouter::OnPicture(CCmdPacket& packet)
{
    m_notify.OnPicture(packet.GetAttribUL("userid"), packet);
}

// Any ret other than 0 is a refusal: ret 3 clears the own id and lets the watchdog end the
// session. On success, the flags of an earlier attempt are cleared only if the answer names the
// own id, which OnLocalUserInfo must have set before. The host is told in either case.
void KVMTC2SRouter::OnLoginAnswer(CCmdPacket& packet)
{
    const std::uint16_t ret = packet.GetAttribUS("ret");
    const std::uint32_t fromuid = packet.GetFromUID();
    if (ret != 0) {
        m_ownUserId = 0;
        m_loginRefused = true;
    } else if (fromuid == m_ownUserId) {
        m_loginRefused = false;
        m_kickedOut = false;
    }
    m_notify.OnLogin(ret, fromuid);
}

// Any text but exactly "ok" counts as refused, an empty one too, and ends the session through the
// watchdog as a refused login does.
void KVMTC2SRouter::OnRegisterAnswer(CCmdPacket& packet)
{
    const std::string ret = packet.GetAttrib("ret");
    if (ret != "ok")
        m_loginRefused = true;
    m_notify.OnRegister(ret);
}

// The own id is learned here, by comparing the record's name with the one that Login stored. A
// record with another name still reaches the host but leaves the id as it is.
void KVMTC2SRouter::OnLocalUserInfo(CCmdPacket& packet)
{
    tagUserInfo info;
    ReadUserInfo(packet, info);
    if (EqualNoCase(info.username, m_loginName))
        m_ownUserId = info.userid;
    m_notify.OnLocalUserInfo(info);
}

std::string KVMTC2SRouter::LocalAddressText()
{
    std::uint32_t local = 0;
    {
        // The lock covers just the read from the connection, so senders are not held up while the
        // interfaces are listed.
        std::lock_guard<std::mutex> lock(m_cmdLock);
        if (m_cmd)
            local = m_cmd->GetLocalAddress();
    }
    // No address, or a loopback one, says nothing to a peer: take the first
    // real interface instead.
    std::string text = local ? CSocket::GetDottedDecimal(local) : std::string();
    if (!text.empty() && text != "127.0.0.1")
        return text;
    std::list<CNetInterface*> interfaces;
    CNetInterface::Interfaces(interfaces);
    std::string found;
    // Goes on after a hit, because each object in the list belongs to this method and has to be
    // deleted.
    for (CNetInterface* itf : interfaces) {
        const std::string dotted = itf->GetDottedDecimal();
        if (found.empty() && !dotted.empty() && dotted != "0.0.0.0" && dotted != "127.0.0.1")
            found = dotted;
        delete itf;
    }
    if (!found.empty())
        text = found;
    return text;
}

// Stores the address the server reports next to the local one. The relay is made at the first such
// packet and kept for later ones; if making it failed, the next packet tries again.
void KVMTC2SRouter::OnLocalNATAddr(CCmdPacket& packet)
{
    const std::uint32_t natip = packet.GetAttribUL("natip");
    const std::uint16_t natport = packet.GetAttribUS("natport");
    const std::string local = LocalAddressText();
    SetNATIP(natip);
    SetNATPort(natport);
    m_natIPText = CSocket::GetDottedDecimal(natip);
    m_localIPText = local;
    if (!m_relay && m_env.createRelay)
        m_relay = m_env.createRelay(0);
}

// Each item goes into both MCU lists and is announced at once, so the host gets one OnMCUList per
// item and not a single call at the end.
void KVMTC2SRouter::OnMCUItem(CCmdPacket& packet)
{
    const std::uint32_t ip0 = CSocket::GetIPAddress(packet.GetAttrib("ip0").c_str());
    const std::uint32_t ip1 = CSocket::GetIPAddress(packet.GetAttrib("ip1").c_str());
    const std::uint32_t ip2 = CSocket::GetIPAddress(packet.GetAttrib("ip2").c_str());
    const std::uint16_t port = packet.GetAttribUS("port");
    AddMCU(ip0, ip1, ip2, port);
    AddMCU2(ip0, ip1, ip2, port);
    m_notify.OnMCUList();
}

// --- managers ------------------------------------------------------------------

std::shared_ptr<CGroupMgrC> KVMTC2SRouter::CurrentGroupMgr()
{
    // Returns a counted reference, so the lock is not held while the manager works. That matters
    // because a notification may call ReleaseGroupMgr, which takes the same mutex, and a
    // std::mutex must not be locked twice by one thread.
    std::lock_guard<std::mutex> lock(m_mgrLock);
    return m_groupMgr;
}

std::shared_ptr<CDepartMgrC> KVMTC2SRouter::CurrentDepartMgr()
{
    std::lock_guard<std::mutex> lock(m_mgrLock);
    return m_departMgr;
}

// Creates the manager on the first call. Later calls return the same one and ignore the notify
// passed to them until ReleaseGroupMgr has been called. The host gets a plain pointer that it does
// not own. GetDepartMgr keeps the same rules.
IGroupMgrC* KVMTC2SRouter::GetGroupMgr(IGroupMgrCNotify& notify)
{
    std::lock_guard<std::mutex> lock(m_mgrLock);
    if (!m_groupMgr)
        m_groupMgr = std::make_shared<CGroupMgrC>(static_cast<CServerLink&>(*this), notify);
    return m_groupMgr.get();
}

IDepartMgrC* KVMTC2SRouter::GetDepartMgr(IDepartMgrCNotify& notify)
{
    std::lock_guard<std::mutex> lock(m_mgrLock);
    if (!m_departMgr)
        m_departMgr = std::make_shared<CDepartMgrC>(static_cast<CServerLink&>(*this), notify);
    return m_departMgr.get();
}

// A manager released from inside one of its own notifications lives until
// that dispatch returns: the dispatcher holds its own reference.
void KVMTC2SRouter::ReleaseGroupMgr()
{
    // Declared before the lock, so it is destroyed after the lock is given up: if this was the
    // last reference, the manager's destructor does not run under m_mgrLock.
    std::shared_ptr<CGroupMgrC> old;
    std::lock_guard<std::mutex> lock(m_mgrLock);
    old.swap(m_groupMgr);
}

void KVMTC2SRouter::ReleaseDepartMgr()
{
    std::shared_ptr<CDepartMgrC> old;
    std::lock_guard<std::mutex> lock(m_mgrLock);
    old.swap(m_departMgr);
}

// --- sending -------------------------------------------------------------------

void KVMTC2SRouter::SendCmdPacket(CCmdPacket& packet)
{
    // The router's own requests and those of the managers meet here, from any thread. The packet
    // is turned into bytes before the lock is taken, so the lock is held for the send alone.
    char* data = nullptr;
    const std::uint32_t len = packet.GetData(&data);
    // The array from GetData has to be freed here; the unique_ptr does so with delete[] on each
    // way out.
    std::unique_ptr<char[]> owned(data);
    if (!data || len == 0)
        return;
    // Holding the lock during Send keeps the connection alive, since Release and HandOver clear
    // m_cmd under it before they free the connection. Without a command connection the packet is
    // dropped silently, so a request made before the hand-over goes nowhere.
    std::lock_guard<std::mutex> lock(m_cmdLock);
    if (m_cmd)
        m_cmd->Send(data, static_cast<int>(len));
}

void KVMTC2SRouter::SendPacket(CCmdPacket& packet)
{
    SendCmdPacket(packet);
}

void KVMTC2SRouter::Login(const std::string& username, const std::string& password, const std::string& domain,
                          const std::string& version, const std::string& random)
{
    // Stored before sending, because OnLocalUserInfo needs the name to recognise the own record.
    // Both ids in the packet are 0, as the own id is not known until the server has answered.
    m_loginName = username;
    CCmdPacket packet("VUD_IM", "LOGIN", 0, 0);
    packet.PutAttrib("username", username);
    packet.PutAttrib("userpass", password);
    packet.PutAttrib("domain", domain);
    packet.PutAttrib("version", version);
    packet.PutAttrib("random", random);
    SendCmdPacket(packet);
}

// The ids are 0 as in Login. The server's verdict arrives in OnRegisterAnswer.
void KVMTC2SRouter::Register(const tagUserInfo& info)
{
    CCmdPacket packet("VUD_IM", "REG", 0, 0);
    WriteUserInfo(info, packet);
    SendCmdPacket(packet);
}

// The router's counterpart to CIMCMgr::SendOwn, used for the picture and search commands. It
// writes the header over the caller's packet and puts the own id at both ends.
void KVMTC2SRouter::SendOwnIM(CCmdPacket& packet, const char* cmd)
{
    const std::uint32_t own = GetUserID();
    packet.SetVud("VUD_IM");
    packet.SetCmd(cmd);
    packet.SetFromUID(own);
    packet.SetToUID(own);
    SendCmdPacket(packet);
}

void KVMTC2SRouter::UploadPicture(CCmdPacket& packet)
{
    SendOwnIM(packet, "UPLOAD_PICTURE");
}

void KVMTC2SRouter::DeletePicture()
{
    CCmdPacket packet;
    SendOwnIM(packet, "DELETE_PICTURE");
}

// The answer comes back under the same command name and reaches the host through OnPicture.
void KVMTC2SRouter::GetPicture(std::uint32_t userid, const std::string& imgmd5)
{
    CCmdPacket packet;
    packet.PutAttribUL("userid", userid);
    packet.PutAttrib("imgmd5", imgmd5);
    SendOwnIM(packet, "GET_PICTURE");
}

void KVMTC2SRouter::SearchFriend(CCmdPacket& packet)
{
    SendOwnIM(packet, "SEARCH_FRIEND");
}

// --- addresses -----------------------------------------------------------------

std::string KVMTC2SRouter::GetLocalIPText() { return m_localIPText; }
std::string KVMTC2SRouter::GetNATIPText() { return m_natIPText; }
// Asks the socket layer at each call and not LocalAddressText, so it may differ from what
// GetLocalIPText returns.
std::uint32_t KVMTC2SRouter::GetLocalIP() { return CSocket::GetLocalIP(); }
std::uint32_t KVMTC2SRouter::GetNATIP() { return m_natIP; }
// 0 means there is no relay, which is so at least until OnLocalNATAddr has run.
std::uint16_t KVMTC2SRouter::GetLocalUDPPort() { return m_relay ? m_relay->GetUDPPort() : 0; }
std::uint16_t KVMTC2SRouter::GetNATPort() { return m_natPort; }
std::uint16_t KVMTC2SRouter::GetNATExtra() { return m_natExtra; }
// OnLocalNATAddr uses these setters too, so a later packet from the server replaces a value set
// here.
void KVMTC2SRouter::SetNATIP(std::uint32_t ip) { m_natIP = ip; }
void KVMTC2SRouter::SetNATPort(std::uint16_t port) { m_natPort = port; }
bool KVMTC2SRouter::GetStateFlag() { return m_stateFlag; }

int KVMTC2SRouter::GetFirstMCU2(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
{
    // The class name is needed: without it the call would find this method again and recurse
    // without end. The same holds for the other MCU lookups below.
    return CMCUManager::GetFirstMCU2(ip0, ip1, ip2, port);
}

int KVMTC2SRouter::GetNextMCU2(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                               std::uint16_t& port)
{
    return CMCUManager::GetNextMCU2(index, ip0, ip1, ip2, port);
}

int KVMTC2SRouter::GetFirstMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
{
    return CMCUManager::GetFirstMCU(ip0, ip1, ip2, port);
}

int KVMTC2SRouter::GetNextMCU(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                              std::uint16_t& port)
{
    return CMCUManager::GetNextMCU(index, ip0, ip1, ip2, port);
}

// --- forwarded to the vodozad commands -----------------------------------------

void KVMTC2SRouter::AddVodozadMember(std::uint32_t vodozadid, std::uint32_t userid, std::uint8_t membertype)
{
    // The vodozad calls only pass through: m_vodozad builds the packets and sends them back
    // through SendCmdPacket, and answers come in by OnVodozadPacket.
    m_vodozad.AddVodozadMember(vodozadid, userid, membertype);
}
void KVMTC2SRouter::GetVodozadList() { m_vodozad.GetVodozadList(); }
void KVMTC2SRouter::AddVodozad(const tagVodozadBaseItem& item) { m_vodozad.AddVodozad(item); }
void KVMTC2SRouter::ModifyVodozad(const tagVodozadBaseItem& item) { m_vodozad.ModifyVodozad(item); }
void KVMTC2SRouter::JoinVodozad(std::uint32_t vodozadid, const std::string& pass)
{
    m_vodozad.JoinVodozad(vodozadid, pass);
}
void KVMTC2SRouter::AcceptInvitation(std::uint32_t vodozadid, std::uint32_t inviter)
{
    m_vodozad.AcceptInvitation(vodozadid, inviter);
}
void KVMTC2SRouter::RejectInvitation(std::uint32_t vodozadid, std::uint32_t inviter)
{
    m_vodozad.RejectInvitation(vodozadid, inviter);
}
void KVMTC2SRouter::DropVodozad(std::uint32_t vodozadid) { m_vodozad.DropVodozad(vodozadid); }
void KVMTC2SRouter::DropVodozadMember(std::uint32_t vodozadid, std::uint32_t userid)
{
    m_vodozad.DropVodozadMember(vodozadid, userid);
}
void KVMTC2SRouter::ApplyJoinVodozad(std::uint32_t vodozadid, const std::string& username)
{
    m_vodozad.ApplyJoinVodozad(vodozadid, username);
}
bool KVMTC2SRouter::CreateTempVodozad(const std::string& vodozadname, std::list<std::uint32_t>& members)
{
    // The one vodozad call here that reports a result, which is passed on unchanged.
    return m_vodozad.CreateTempVodozad(vodozadname, members);
}

// --- forwarded to the IM command manager ---------------------------------------

void KVMTC2SRouter::AddFriend(std::uint32_t touid, std::uint32_t groupid, const std::string& message)
{
    // The IM calls return as soon as the packet has been handed over; what the server answers
    // arrives later as notifications by way of OnIMPacket.
    m_im.AddFriend(touid, groupid, message);
}
void KVMTC2SRouter::AcceptFriend(std::uint32_t touid, const std::string& message, std::uint32_t groupid)
{
    m_im.AcceptFriend(touid, message, groupid);
}
void KVMTC2SRouter::RejectFriend(std::uint32_t touid, const std::string& message)
{
    m_im.RejectFriend(touid, message);
}
void KVMTC2SRouter::DeleteFriend(std::uint32_t touid) { m_im.DeleteFriend(touid); }
void KVMTC2SRouter::FetchFriendList() { m_im.FetchFriendList(); }
void KVMTC2SRouter::AddFriendGroup(const std::string& groupname) { m_im.AddFriendGroup(groupname); }
void KVMTC2SRouter::FetchFriendGroupList() { m_im.FetchFriendGroupList(); }
void KVMTC2SRouter::DeleteFriendGroup(std::uint32_t groupid) { m_im.DeleteFriendGroup(groupid); }
void KVMTC2SRouter::UpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid)
{
    m_im.UpdateFriendGroup(userid, groupid);
}
void KVMTC2SRouter::PutAVCall(std::uint32_t touid) { m_im.PutAVCall(touid); }
void KVMTC2SRouter::AcceptAVCall(std::uint32_t touid) { m_im.AcceptAVCall(touid); }
void KVMTC2SRouter::RejectAVCall(std::uint32_t touid) { m_im.RejectAVCall(touid); }
void KVMTC2SRouter::HangupAVCall(std::uint32_t touid) { m_im.HangupAVCall(touid); }
// m_im overwrites namespace, command and ids in the caller's packet. That also holds for
// SendMessage, SetMemo and the shared-file calls that take a packet.
void KVMTC2SRouter::SendUserData(std::uint32_t touid, CCmdPacket& packet) { m_im.SendUserData(touid, packet); }
void KVMTC2SRouter::SendMessage(std::uint32_t touid, CCmdPacket& packet) { m_im.SendMessage(touid, packet); }
void KVMTC2SRouter::SetTheme(const std::string& theme) { m_im.SetTheme(theme); }
void KVMTC2SRouter::UpdateUserStatus(std::uint8_t status) { m_im.UpdateUserStatus(status); }
void KVMTC2SRouter::FetchLeaveWord() { m_im.FetchLeaveWord(); }
void KVMTC2SRouter::UpdateFriendGroupName(std::uint32_t groupid, const std::string& groupname)
{
    m_im.UpdateFriendGroupName(groupid, groupname);
}
// One call can bring many notifications, as each bulletin that arrives makes m_im ask for the
// next.
void KVMTC2SRouter::FetchBulletin() { m_im.FetchBulletin(); }
void KVMTC2SRouter::StopUser(std::uint32_t userid, bool stopping) { m_im.StopUser(userid, stopping); }
void KVMTC2SRouter::StrangerUser(std::uint32_t userid, bool stranger) { m_im.StrangerUser(userid, stranger); }
void KVMTC2SRouter::FriendUser(std::uint32_t userid, bool isFriend) { m_im.FriendUser(userid, isFriend); }
void KVMTC2SRouter::UpdateNickName(std::uint32_t touid, const std::string& nickname)
{
    m_im.UpdateNickName(touid, nickname);
}
void KVMTC2SRouter::RequestAsk(std::uint32_t userid) { m_im.RequestAsk(userid); }
void KVMTC2SRouter::SetMemo(std::uint32_t touid, CCmdPacket& packet) { m_im.SetMemo(touid, packet); }
void KVMTC2SRouter::GetMemo(std::uint32_t touid) { m_im.GetMemo(touid); }
void KVMTC2SRouter::AddTempFriend(std::uint32_t friendid) { m_im.AddTempFriend(friendid); }
void KVMTC2SRouter::AddP2PFile(CCmdPacket& packet) { m_im.AddP2PFile(packet); }
void KVMTC2SRouter::GetP2PFile(std::uint32_t searchid, std::uint32_t startrow)
{
    // Further pages follow without another call while the host's OnP2PFileList returns true,
    // within the page limit of CIMCMgr.
    m_im.GetP2PFile(searchid, startrow);
}
void KVMTC2SRouter::GetP2PSource(const std::string& filehash) { m_im.GetP2PSource(filehash); }
void KVMTC2SRouter::DelP2PFile(CCmdPacket& packet) { m_im.DelP2PFile(packet); }
void KVMTC2SRouter::SearchP2PFile(CCmdPacket& packet) { m_im.SearchP2PFile(packet); }
void KVMTC2SRouter::AddP2PUser(CCmdPacket& packet) { m_im.AddP2PUser(packet); }
void KVMTC2SRouter::GetP2PDir(std::uint32_t searchid) { m_im.GetP2PDir(searchid); }
void KVMTC2SRouter::GetP2PUser(const std::string& filehash) { m_im.GetP2PUser(filehash); }

// --- export --------------------------------------------------------------------

KVMTC2S_API IKVMTC2S* CreateKVClient(IKVMTC2SNotify& notify)
{
    // Null when memory is short. The caller ends the router with Release, not delete, even if
    // Connect was never called or failed.
    return new (std::nothrow) KVMTC2SRouter(notify, CRouterEnv::Default());
}
