#include "standin/RelayAssignment.h"

namespace {

// Endpoints of one session share a port number on every relay: a file
// receiver's connect names the relay that holds the channel by its
// addresses only, so a cascaded relay reaches it at its own port number.
constexpr int kAttempts = 16;

}  // namespace

std::vector<CRelayItem> CRelayAssignment::OpenEndpoints(std::uint64_t session, std::uint32_t uid, std::uint32_t client)
{
    if (m_relays.empty())
        return {};
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::uint16_t port = m_relays.front()->OpenEndpoint(session, uid, 0, client);
        if (port == 0)
            break;
        bool all = true;
        for (std::size_t i = 1; i < m_relays.size() && all; ++i)
            all = m_relays[i]->OpenEndpoint(session, uid, port, client) == port;
        if (all && m_impostor)
            all = m_impostor->OpenEndpoint(session, uid, port, client) == port;
        if (!all) {
            CloseEndpoints(session);
            continue;
        }
        std::vector<CRelayItem> items;
        for (std::size_t i = 0; i < m_relays.size(); ++i) {
            CRelayItem item;
            item.address = m_relays[i]->Settings().address;
            item.port = port;
            if (i == 0 && m_impostor)
                item.address1 = m_impostor->Settings().address;
            items.push_back(item);
        }
        return items;
    }
    CloseEndpoints(session);
    return {};
}

void CRelayAssignment::CloseEndpoints(std::uint64_t session)
{
    for (CStandinRelay* relay : m_relays)
        relay->CloseEndpoint(session);
    if (m_impostor)
        m_impostor->CloseEndpoint(session);
}
