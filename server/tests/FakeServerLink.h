/*
 * Replaces the network under the router: FakeNet builds a CRouterEnv whose functions create fake
 * connections and relays, and it keeps the connections so a test can reach them by position. Calls
 * from the router, such as Connect and Send, are stored in the fake connection. Answer, Receive
 * and ReceiveRaw go the other way, into the notify object that the router passed at creation. A
 * connection discards what is sent until Answer has succeeded, so a test answers the handshake
 * before it looks for frames. The functions in the environment hold the FakeNet's address, so it
 * must outlive their use.
 */
#pragma once
// Connections and a relay that the router's tests drive by hand: the test
// plays the socket library (handshake answers, frames, failures) from a
// thread of its own and reads back the frames the router sent.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/CmdPacket.h"
#include "base/DataPacket.h"
#include "interfaces/ILocalMcuMgr.h"
#include "ClientTCPNotify.h"
#include "KVMTC2SRouter.h"

// Owned by FakeNet, not by the router, so a test can still inspect a connection after the router
// has let it go.
class FakeClientTCP : public IClientTCP {
public:
    FakeClientTCP(CClientTCPNotify& owner, std::uint32_t type) : owner(owner), type(type) {}
    ~FakeClientTCP() = default;

    // Only stores the arguments and returns the result chosen in advance. True does not mean
    // connected: that state begins with Answer.
    bool Connect(const std::string& h, std::uint16_t p, int pt, const char* ph, std::uint16_t pp, const char* pu,
                 const char* pw) override
    {
        host = h;
        port = p;
        proxyType = pt;
        // A std::string must not be built from a null pointer, so absent proxy texts are stored as
        // empty ones.
        proxyHost = ph ? ph : "";
        proxyPort = pp;
        proxyUser = pu ? pu : "";
        proxyPassword = pw ? pw : "";
        return connectResult;
    }
    void Send(const char* data, int len) override
    {
        // Frames sent too early or after a failure vanish silently, so Sent() shows only what a
        // live connection would have carried.
        if (!established || failed)
            return;
        CCmdPacket packet(data, static_cast<std::uint32_t>(len));
        // The router may send on one thread while the test reads or clears the list on another.
        std::lock_guard<std::mutex> lock(mutex);
        sent.push_back(packet.GetString());
    }
    bool IsFailed() override { return failed; }
    std::uint32_t GetLocalAddress() override { return established ? localAddress.load() : 0; }
    // Sets a flag instead of deleting; deleting here would free the object twice, since FakeNet
    // holds it in a unique_ptr.
    void Release() override { released = true; }

    // The socket library's side, each on the calling thread.
    bool Answer(const std::string& version)
    {
        bool ok = true;
        // An empty version stands for a server that sends no handshake data: the owner is not
        // asked and the connection counts as established.
        if (!version.empty()) {
            CDataOutPacket out;
            out << version;
            ok = owner.OnHandshakeData(reinterpret_cast<const char*>(out.GetData()), out.GetLength());
        }
        // The owner refused the version: the connection turns failed and OnConnected is never
        // called.
        if (!ok) {
            failed = true;
            return false;
        }
        // Set before OnConnected, because frames the owner sends from inside that callback would
        // otherwise be dropped by Send.
        established = true;
        owner.OnConnected();
        return true;
    }
    void Receive(const CCmdPacket& packet)
    {
        char* data = nullptr;
        const std::uint32_t len = packet.GetData(&data);
        // GetData leaves an array for the caller to free. It lives until OnReceived returns, so
        // the owner cannot keep the pointer.
        std::unique_ptr<char[]> owned(data);
        owner.OnReceived(data, static_cast<int>(len));
    }
    void ReceiveRaw(const std::string& bytes) { owner.OnReceived(bytes.data(), static_cast<int>(bytes.size())); }

    std::vector<std::string> Sent()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return sent;
    }
    void ClearSent()
    {
        std::lock_guard<std::mutex> lock(mutex);
        sent.clear();
    }

    CClientTCPNotify& owner;
    const std::uint32_t type;
    std::string host;
    std::uint16_t port = 0;
    int proxyType = -1;
    std::string proxyHost;
    std::uint16_t proxyPort = 0;
    std::string proxyUser;
    std::string proxyPassword;
    bool connectResult = true;
    std::atomic<bool> established{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> released{false};
    std::atomic<std::uint32_t> localAddress{0};

private:
    std::mutex mutex;
    std::vector<std::string> sent;
};

class FakeRelay final : public ILocalMcuMgr {
public:
    explicit FakeRelay(std::atomic<int>& alive) : m_alive(alive) { ++m_alive; }
    // The object deletes itself, so it must come from new and must not be used afterwards. The
    // private destructor keeps other code from destroying it.
    void ReleaseConnections() override
    {
        --m_alive;
        delete this;
    }
    std::uint16_t GetUDPPort() override { return 40000; }

private:
    ~FakeRelay() = default;
    std::atomic<int>& m_alive;
};

// Every connection the router made, in order: [0] the node hop, [1] the
// command server.
class FakeNet {
public:
    CRouterEnv Env()
    {
        CRouterEnv env;
        env.createClient = [this](CClientTCPNotify& owner, std::uint32_t type) -> IClientTCP* {
            // Type 0 is the command server, any other type the node hop. A refused connection is
            // not stored and so takes up no index.
            if ((type == 0 && refuseCommandCreate) || (type != 0 && refuseNodeCreate))
                return nullptr;
            auto client = std::make_unique<FakeClientTCP>(owner, type);
            // The flags are read at creation; changing them later does not affect a connection
            // that already exists.
            client->connectResult = !(type == 0 ? failCommandConnect : failNodeConnect);
            FakeClientTCP* raw = client.get();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_clients.push_back(std::move(client));
            return raw;
        };
        env.createRelay = [this](std::uint16_t port) -> ILocalMcuMgr* {
            relayPorts.push_back(port);
            return new FakeRelay(relaysAlive);
        };
        env.startSelectLoop = [this] {
            // Counted even when the start is set to fail, so tests can tell a failed attempt from
            // none.
            ++selectLoopStarts;
            return startSelectLoop;
        };
        env.stopSelectLoop = [this] { ++selectLoopStops; };
        return env;
    }

    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_clients.size();
    }
    FakeClientTCP* Client(std::size_t i)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The pointer stays valid as more connections are added, since the vector moves only the
        // unique_ptrs and removes none.
        return i < m_clients.size() ? m_clients[i].get() : nullptr;
    }
    FakeClientTCP* Node() { return Client(0); }
    FakeClientTCP* Command() { return Client(1); }

    bool refuseCommandCreate = false;
    bool refuseNodeCreate = false;
    bool failNodeConnect = false;
    bool failCommandConnect = false;
    bool startSelectLoop = true;
    std::atomic<int> selectLoopStarts{0};
    std::atomic<int> selectLoopStops{0};
    std::atomic<int> relaysAlive{0};
    std::vector<std::uint16_t> relayPorts;

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<FakeClientTCP>> m_clients;
};

// Runs fn on a thread of its own, as the socket library's threads would.
template <typename Fn>
void OnNetworkThread(Fn fn)
{
    std::thread t(fn);
    // Joining here makes everything fn did visible to the caller and lets fn capture locals by
    // reference.
    t.join();
}

inline CCmdPacket Packet(const std::string& text)
{
    CCmdPacket packet;
    packet.SetString(text);
    return packet;
}
