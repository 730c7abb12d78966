#pragma once
#include <cstdint>
#include <string>

#include "snet/Socket.h"

// How a connected socket finds out that its path died while the peer sent
// nothing: keep-alive probes after idleS seconds of silence, one every
// intervalS seconds, probes of them unanswered; and data of ours that stays
// unacknowledged for userTimeoutMs (0: the system's own retry limit).
struct CTcpKeepAlive {
    int idleS = 30;
    int intervalS = 10;
    int probes = 3;
    unsigned userTimeoutMs = 60000;
};

class KVSNET_API CSocketTCP : public CSocket {
public:
    // Listening socket on ip:port (0 = any address / a port the system
    // chooses), backlog 200. A port left in TIME_WAIT by an earlier run may be
    // bound again.
    bool Bind(std::uint32_t ip, std::uint16_t port);
    // Blocking connect within the system's connect time-out. A non-zero
    // localIp binds the socket to that local address (port 0) first.
    bool Connect(std::uint32_t ip, std::uint16_t port, std::uint32_t localIp = 0);
    bool Connect(const std::string& host, std::uint16_t port, std::uint32_t localIp = 0);

    // > 0 bytes received; 0 when the call would block or was interrupted;
    // -1 on failure or when the peer has closed the connection.
    int Receive(char* buf, int size);
    // > 0 bytes sent; 0 when the call would block; -1 on failure. Never
    // raises SIGPIPE.
    int Send(const char* data, int size);
    // The accepted socket (type of service 0xA0), INVALID_SOCKET when
    // nothing could be accepted; errno tells why.
    SOCKET Accept();
    // Turns keep-alive on with these timings; false when the system refuses
    // one of them (the others stay set).
    bool SetKeepAlive(const CTcpKeepAlive& keepAlive);
};
