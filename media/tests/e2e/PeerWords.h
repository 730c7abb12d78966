#pragma once
// The words of mediapeer's stream and board commands: dotted addresses,
// relay address sets (<ip0> <ip1> <ip2> <port>) and proxies (<type> <host>
// <port> <user> <password>, "-" for none).
#include <arpa/inet.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace peerwords {

inline std::uint32_t Ip(const std::string& dotted)
{
    in_addr a{};
    return ::inet_pton(AF_INET, dotted.c_str(), &a) == 1 ? ntohl(a.s_addr) : 0;
}

inline std::string Dotted(std::uint32_t ip)
{
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 255) + "." + std::to_string((ip >> 8) & 255) +
           "." + std::to_string(ip & 255);
}

struct Set {
    std::uint32_t ip[3] = {};
    std::uint16_t port = 0;
};

inline Set ReadSet(std::istringstream& in)
{
    Set s;
    std::string a, b, c;
    unsigned port = 0;
    in >> a >> b >> c >> port;
    s.ip[0] = Ip(a);
    s.ip[1] = Ip(b);
    s.ip[2] = Ip(c);
    s.port = static_cast<std::uint16_t>(port);
    return s;
}

struct Proxy {
    int type = 0;
    std::string host, user, password;
    std::uint16_t port = 0;
};

inline Proxy ReadProxy(std::istringstream& in)
{
    Proxy p;
    unsigned port = 0;
    if (in >> p.type >> p.host >> port >> p.user >> p.password)
        p.port = static_cast<std::uint16_t>(port);
    else
        p = Proxy();
    if (p.user == "-")
        p.user.clear();
    if (p.password == "-")
        p.password.clear();
    return p;
}

}  // namespace peerwords
