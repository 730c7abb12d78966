#pragma once
// The owner side of one outgoing server connection, and the face of that
// connection its owners use. The node session and the router own one each;
// the connection reports the handshake answer, the accepted connection and
// every received frame to its owner.
#include <cstdint>
#include <functional>
#include <string>

class CClientTCPNotify {
public:
    // The handshake answer carried data; false refuses the connection.
    // Select-loop thread.
    virtual bool OnHandshakeData(const char* data, int len) = 0;
    // The handshake was accepted and frames may flow. Select-loop thread.
    virtual void OnConnected() = 0;
    // One received frame of at least 2 bytes; the bytes are valid during the
    // call only. Select-loop thread.
    virtual void OnReceived(const char* data, int len) = 0;

protected:
    ~CClientTCPNotify() = default;
};

// Threads: Connect, IsFailed, GetLocalAddress and Release on the owner's
// thread; Send from any thread.
class IClientTCP {
public:
    // Proxy types: 0 none, 1 HTTP CONNECT, 2 SOCKS5; any other starts no
    // attempt and returns false.
    virtual bool Connect(const std::string& host, std::uint16_t port, int proxyType, const char* proxyHost,
                         std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword) = 0;
    // Queues one frame once the handshake is accepted; before that, and after
    // the connection failed, the bytes are dropped.
    virtual void Send(const char* data, int len) = 0;
    // Failed for good: connector failure, handshake refused, failed or
    // expired, connection closed.
    virtual bool IsFailed() = 0;
    // The local IPv4 address of the accepted connection, 0 without one.
    virtual std::uint32_t GetLocalAddress() = 0;
    // Stops every attempt and frees the connection. Waits for a callback
    // that runs on it at that moment to finish, so it must not be called
    // from one.
    virtual void Release() = 0;

protected:
    ~IClientTCP() = default;
};

// Makes the connection an owner uses; the router's tests pass their own.
using ClientTCPFactory = std::function<IClientTCP*(CClientTCPNotify& owner, std::uint32_t handshakeType)>;
