/*
 * Keeps the counters, ids and memory limits that endpoints share, and forwards the notices of TCP
 * connections to the endpoint that owns them. An endpoint enters a route before it starts a
 * connection, and OnClosed removes it. Routes hold weak pointers, so a notice that arrives after
 * its endpoint is gone finds no owner.
 */
#include "RelayCore.h"

#include "RelayEndpoint.h"

CRelayCore::CRelayCore(boost::asio::io_context& io, const CRelaySettings& settings, CStandinLog& log)
    : m_io(io),
      m_settings(settings),
      m_log(log),
      m_memory(settings.heldBytes),
      m_budget(settings.heldBytes),
      m_sources(settings.address, settings.cascadeRelays,
                {settings.unknownConnectsPerSource, settings.unknownConnectWindowMs, settings.refuseMs}),
      m_random(std::random_device{}())
{
    // First frames are a few dozen bytes; later frames are media frames.
    m_limits.frameCap = settings.tcpFrameLength;
    m_limits.pauseBytes = settings.sinkQueueBytes;
    // Set well above the pause mark: with a sink queue of 100 bytes and frames of 50, pauseBytes
    // is 100 and closeBytes is 450.
    m_limits.closeBytes = settings.sinkQueueBytes * 4 + settings.tcpFrameLength;
}

std::uint32_t CRelayCore::NewId()
{
    std::uint32_t id = 0;
    while (id == 0)
        id = static_cast<std::uint32_t>(m_random());
    return id;
}

void CRelayCore::Drop(const std::string& reason)
{
    ++m_dropped[reason];
    m_log.Once("relay", reason, "relay: " + reason);
}

std::shared_ptr<CRelayEndpoint> CRelayCore::Owner(std::uint64_t connection)
{
    auto it = m_routes.find(connection);
    return it == m_routes.end() ? nullptr : it->second.lock();
}

void CRelayCore::OnHandshake(CFrameConnection& connection, std::uint32_t type, const std::string& data)
{
    if (auto owner = Owner(connection.Id()))
        owner->OnFirstFrame(connection, type, data);
    else
        connection.CloseNow("the endpoint closed");
}

void CRelayCore::OnFrame(CFrameConnection& connection, const char* data, std::uint32_t len)
{
    if (auto owner = Owner(connection.Id()))
        owner->OnTcpFrame(connection, data, len);
}

void CRelayCore::OnHeld(CFrameConnection& connection, std::size_t bytes)
{
    // Unfinished frames of all connections together stay within the
    // relay's memory; the newest connections holding some go first.
    for (std::uint64_t victim : m_budget.Update(connection.Id(), bytes)) {
        Drop("unfinished TCP frames over the relay's memory");
        // The reporting connection is at hand and is closed directly. Other victims are known here
        // only by id, so their owner must find them.
        if (victim == connection.Id())
            connection.CloseNow("over the budget");
        else if (auto owner = Owner(victim))
            owner->CloseConnection(victim);
    }
}

void CRelayCore::OnClosed(CFrameConnection& connection, const std::string&)
{
    m_budget.Remove(connection.Id());
    // The owner is looked up before its route is erased; the other way round the endpoint would
    // not learn of the close.
    auto owner = Owner(connection.Id());
    m_routes.erase(connection.Id());
    if (owner)
        owner->OnTcpClosed(connection);
}
