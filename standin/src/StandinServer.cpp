/*
 * Runs a node server and a command server on two listening ports, with one I/O thread for both.
 * Accepted connections share one map and one id counter; node frames are answered directly by the
 * node handler, while command frames go to the command handler, which replies through the
 * ISessionSender methods here. Connections, handlers and script are not locked: while the server
 * runs they belong to the I/O thread, and most public calls reach them through Run, which posts a
 * function there and waits. Start builds the parts in order of dependence, and Stop ends the loop
 * before taking them down.
 */
#include "standin/StandinServer.h"

// Boost 1.74 Asio uses std::exchange without including <utility> under C++20.
#include <utility>

#include <boost/asio.hpp>
#include <future>
#include <map>
#include <thread>

#include "CommandHandler.h"
#include "ConnectionDeadlines.h"
#include "DemoSeed.h"
#include "FrameConnection.h"
#include "GuardedAcceptor.h"
#include "IntakeBudget.h"
#include "NodeHandler.h"
#include "SeedLoader.h"
#include "StandinStore.h"
#include "WorkerPool.h"
#include "base/Clock.h"
#include "base/DataPacket.h"

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// How often connections are checked against their deadlines.
constexpr int kSweepIntervalMs = 200;

constexpr std::uint32_t kNodeHandshakeType = 100;
constexpr std::uint32_t kCommandHandshakeType = 0;

}  // namespace

// Implements both directions of the traffic: connections report events to it as their owner, and
// the command handler sends and closes through it by session id. Session ids are connection ids,
// so a session whose connection has gone is simply not found.
class CStandinServer::CImpl : public IFrameConnectionOwner, public ISessionSender {
public:
    explicit CImpl(CStandinLog* log) : m_ownLog(log ? nullptr : new CStandinLog()), m_log(log ? *log : *m_ownLog) {}

    bool Start(const CStandinSettings& settings, std::string& error);
    void Stop();

    // IFrameConnectionOwner
    void OnHandshake(CFrameConnection& connection, std::uint32_t type, const std::string& data) override;
    void OnFrame(CFrameConnection& connection, const char* data, std::uint32_t len) override;
    void OnHeld(CFrameConnection& connection, std::size_t bytes) override;
    void OnClosed(CFrameConnection& connection, const std::string& reason) override;

    // ISessionSender
    void SendPacket(SessionId id, const CCmdPacket& packet) override;
    void CloseSession(SessionId id) override;
    void HoldSession(SessionId id) override;
    void ResumeSession(SessionId id) override;
    void SessionSignedIn(SessionId id) override;
    std::vector<CRelayItem> OpenRelayEndpoints(SessionId id, std::uint32_t uid, std::uint32_t client) override
    {
        return m_relays ? m_relays->OpenEndpoints(id, uid, client) : std::vector<CRelayItem>();
    }
    void CloseRelayEndpoints(SessionId id) override
    {
        if (m_relays)
            m_relays->CloseEndpoints(id);
    }

    void Run(const std::function<void()>& fn);
    CFrameConnection* UserConnection(std::uint32_t uid);
    CFrameConnection* Connection(std::uint64_t id);
    // An unknown id counts as not a node.
    bool IsNode(std::uint64_t id) const
    {
        auto it = m_connections.find(id);
        return it != m_connections.end() && it->second.node;
    }

    struct CEntry {
        // Shared, so that Stop, Sweep and OnClosed can keep a connection alive while it is being
        // closed and erased from the map.
        std::shared_ptr<CFrameConnection> connection;
        bool node = false;
        // Set for command connections at login; node connections keep false.
        bool signedIn = false;
    };

    // Declared before m_log, which may refer to it: members are initialised in the order of
    // declaration. Null when the caller supplied a log.
    std::unique_ptr<CStandinLog> m_ownLog;
    CStandinLog& m_log;
    CStandinSettings m_settings;
    CServerScript m_script;
    // Not owned. While it is null, a login gets an empty relay list and no "MCU_ITEM" packets.
    IRelayAssigner* m_relays = nullptr;
    CStandinStore m_store;
    std::unique_ptr<asio::io_context> m_io;
    // Keeps the loop running while nothing is pending (between closing the
    // last connection and Stop's own posts).
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> m_work;
    std::unique_ptr<CGuardedAcceptor> m_nodeAcceptor;
    std::unique_ptr<CGuardedAcceptor> m_commandAcceptor;
    std::unique_ptr<asio::steady_timer> m_sweep;
    std::thread m_thread;
    std::unique_ptr<CWorkerPool> m_hashes;
    std::unique_ptr<CCommandHandler> m_handler;
    std::unique_ptr<CNodeHandler> m_node;
    std::unique_ptr<CIntakeBudget> m_budget;
    CConnectionLimits m_limits;
    CConnectionDeadlines m_deadlines;
    // Connection id -> connection; ids of the command server are session
    // ids, and a newer connection has a larger id.
    std::map<std::uint64_t, CEntry> m_connections;
    // Starts at 1, which leaves 0 free to mean that a user has no session.
    std::uint64_t m_nextId = 1;
    std::uint16_t m_nodePort = 0;
    std::uint16_t m_commandPort = 0;
    // True from a successful Start to the end of Stop. While it is false, Run skips its function,
    // so the public queries return their defaults.
    bool m_running = false;

private:
    void OnAccepted(tcp::socket socket, bool node);
    void Sweep();
};

// Each failure before the loop exists closes what was opened, so that Start can be tried again.
// Nothing is accepted until the handlers are in place.
bool CStandinServer::CImpl::Start(const CStandinSettings& settings, std::string& error)
{
    if (!settings.Validate(error))
        return false;
    m_settings = settings;
    if (!m_store.Open(m_settings.databasePath, error))
        return false;
    // Only an empty store is seeded, so a database that already has content keeps it and the seed
    // path is ignored.
    if (m_store.IsEmpty()) {
        CSeedLoader seed(m_store, m_settings.hashIterations, m_settings.wireCharset);
        bool ok = m_settings.seedPath.empty() ? seed.LoadText(DemoSeedText(), error)
                                              : seed.LoadFile(m_settings.seedPath, error);
        if (!ok) {
            error = "the seed organisation cannot be loaded: " + error;
            m_store.Close();
            return false;
        }
        m_log.Info("created " + m_settings.databasePath + " with the " +
                   (m_settings.seedPath.empty() ? std::string("demo organisation") : m_settings.seedPath));
    }
    // The hint of 1 tells Asio that a single thread will run the loop.
    m_io = std::make_unique<asio::io_context>(1);
    try {
        // Throws for a malformed address just as the acceptors do for a port in use, so both end
        // in the same error message.
        auto address = asio::ip::make_address_v4(m_settings.listenAddress);
        m_nodeAcceptor =
            std::make_unique<CGuardedAcceptor>(*m_io, tcp::endpoint(address, m_settings.nodePort), "node", m_log,
                                               [this](tcp::socket socket) { OnAccepted(std::move(socket), true); });
        m_commandAcceptor =
            std::make_unique<CGuardedAcceptor>(*m_io, tcp::endpoint(address, m_settings.commandPort), "command", m_log,
                                               [this](tcp::socket socket) { OnAccepted(std::move(socket), false); });
    } catch (const boost::system::system_error& e) {
        error = "cannot listen on " + m_settings.listenAddress + ": " + e.what();
        // The acceptors go before the io_context, since Asio objects must not outlive the context
        // they were made on.
        m_nodeAcceptor.reset();
        m_commandAcceptor.reset();
        m_io.reset();
        m_store.Close();
        return false;
    }
    // Read back from the acceptors instead of the settings, because binding to port 0 lets the
    // system choose one.
    m_nodePort = m_nodeAcceptor->Port();
    m_commandPort = m_commandAcceptor->Port();
    // The cap for a connection that has not signed in. SessionSignedIn raises it for command
    // sessions; node connections stay under it.
    m_limits.frameCap = m_settings.preLoginFrameLength;
    m_limits.pauseBytes = m_settings.writeQueuePauseBytes;
    m_limits.closeBytes = m_settings.writeQueueCloseBytes;
    m_deadlines.handshakeMs = m_settings.handshakeTimeoutMs;
    m_deadlines.loginMs = m_settings.loginTimeoutMs;
    m_deadlines.idleMs = m_settings.idleTimeoutMs;
    m_deadlines.writeStallMs = m_settings.writeStallMs;
    m_budget = std::make_unique<CIntakeBudget>(m_settings.intakeBudgetBytes);
    // The pool posts finished work to this loop through a plain pointer. Stop therefore destroys
    // the pool before the io_context.
    asio::io_context* io = m_io.get();
    m_hashes = std::make_unique<CWorkerPool>(m_settings.hashWorkers,
                                             [io](std::function<void()> done) { asio::post(*io, std::move(done)); });
    m_handler = std::make_unique<CCommandHandler>(m_store, *this, m_log, m_settings, m_script, nullptr, m_hashes.get());
    // Needs the real command port, and so comes after the acceptors have been bound.
    m_node = std::make_unique<CNodeHandler>(m_settings.listenAddress, m_commandPort, m_log);
    // Accepting and the first sweep are queued before the thread starts, so this setup does not
    // run beside the loop.
    m_nodeAcceptor->Start();
    m_commandAcceptor->Start();
    m_sweep = std::make_unique<asio::steady_timer>(*m_io);
    Sweep();
    m_work = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(m_io->get_executor());
    m_running = true;
    m_thread = std::thread([this] { m_io->run(); });
    m_log.Info("node server on " + m_settings.listenAddress + ":" + std::to_string(m_nodePort) +
               ", command server on " + m_settings.listenAddress + ":" + std::to_string(m_commandPort));
    return true;
}

// Does nothing when not running, so the destructor can call it after an explicit Stop. It joins
// the I/O thread and must be called from another one.
void CStandinServer::CImpl::Stop()
{
    if (!m_running)
        return;
    Run([this] {
        m_nodeAcceptor->Close();
        m_commandAcceptor->Close();
        m_sweep->cancel();
        // A copy, since closing a connection can lead to OnClosed, which erases from m_connections
        // and would break a loop over the map itself.
        auto connections = m_connections;
        for (auto& [id, entry] : connections)
            entry.connection->CloseNow("the server stops");
    });
    // Let the close notifications run, then end the loop.
    Run([] {});
    // From here on nothing runs on the loop. The parts below can be destroyed without a lock, and
    // those built on the io_context go before it.
    m_work.reset();
    m_io->stop();
    m_thread.join();
    // Hashes still running post their results to the stopped loop, which
    // drops them with itself.
    m_hashes.reset();
    m_connections.clear();
    m_handler.reset();
    m_node.reset();
    m_budget.reset();
    m_sweep.reset();
    m_nodeAcceptor.reset();
    m_commandAcceptor.reset();
    m_io.reset();
    m_store.Close();
    m_running = false;
}

// The way onto the I/O thread for calls from outside. It returns after fn has run, which is why
// callers may capture their locals by reference.
void CStandinServer::CImpl::Run(const std::function<void()>& fn)
{
    if (!m_running)
        return;
    // Already on the I/O thread: posting and then waiting would block the only thread that could
    // run fn.
    if (m_thread.get_id() == std::this_thread::get_id()) {
        fn();
        return;
    }
    std::promise<void> done;
    asio::post(*m_io, [&] {
        fn();
        done.set_value();
    });
    done.get_future().wait();
}

// Ids come from one counter for both servers: a node connection may be 1 and the next command
// connection 2, which is then also its session id.
void CStandinServer::CImpl::OnAccepted(tcp::socket socket, bool node)
{
    std::uint64_t id = m_nextId++;
    auto connection = std::make_shared<CFrameConnection>(std::move(socket), *this, id, m_limits, m_script);
    // Entered before OnConnected and Start, because the callbacks find the connection and its kind
    // through this map.
    m_connections.emplace(id, CEntry{connection, node, false});
    if (!node)
        m_handler->OnConnected(id, connection->RemoteIp(), connection->RemotePort());
    connection->Start();
}

// Re-arms itself after each pass, so a passed deadline may be noticed up to about 200 ms late.
// Cancelling the timer delivers an error to the handler, which ends the chain.
void CStandinServer::CImpl::Sweep()
{
    m_sweep->expires_after(std::chrono::milliseconds(kSweepIntervalMs));
    m_sweep->async_wait([this](const boost::system::error_code& ec) {
        if (ec)
            return;
        // Measured on the base library's clock, so that tests drive it.
        std::uint32_t now = GetTimestamp();
        // Collected first and closed afterwards, because closing can erase entries from the map
        // being walked. The shared pointers keep the connections alive until then.
        std::vector<std::pair<std::shared_ptr<CFrameConnection>, const char*>> expired;
        for (auto& [id, entry] : m_connections)
            if (const char* why = m_deadlines.Expired(*entry.connection, entry.signedIn, now))
                expired.emplace_back(entry.connection, why);
        for (auto& [connection, why] : expired) {
            m_log.Once("deadline", why, std::string("a connection was closed: ") + why);
            connection->CloseNow(why);
        }
        Sweep();
    });
}

// The accepting port decides which type is expected: 100 on the node server, 0 on the command
// server. The script can withhold or alter the answer, to try how a client copes.
void CStandinServer::CImpl::OnHandshake(CFrameConnection& connection, std::uint32_t type, const std::string&)
{
    const bool node = IsNode(connection.Id());
    const std::uint32_t expected = node ? kNodeHandshakeType : kCommandHandshakeType;
    if (type != expected) {
        m_log.Once(
            node ? "node handshake type" : "command handshake type", std::to_string(type),
            std::string(node ? "node" : "command") + " server: handshake of type " + std::to_string(type) + " refused");
        connection.CloseNow("wrong handshake type");
        return;
    }
    if (!m_script.answerHandshake)
        return;
    // A negative override means none, and the client's own type is returned. On the command server
    // that is 0, while an override of 7 would answer 7.
    std::uint32_t answerType =
        m_script.handshakeTypeOverride >= 0 ? static_cast<std::uint32_t>(m_script.handshakeTypeOverride) : type;
    if (node) {
        connection.AnswerHandshake(answerType, std::string());
        return;
    }
    // The command server's answer carries its version text as one string of
    // the byte streams: u32 length counting the NUL, the text, the NUL.
    CDataOutPacket out;
    out << (m_script.versionOverride.empty() ? m_settings.versionText : m_script.versionOverride);
    connection.AnswerHandshake(answerType, std::string(reinterpret_cast<const char*>(out.GetData()),
                                                       static_cast<std::size_t>(out.GetLength())));
}

// Node requests are answered here from the handler's return value. Command frames return nothing,
// as their answers come through SendPacket, possibly much later.
void CStandinServer::CImpl::OnFrame(CFrameConnection& connection, const char* data, std::uint32_t len)
{
    if (IsNode(connection.Id())) {
        if (auto answer = m_node->OnFrame(data, len)) {
            char* bytes = nullptr;
            std::uint32_t n = answer->GetData(&bytes);
            if (bytes && n)
                connection.SendFrame(bytes, n);
            // GetData hands over an array that the caller must delete; deleting null is harmless
            // when there were no bytes.
            delete[] bytes;
        }
        return;
    }
    m_handler->OnFrame(connection.Id(), data, len);
}

void CStandinServer::CImpl::OnHeld(CFrameConnection& connection, std::size_t bytes)
{
    // A report from one connection may cost another its place: the budget names the ids to close.
    // Each is looked up again, since one may have gone meanwhile.
    for (std::uint64_t victim : m_budget->Update(connection.Id(), bytes))
        if (CFrameConnection* c = Connection(victim)) {
            m_log.Once("closed", "unfinished frames over the budget",
                       "the unfinished frames of all connections went over the budget: the newest was closed");
            c->CloseNow("unfinished frames over the budget");
        }
}

void CStandinServer::CImpl::OnClosed(CFrameConnection& connection, const std::string& reason)
{
    const std::uint64_t id = connection.Id();
    auto it = m_connections.find(id);
    // Already taken out: a repeated notice for the same id does nothing.
    if (it == m_connections.end())
        return;
    const CEntry keep = it->second;  // the connection lives until this returns
    // Erased before the handler is told, so anything it sends to this session while cleaning up
    // finds no connection and is dropped.
    m_connections.erase(it);
    if (m_budget)
        m_budget->Remove(id);
    // Ordinary ends are not logged; other reasons are logged once each and then counted.
    if (reason != "closed by the peer" && reason != "closed by the server" && reason != "the server stops")
        m_log.Once("closed", reason, std::string(keep.node ? "node" : "command") + " connection closed: " + reason);
    if (!keep.node && m_handler)
        m_handler->OnDisconnected(id);
}

CFrameConnection* CStandinServer::CImpl::Connection(std::uint64_t id)
{
    auto it = m_connections.find(id);
    return it == m_connections.end() ? nullptr : it->second.connection.get();
}

// Quietly drops the packet when the connection has gone, so the handler need not check before
// sending.
void CStandinServer::CImpl::SendPacket(SessionId id, const CCmdPacket& packet)
{
    CFrameConnection* c = Connection(id);
    if (!c)
        return;
    char* bytes = nullptr;
    std::uint32_t n = packet.GetData(&bytes);
    if (bytes && n)
        c->SendFrame(bytes, n);
    delete[] bytes;
}

// Lets queued packets go out first, which is how a refusal or "KICK_OUT" reaches the client.
// Deadlines and Stop use CloseNow instead.
void CStandinServer::CImpl::CloseSession(SessionId id)
{
    if (CFrameConnection* c = Connection(id))
        c->CloseAfterWrites();
}

void CStandinServer::CImpl::HoldSession(SessionId id)
{
    if (CFrameConnection* c = Connection(id))
        c->Hold();
}

void CStandinServer::CImpl::ResumeSession(SessionId id)
{
    if (CFrameConnection* c = Connection(id))
        c->Resume();
}

// From now on the connection may send frames up to the full length, and the sweep judges it as
// signed in.
void CStandinServer::CImpl::SessionSignedIn(SessionId id)
{
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    it->second.signedIn = true;
    it->second.connection->SetFrameCap(m_settings.maxFrameLength);
}

// Null for a user who is off line and before the first Start. The pointer is good only on the I/O
// thread, within the function given to Run.
CFrameConnection* CStandinServer::CImpl::UserConnection(std::uint32_t uid)
{
    if (!m_handler)
        return nullptr;
    SessionId id = m_handler->SessionOf(uid);
    return id == 0 ? nullptr : Connection(id);
}

CStandinServer::CStandinServer(CStandinLog* log) : m_impl(std::make_unique<CImpl>(log)) {}

CStandinServer::~CStandinServer()
{
    Stop();
}

// A second Start is refused here, before it could replace the loop and the store under the running
// thread.
bool CStandinServer::Start(const CStandinSettings& settings, std::string& error)
{
    if (m_impl->m_running) {
        error = "already running";
        return false;
    }
    return m_impl->Start(settings, error);
}

void CStandinServer::Stop()
{
    m_impl->Stop();
}

bool CStandinServer::IsRunning() const
{
    return m_impl->m_running;
}

// 0 until a Start has succeeded; the last port is kept after Stop.
std::uint16_t CStandinServer::NodePort() const
{
    return m_impl->m_nodePort;
}

std::uint16_t CStandinServer::CommandPort() const
{
    return m_impl->m_commandPort;
}

const CStandinSettings& CStandinServer::Settings() const
{
    return m_impl->m_settings;
}

CStandinLog& CStandinServer::Log()
{
    return m_impl->m_log;
}

void CStandinServer::SetRelayAssigner(IRelayAssigner* relays)
{
    m_impl->m_relays = relays;
}

// While running, the script is replaced on the I/O thread, so no handler there sees it half
// copied. Otherwise it is stored directly, because Run would skip it.
void CStandinServer::SetScript(const CServerScript& script)
{
    if (!m_impl->m_running) {
        m_impl->m_script = script;
        return;
    }
    m_impl->Run([&] { m_impl->m_script = script; });
}

// True means that a session of the user was found, not that the client has received the packet.
bool CStandinServer::PushPacket(std::uint32_t uid, const CCmdPacket& packet)
{
    bool ok = false;
    m_impl->Run([&] {
        SessionId id = m_impl->m_handler->SessionOf(uid);
        if (id != 0) {
            m_impl->SendPacket(id, packet);
            ok = true;
        }
    });
    return ok;
}

// Empty also when the server is not running.
std::optional<CVodozadRoomState> CStandinServer::VodozadRoomState(std::uint32_t roomId)
{
    std::optional<CVodozadRoomState> state;
    m_impl->Run([&] {
        if (m_impl->m_handler)
            state = m_impl->m_handler->Vodozad().RoomState(roomId);
    });
    return state;
}

// Hands the bytes to SendRaw instead of SendFrame, so a test can send what no packet would
// produce.
bool CStandinServer::PushRaw(std::uint32_t uid, const std::string& bytes)
{
    bool ok = false;
    m_impl->Run([&] {
        if (CFrameConnection* c = m_impl->UserConnection(uid)) {
            c->SendRaw(bytes);
            ok = true;
        }
    });
    return ok;
}

// Closes at once, without waiting for queued writes as CloseSession does.
bool CStandinServer::DropUser(std::uint32_t uid)
{
    bool ok = false;
    m_impl->Run([&] {
        if (CFrameConnection* c = m_impl->UserConnection(uid)) {
            c->CloseNow("dropped by the test");
            ok = true;
        }
    });
    return ok;
}

bool CStandinServer::IsOnline(std::uint32_t uid)
{
    bool ok = false;
    m_impl->Run([&] { ok = m_impl->m_handler && m_impl->m_handler->SessionOf(uid) != 0; });
    return ok;
}

std::uint64_t CStandinServer::SessionOfUser(std::uint32_t uid)
{
    std::uint64_t id = 0;
    m_impl->Run([&] { id = m_impl->m_handler ? m_impl->m_handler->SessionOf(uid) : 0; });
    return id;
}

std::size_t CStandinServer::SignedInCount()
{
    std::size_t n = 0;
    m_impl->Run([&] { n = m_impl->m_handler ? m_impl->m_handler->Sessions().SignedInCount() : 0; });
    return n;
}

// Counts node connections and clients that have not signed in too, so it can exceed SignedInCount.
std::size_t CStandinServer::ConnectionCount()
{
    std::size_t n = 0;
    m_impl->Run([&] { n = m_impl->m_connections.size(); });
    return n;
}

// 0 stands both for an empty queue and for a user who is off line.
std::uint64_t CStandinServer::QueuedBytes(std::uint32_t uid)
{
    std::uint64_t n = 0;
    m_impl->Run([&] {
        if (CFrameConnection* c = m_impl->UserConnection(uid))
            n = c->QueuedBytes();
    });
    return n;
}

// Returns once fn has run. When the server is stopped, fn is not called at all.
void CStandinServer::RunOnIoThread(const std::function<void()>& fn)
{
    m_impl->Run(fn);
}
