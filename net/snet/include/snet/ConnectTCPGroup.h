#pragma once
// Outgoing TCP connections to the suite's servers and relays: each attempt
// runs on a thread of its own, directly, through an HTTP proxy (CONNECT with
// Basic authorisation) or through a SOCKS5 proxy (RFC 1928, user name and
// password of RFC 1929). The first attempt that connects wins and the others
// are stopped. The connected socket is handed over in blocking mode; the
// owner then runs the handshake on it (CSocketClient).
//
// The connector reports exactly once: one connected socket, or one failure
// (every attempt ended without success, or 60000 ms of the suite's clock
// passed). An attempt that connects after the failure was reported closes its
// socket and reports nothing.
//
// Threads: the start calls and Release on the owner's thread. Connected runs
// on the winning attempt's thread, Failed on the connector's supervisor
// thread. Neither may call Release; they hand the socket on or set a flag.
#include <cstdint>

#include "snet/KVLibSNetExport.h"

class KVSNET_API IConnectTCPGroupNotify {
public:
    // The notify owns s from now on.
    virtual void OnConnectTCPGroupNotifyConnected(SOCKET s, std::uint32_t ip, std::uint16_t port) = 0;
    virtual void OnConnectTCPGroupNotifyFailed() = 0;

protected:
    virtual ~IConnectTCPGroupNotify() = default;
};

class KVSNET_API IConnectTCPGroup {
public:
    // Stops every attempt (promptly, also in the middle of a connect or a
    // proxy exchange), waits for their threads and deletes the connector.
    virtual void Release() = 0;
    // Direct attempt; a non-zero localIp binds the socket to that address.
    // An ip of 0 (here and through a proxy) fails without any connection.
    virtual void Connect(std::uint32_t ip, std::uint16_t port, std::uint32_t localIp) = 0;
    // proxyHost: dotted address or host name. An empty user sends no
    // authorisation.
    virtual void ConnectHttpProxy(std::uint32_t ip, std::uint16_t port, const char* proxyHost,
                                  std::uint16_t proxyPort, const char* user, const char* password) = 0;
    // An empty user offers only the method without authentication.
    virtual void ConnectSocks5(std::uint32_t ip, std::uint16_t port, const char* proxyHost,
                               std::uint16_t proxyPort, const char* user, const char* password) = 0;

protected:
    virtual ~IConnectTCPGroup() = default;
};

// Null when the supervisor thread cannot be started.
KVSNET_API IConnectTCPGroup* CreateConnectTCPGroup(IConnectTCPGroupNotify& notify);
