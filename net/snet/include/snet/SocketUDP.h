#pragma once
#include <netinet/in.h>

#include <cstdint>

#include "snet/Socket.h"

class KVSNET_API CSocketUDP : public CSocket {
public:
    ~CSocketUDP() override = default;

    // Non-blocking UDP socket on ip:port with type of service 0xA0 and 64 KiB
    // send and receive buffers. An unconnected socket never reports an ICMP
    // port-unreachable as a receive error here, so a peer that went away does
    // not break the receiver.
    virtual bool Bind(std::uint32_t ip, std::uint16_t port, bool reuse);
    // True when the datagram was handed to the system.
    virtual bool SendTo(const char* data, int len, const sockaddr_in& to);
    virtual bool SendTo(const char* data, int len, std::uint32_t ip, std::uint16_t port);
    // The datagram's length with its sender; 0 when nothing was received.
    virtual int ReceivedFrom(char* buf, int size, std::uint32_t& ip, std::uint16_t& port);
};
