#pragma once
// One outgoing connection to the node server or the command server: a
// connector (directly or through an HTTP CONNECT or SOCKS5 proxy), then the
// first-frame handshake with a fixed type, then framed command packets both
// ways. Every failure ends in the failed flag, which the owner watches. The
// connection has TCP keep-alive and a limit for unacknowledged data, so that
// a dead path fails it too; a server that is only frozen keeps the path
// alive and is not noticed (the protocol has no heartbeat).
//
// A server given by name is looked up on a thread of its own, so that a slow
// name service holds up neither the owner's thread nor Release; a name that
// does not resolve fails the connection at once, with no attempt made (an
// address of 0 would reach this machine's own listeners).
//
// Threads: Connect, IsFailed, GetLocalAddress and Release on the owner's
// thread, Send from any thread. The attempt of a looked-up name starts on
// the lookup thread. Connector events arrive on the connector's threads, the
// handshake answer, frames and the end of the connection on the select-loop
// thread; the owner's three notifications run there too. No lock of this
// object is held while a socket-library object is released or while the
// owner is called, so neither the loop nor the owner can deadlock on it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ClientTCPNotify.h"
#include "snet/ConnectTCPGroup.h"
#include "snet/SocketClient.h"
#include "snet/SocketTCP.h"
#include "snet/TCPClient.h"

class CClientTCP : public CSocketClientNotify,
                   public IConnectTCPGroupNotify,
                   public CTCPClientNotify,
                   public IClientTCP {
public:
    // A host name to its IPv4 address in host order, 0 when it has none. It
    // may take long: it never runs on the owner's thread.
    using HostResolver = std::function<std::uint32_t(const std::string& host)>;

    // resolve: the system's name service when empty.
    CClientTCP(CClientTCPNotify& owner, std::uint32_t handshakeType, const CTcpKeepAlive& keepAlive = {},
               HostResolver resolve = {});
    CClientTCP(CClientTCPNotify& owner, std::uint32_t handshakeType, HostResolver resolve)
        : CClientTCP(owner, handshakeType, CTcpKeepAlive{}, std::move(resolve))
    {
    }
    CClientTCP(const CClientTCP&) = delete;
    CClientTCP& operator=(const CClientTCP&) = delete;

    // CSocketClientNotify (select loop)
    bool OnSocketClientConnected(CSocketClient* client, SOCKET s, std::uint32_t type, void* data,
                                 int len) override;
    void OnSocketClientFailed(CSocketClient* client, std::uint32_t type) override;
    // IConnectTCPGroupNotify (connector threads)
    void OnConnectTCPGroupNotifyConnected(SOCKET s, std::uint32_t ip, std::uint16_t port) override;
    void OnConnectTCPGroupNotifyFailed() override;
    // CTCPClientNotify (select loop)
    void OnReceivedFrame(const char* data, int len) override;
    void OnDisconnected() override;

    // IClientTCP
    bool Connect(const std::string& host, std::uint16_t port, int proxyType, const char* proxyHost,
                 std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword) override;
    void Send(const char* data, int len) override;
    bool IsFailed() override;
    std::uint32_t GetLocalAddress() override;
    void Release() override;

private:
    struct CTarget;
    struct CLookup;

    ~CClientTCP() override;
    // Starts the attempt of the connection once the address is known; fails
    // the connection for an address of 0.
    void StartAttempt(const CTarget& target, std::uint32_t ip);

    IConnectTCPGroup* m_connector = nullptr;  // made and released on the owner's thread
    HostResolver m_resolve;
    // Shared with a lookup still running; Release detaches it.
    std::shared_ptr<CLookup> m_lookup;
    std::mutex m_lock;                        // guards the two clients below
    CSocketClient* m_handshake = nullptr;
    CTCPClient* m_established = nullptr;
    bool m_released = false;
    std::atomic<bool> m_failed{false};
    CClientTCPNotify& m_owner;
    const std::uint32_t m_handshakeType;
    const CTcpKeepAlive m_keepAlive;
};
