// Which sources an endpoint takes datagrams and connections from (see
// RelaySources.h).
#include "RelayEndpoint.h"

bool CRelayEndpoint::FromClient(std::uint32_t ip, std::uint16_t port)
{
    if (m_client == 0)
        return true;
    // The address is checked before the port is pinned, so a datagram from elsewhere cannot fix
    // m_clientPort and shut the client out.
    if (ip != m_client) {
        Drop("sender datagram from another address than the endpoint's client");
        return false;
    }
    // The client's media socket is one per process: the first port heard
    // stays the endpoint's.
    if (m_clientPort == 0)
        m_clientPort = port;
    if (port != m_clientPort) {
        Drop("sender datagram from another port than the endpoint's client");
        return false;
    }
    return true;
}

bool CRelayEndpoint::RoomForSource(ELegRole role, std::uint32_t ip, std::uint16_t port)
{
    if (m_core.Sources().IsRelayEndpoint(ip, port))
        return true;
    std::uint32_t n = 0;
    // Legs are counted per role, so those of another role do not use up this allowance; a TCP
    // leg's address comes from its connection.
    for (const auto& [key, leg] : m_legs)
        if (leg->role == role && (leg->tcp ? leg->tcp->RemoteIp() : leg->ip) == ip)
            ++n;
    // With the default of 128, a source holding 127 legs of this role passes and one holding 128
    // does not.
    if (n < m_core.Settings().maxLegsPerSource)
        return true;
    Drop("cap: sinks and whiteboard sessions per source");
    return false;
}

// Looser than FromClient: clients may use several ports here, while a relay must match by address
// and port.
bool CRelayEndpoint::FromReceiverSide(std::uint32_t ip, std::uint16_t port)
{
    const CRelaySources& sources = m_core.Sources();
    if (m_client == 0 || ip == m_client || sources.IsClient(ip) || sources.IsRelayEndpoint(ip, port))
        return true;
    Drop("datagram from an address that is no signed-in client");
    return false;
}
