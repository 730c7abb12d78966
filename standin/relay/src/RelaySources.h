#pragma once
// Who may speak to the relay's endpoints. Relay datagrams carry no
// credential, so the relay goes by what it can see, the source address: the
// addresses of the signed-in sessions' command connections (an endpoint
// takes its sender's side only from its own session's address), the
// relay's own address and those of the set's other relays (cascades), and
// nothing else. A source that keeps connecting to channels the relay does
// not hold is guessing ids: it is refused for a while, by its address and
// port, and by its whole address unless a signed-in client or a relay has
// that address too (they are not locked out with it).
//
// Threads: the relay's I/O thread only.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class CRelaySources {
public:
    // Connects to unknown channels a source may send in a window before it
    // is refused for refuseMs.
    struct CGuessLimits {
        std::uint32_t unknownConnects = 64;
        std::uint32_t windowMs = 10000;
        std::uint32_t refuseMs = 30000;
    };

    CRelaySources(const std::string& ownAddress, const std::vector<std::string>& cascadeRelays, CGuessLimits limits);

    // An endpoint opens at port for a session from client and closes (client
    // 0: an endpoint without a session, which checks no address).
    void AddEndpoint(std::uint32_t client, std::uint16_t port);
    void RemoveEndpoint(std::uint32_t client, std::uint16_t port);
    bool IsClient(std::uint32_t ip) const { return m_clients.count(ip) != 0; }
    // The relay itself or another relay of its set.
    bool IsRelay(std::uint32_t ip) const { return m_relays.count(ip) != 0; }
    // An endpoint of the set's relays: one session has the same port number
    // on each, so a cascade comes from a relay's address at a port that has
    // an endpoint here too.
    bool IsRelayEndpoint(std::uint32_t ip, std::uint16_t port) const { return IsRelay(ip) && m_ports.count(port) != 0; }

    // A connect from ip and port named a channel that is not held: counted;
    // true when the source is refused from now on.
    bool UnknownConnect(std::uint32_t ip, std::uint16_t port, std::uint64_t now);
    bool Refused(std::uint32_t ip, std::uint16_t port, std::uint64_t now) const;

private:
    struct CGuesses {
        std::uint64_t windowAt = 0;
        std::uint32_t count = 0;
        std::uint64_t refusedUntil = 0;
    };

    // Keys: address and port, or the address alone (port bits all set).
    static std::uint64_t Key(std::uint32_t ip, std::uint32_t port) { return std::uint64_t{ip} << 32 | port; }
    static constexpr std::uint32_t kWholeAddress = 0xFFFFFFFFu;
    bool Count(std::uint64_t key, std::uint64_t now);
    bool RefusedKey(std::uint64_t key, std::uint64_t now) const;

    CGuessLimits m_limits;
    std::multiset<std::uint32_t> m_clients;
    std::multiset<std::uint16_t> m_ports;
    std::set<std::uint32_t> m_relays;
    std::map<std::uint64_t, CGuesses> m_guesses;
};
