/*
 * Judges a datagram's source by two multisets, of client addresses and endpoint ports, and a set
 * of relay addresses, and counts connects to unknown channels per source. UnknownConnect feeds
 * Count, which opens a refusal in m_guesses; Refused only reads that table. All times come from
 * the caller and must be from one clock.
 */
#include "RelaySources.h"

#include <arpa/inet.h>

namespace {

std::uint32_t Dotted(const std::string& text)
{
    in_addr addr{};
    // Host byte order; 0 stands for text that does not parse, and the constructor skips such
    // cascade relays.
    return inet_pton(AF_INET, text.c_str(), &addr) == 1 ? ntohl(addr.s_addr) : 0;
}

// Sources and ports tracked for guessing at most.
constexpr std::size_t kMaxGuessers = 4096;

}  // namespace

CRelaySources::CRelaySources(const std::string& ownAddress, const std::vector<std::string>& cascadeRelays,
                             CGuessLimits limits)
    : m_limits(limits)
{
    m_relays.insert(Dotted(ownAddress));
    for (const std::string& relay : cascadeRelays)
        if (const std::uint32_t ip = Dotted(relay))
            m_relays.insert(ip);
}

void CRelaySources::AddEndpoint(std::uint32_t client, std::uint16_t port)
{
    if (client != 0)
        m_clients.insert(client);
    m_ports.insert(port);
}

void CRelaySources::RemoveEndpoint(std::uint32_t client, std::uint16_t port)
{
    // Erasing by iterator takes out one entry, so an address two sessions share stays known until
    // both have closed.
    if (auto it = m_clients.find(client); client != 0 && it != m_clients.end())
        m_clients.erase(it);
    if (auto it = m_ports.find(port); it != m_ports.end())
        m_ports.erase(it);
}

bool CRelaySources::UnknownConnect(std::uint32_t ip, std::uint16_t port, std::uint64_t now)
{
    if (m_guesses.size() >= kMaxGuessers)
        std::erase_if(m_guesses, [&](const auto& g) {
            // Entries still refused or inside their window survive the sweep.
            return now >= g.second.refusedUntil && now - g.second.windowAt >= m_limits.windowMs;
        });
    // A full table takes no new source and port; whole addresses are few.
    bool refused = false;
    if (m_guesses.size() < kMaxGuessers || m_guesses.count(Key(ip, port)))
        refused = Count(Key(ip, port), now);
    if (!IsClient(ip) && !IsRelay(ip))
        refused = Count(Key(ip, kWholeAddress), now) || refused;
    // Count stood before the || above so that an earlier refusal could not skip counting the whole
    // address.
    return refused;
}

bool CRelaySources::Count(std::uint64_t key, std::uint64_t now)
{
    CGuesses& g = m_guesses[key];
    if (now - g.windowAt >= m_limits.windowMs) {
        g.windowAt = now;
        g.count = 0;
    }
    // With the default of 64, the 65th connect within one window starts the refusal.
    if (++g.count > m_limits.unknownConnects) {
        g.refusedUntil = now + m_limits.refuseMs;
        g.count = 0;
        g.windowAt = now;
        return true;
    }
    return false;
}

bool CRelaySources::Refused(std::uint32_t ip, std::uint16_t port, std::uint64_t now) const
{
    if (m_guesses.empty())
        return false;
    return RefusedKey(Key(ip, port), now) || (!IsClient(ip) && !IsRelay(ip) && RefusedKey(Key(ip, kWholeAddress), now));
}

bool CRelaySources::RefusedKey(std::uint64_t key, std::uint64_t now) const
{
    auto it = m_guesses.find(key);
    return it != m_guesses.end() && now < it->second.refusedUntil;
}
