#pragma once
#include <cstdint>
#include <string>

#include "snet/Socket.h"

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
};
