#include "standin/StandinServer.h"

// Boost 1.74 Asio uses std::exchange without including <utility> under C++20.
#include <utility>

#include <boost/asio.hpp>
#include <future>
#include <map>
#include <thread>

#include "CommandHandler.h"
#include "DemoSeed.h"
#include "FrameConnection.h"
#include "NodeHandler.h"
#include "SeedLoader.h"
#include "StandinStore.h"
#include "base/Clock.h"
#include "base/DataPacket.h"

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// How often connections that never finished their handshake are looked for.
constexpr int kSweepIntervalMs = 200;

constexpr std::uint32_t kNodeHandshakeType = 100;
constexpr std::uint32_t kCommandHandshakeType = 0;

}  // namespace

class CStandinServer::CImpl : public IFrameConnectionOwner, public ISessionSender {
public:
    explicit CImpl(CStandinLog* log) : m_ownLog(log ? nullptr : new CStandinLog()), m_log(log ? *log : *m_ownLog) {}

    bool Start(const CStandinSettings& settings, std::string& error);
    void Stop();

    // IFrameConnectionOwner
    void OnHandshake(CFrameConnection& connection, std::uint32_t type, const std::string& data) override;
    void OnFrame(CFrameConnection& connection, const char* data, std::uint32_t len) override;
    void OnClosed(CFrameConnection& connection, const std::string& reason) override;

    // ISessionSender
    void SendPacket(SessionId id, const CCmdPacket& packet) override;
    void CloseSession(SessionId id) override;

    void Run(const std::function<void()>& fn);
    CFrameConnection* UserConnection(std::uint32_t uid);

    std::unique_ptr<CStandinLog> m_ownLog;
    CStandinLog& m_log;
    CStandinSettings m_settings;
    CServerScript m_script;
    CStandinStore m_store;
    std::unique_ptr<asio::io_context> m_io;
    // Keeps the loop running while nothing is pending (between closing the
    // last connection and Stop's own posts).
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> m_work;
    std::unique_ptr<tcp::acceptor> m_nodeAcceptor;
    std::unique_ptr<tcp::acceptor> m_commandAcceptor;
    std::unique_ptr<asio::steady_timer> m_sweep;
    std::thread m_thread;
    std::unique_ptr<CCommandHandler> m_handler;
    std::unique_ptr<CNodeHandler> m_node;
    // Connection id -> connection; ids of the command server are session ids.
    std::map<std::uint64_t, std::shared_ptr<CFrameConnection>> m_connections;
    std::map<std::uint64_t, bool> m_isNode;
    std::uint64_t m_nextId = 1;
    std::uint16_t m_nodePort = 0;
    std::uint16_t m_commandPort = 0;
    bool m_running = false;

private:
    void Accept(tcp::acceptor& acceptor, bool node);
    void Sweep();
};

bool CStandinServer::CImpl::Start(const CStandinSettings& settings, std::string& error)
{
    if (!settings.Validate(error))
        return false;
    m_settings = settings;
    if (!m_store.Open(m_settings.databasePath, error))
        return false;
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
    m_io = std::make_unique<asio::io_context>(1);
    try {
        auto address = asio::ip::make_address_v4(m_settings.listenAddress);
        m_nodeAcceptor = std::make_unique<tcp::acceptor>(*m_io, tcp::endpoint(address, m_settings.nodePort));
        m_commandAcceptor = std::make_unique<tcp::acceptor>(*m_io, tcp::endpoint(address, m_settings.commandPort));
    } catch (const boost::system::system_error& e) {
        error = "cannot listen on " + m_settings.listenAddress + ": " + e.what();
        m_nodeAcceptor.reset();
        m_commandAcceptor.reset();
        m_io.reset();
        m_store.Close();
        return false;
    }
    m_nodePort = m_nodeAcceptor->local_endpoint().port();
    m_commandPort = m_commandAcceptor->local_endpoint().port();
    m_handler = std::make_unique<CCommandHandler>(m_store, *this, m_log, m_settings, m_script);
    m_node = std::make_unique<CNodeHandler>(m_settings.listenAddress, m_commandPort, m_log);
    Accept(*m_nodeAcceptor, true);
    Accept(*m_commandAcceptor, false);
    m_sweep = std::make_unique<asio::steady_timer>(*m_io);
    Sweep();
    m_work = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(m_io->get_executor());
    m_running = true;
    m_thread = std::thread([this] { m_io->run(); });
    m_log.Info("node server on " + m_settings.listenAddress + ":" + std::to_string(m_nodePort) +
               ", command server on " + m_settings.listenAddress + ":" + std::to_string(m_commandPort));
    return true;
}

void CStandinServer::CImpl::Stop()
{
    if (!m_running)
        return;
    Run([this] {
        boost::system::error_code ec;
        m_nodeAcceptor->close(ec);
        m_commandAcceptor->close(ec);
        m_sweep->cancel();
        auto connections = m_connections;
        for (auto& [id, connection] : connections)
            connection->CloseNow("the server stops");
    });
    // Let the close notifications run, then end the loop.
    Run([] {});
    m_work.reset();
    m_io->stop();
    m_thread.join();
    m_connections.clear();
    m_isNode.clear();
    m_handler.reset();
    m_node.reset();
    m_sweep.reset();
    m_nodeAcceptor.reset();
    m_commandAcceptor.reset();
    m_io.reset();
    m_store.Close();
    m_running = false;
}

void CStandinServer::CImpl::Run(const std::function<void()>& fn)
{
    if (!m_running)
        return;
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

void CStandinServer::CImpl::Accept(tcp::acceptor& acceptor, bool node)
{
    acceptor.async_accept([this, &acceptor, node](const boost::system::error_code& ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open())
            return;
        if (!ec) {
            std::uint64_t id = m_nextId++;
            auto connection = std::make_shared<CFrameConnection>(std::move(socket), *this, id,
                                                                 m_settings.maxFrameLength, m_script);
            m_connections.emplace(id, connection);
            m_isNode.emplace(id, node);
            if (!node)
                m_handler->OnConnected(id, connection->RemoteIp(), connection->RemotePort());
            connection->Start();
        } else {
            // Out of descriptors and the like: try again on the next one.
            m_log.Once("accept " + ec.message(), std::string(node ? "node" : "command") +
                                                     " server: accept failed: " + ec.message());
        }
        Accept(acceptor, node);
    });
}

void CStandinServer::CImpl::Sweep()
{
    m_sweep->expires_after(std::chrono::milliseconds(kSweepIntervalMs));
    m_sweep->async_wait([this](const boost::system::error_code& ec) {
        if (ec)
            return;
        // Measured on the base library's clock, so that tests drive it.
        std::uint32_t now = GetTimestamp();
        std::vector<std::shared_ptr<CFrameConnection>> expired;
        for (auto& [id, connection] : m_connections)
            if (!connection->HandshakeDone() && now - connection->AcceptedAt() > m_settings.handshakeTimeoutMs)
                expired.push_back(connection);
        for (auto& connection : expired) {
            m_log.Once("handshake timeout", "a connection that sent no handshake in time was closed");
            connection->CloseNow("no handshake in time");
        }
        Sweep();
    });
}

void CStandinServer::CImpl::OnHandshake(CFrameConnection& connection, std::uint32_t type, const std::string&)
{
    const bool node = m_isNode[connection.Id()];
    const std::uint32_t expected = node ? kNodeHandshakeType : kCommandHandshakeType;
    if (type != expected) {
        m_log.Once((node ? "node" : "command") + std::string(" handshake type ") + std::to_string(type),
                   std::string(node ? "node" : "command") + " server: handshake of type " + std::to_string(type) +
                       " refused");
        connection.CloseNow("wrong handshake type");
        return;
    }
    if (!m_script.answerHandshake)
        return;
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
    connection.AnswerHandshake(answerType,
                               std::string(reinterpret_cast<const char*>(out.GetData()),
                                           static_cast<std::size_t>(out.GetLength())));
}

void CStandinServer::CImpl::OnFrame(CFrameConnection& connection, const char* data, std::uint32_t len)
{
    if (m_isNode[connection.Id()]) {
        if (auto answer = m_node->OnFrame(data, len)) {
            char* bytes = nullptr;
            std::uint32_t n = answer->GetData(&bytes);
            if (bytes && n)
                connection.SendFrame(bytes, n);
            delete[] bytes;
        }
        return;
    }
    m_handler->OnFrame(connection.Id(), data, len);
}

void CStandinServer::CImpl::OnClosed(CFrameConnection& connection, const std::string& reason)
{
    const std::uint64_t id = connection.Id();
    auto keep = m_connections[id];  // the connection lives until this returns
    const bool node = m_isNode[id];
    m_connections.erase(id);
    m_isNode.erase(id);
    if (reason != "closed by the peer" && reason != "closed by the server" && reason != "the server stops")
        m_log.Once("closed " + reason, std::string(node ? "node" : "command") + " connection closed: " + reason);
    if (!node && m_handler)
        m_handler->OnDisconnected(id);
}

void CStandinServer::CImpl::SendPacket(SessionId id, const CCmdPacket& packet)
{
    auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    char* bytes = nullptr;
    std::uint32_t n = packet.GetData(&bytes);
    if (bytes && n)
        it->second->SendFrame(bytes, n);
    delete[] bytes;
}

void CStandinServer::CImpl::CloseSession(SessionId id)
{
    auto it = m_connections.find(id);
    if (it != m_connections.end())
        it->second->CloseAfterWrites();
}

CFrameConnection* CStandinServer::CImpl::UserConnection(std::uint32_t uid)
{
    if (!m_handler)
        return nullptr;
    SessionId id = m_handler->SessionOf(uid);
    auto it = m_connections.find(id);
    return id == 0 || it == m_connections.end() ? nullptr : it->second.get();
}

CStandinServer::CStandinServer(CStandinLog* log) : m_impl(std::make_unique<CImpl>(log)) {}

CStandinServer::~CStandinServer()
{
    Stop();
}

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

void CStandinServer::SetScript(const CServerScript& script)
{
    if (!m_impl->m_running) {
        m_impl->m_script = script;
        return;
    }
    m_impl->Run([&] { m_impl->m_script = script; });
}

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

std::size_t CStandinServer::SignedInCount()
{
    std::size_t n = 0;
    m_impl->Run([&] { n = m_impl->m_handler ? m_impl->m_handler->Sessions().SignedInCount() : 0; });
    return n;
}

std::size_t CStandinServer::ConnectionCount()
{
    std::size_t n = 0;
    m_impl->Run([&] { n = m_impl->m_connections.size(); });
    return n;
}

void CStandinServer::RunOnIoThread(const std::function<void()>& fn)
{
    m_impl->Run(fn);
}
