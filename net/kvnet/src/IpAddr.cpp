// The two address conversions KVNet exports.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>

#include "kvnet/ITcpClient.h"

// Prints a host-order address from its highest byte down: 0x7F000001 gives 127.0.0.1. The longest
// text has 15 characters, which fills the array with its terminator.
std::string GetIpAddr(std::uint32_t ip)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (ip >> 24) & 255u, (ip >> 16) & 255u, (ip >> 8) & 255u, ip & 255u);
    return text;
}

// Dotted text is converted directly; other names go to the resolver, which may block, and its
// first IPv4 result is used. Returns 0 on failure.
std::uint32_t GetIpAddr(const std::string& host)
{
    in_addr dotted{};
    if (inet_pton(AF_INET, host.c_str(), &dotted) == 1)
        return ntohl(dotted.s_addr);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return 0;
    std::uint32_t ip = 0;
    if (result->ai_family == AF_INET && result->ai_addr)
        ip = ntohl(reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(result);
    return ip;
}
