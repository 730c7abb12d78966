#pragma once
// How the command server gets media relay endpoints for a session: at the
// sign-in it asks for one endpoint per relay and names each in "MCU_ITEM";
// at the session's end (sign-out, lost connection, kick-out) it gives them
// back, and the relay drops every channel, sink and whiteboard session of
// them at once.
//
// Threads: the command server's I/O thread.
#include <cstdint>
#include <string>
#include <vector>

struct CRelayItem {
    std::string address;   // dotted, for ip0 to ip2
    std::string address1;  // the second and third addresses of the set;
    std::string address2;  // empty: the first again
    std::uint16_t port = 0;
};

class IRelayAssigner {
public:
    virtual ~IRelayAssigner() = default;
    // client: the address of the session's command connection (host order),
    // the only one from which the endpoints take a sender.
    virtual std::vector<CRelayItem> OpenEndpoints(std::uint64_t session, std::uint32_t uid, std::uint32_t client) = 0;
    virtual void CloseEndpoints(std::uint64_t session) = 0;
};
