#pragma once
// One outgoing connection to the node server or the command server: a
// connector (directly or through an HTTP CONNECT or SOCKS5 proxy), then the
// first-frame handshake with a fixed type, then framed command packets both
// ways. Every failure ends in the failed flag, which the owner watches. The
// connection has TCP keep-alive and a limit for unacknowledged data, so that
// a dead path fails it too; a server that is only frozen keeps the path
// alive and is not noticed (the protocol has no heartbeat).
//
// Threads: Connect, IsFailed, GetLocalAddress and Release on the owner's
// thread, Send from any thread. Connector events arrive on the connector's
// threads, the handshake answer, frames and the end of the connection on the
// select-loop thread; the owner's three notifications run there too. No lock
// of this object is held while a socket-library object is released or while
// the owner is called, so neither the loop nor the owner can deadlock on it.
#include <atomic>
#include <cstdint>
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
    CClientTCP(CClientTCPNotify& owner, std::uint32_t handshakeType, const CTcpKeepAlive& keepAlive = {});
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
    ~CClientTCP() override;

    IConnectTCPGroup* m_connector = nullptr;  // owner's thread only
    std::mutex m_lock;                        // guards the two clients below
    CSocketClient* m_handshake = nullptr;
    CTCPClient* m_established = nullptr;
    bool m_released = false;
    std::atomic<bool> m_failed{false};
    CClientTCPNotify& m_owner;
    const std::uint32_t m_handshakeType;
    const CTcpKeepAlive m_keepAlive;
};
