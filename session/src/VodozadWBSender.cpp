/*
 * Keeps one session client on one relay at a time. Connect picks the relay and makes the client,
 * CheckReconnect replaces a broken or unmade one after stepping the walk, and m_connectedIp
 * records whether the present relay has answered.
 */
#include "VodozadWBSender.h"

#include "RelayWalk.h"

CVodozadWBSender::~CVodozadWBSender()
{
    Disconnect();
}

void CVodozadWBSender::OnWBSessionConnected(std::uint32_t ip)
{
    m_connectedIp = ip;
    OnRelayConnected(ip);
}

bool CVodozadWBSender::Connect()
{
    // Disconnect keeps the index, so a later Connect resumes on the same relay; a -1 from
    // GetNextRelay starts the ring again from the first.
    if (m_relayIndex == -1)
        m_relayIndex = GetFirstRelay(m_relay);
    if (m_relayIndex == -1)
        return false;
    if (!m_client) {
        const tagAVProxy proxy = GetProxy();
        if (proxy.type != 0) {
            m_client = m_clients.CreateTCP(*this, GetSessionId(), m_relay, tagMCU_ITEM{}, proxy);
        } else {
            ApplyTransMode(m_useTcp, GetTransMode());
            m_client = m_useTcp ? m_clients.CreateTCP(*this, GetSessionId(), m_relay, tagMCU_ITEM{}, tagAVProxy{})
                                : m_clients.CreateUDP(*this, GetSessionId(), m_relay, tagMCU_ITEM{});
        }
        // Set even when the factory returned null, which lets CheckReconnect try again; an empty
        // ring at the first Connect returns earlier, and the timer's check then does nothing.
        m_wanted = true;
    }
    return m_client != nullptr;
}

void CVodozadWBSender::Disconnect()
{
    if (m_client)
        m_client->ReleaseConnections();
    m_client = nullptr;
    m_wanted = false;
    m_connectedIp = 0;
}

void CVodozadWBSender::CheckReconnect()
{
    const bool broken = m_client ? m_client->IsDisconnected() : m_wanted;
    if (!broken)
        return;
    if (m_client)
        m_client->ReleaseConnections();
    m_client = nullptr;
    m_connectedIp = 0;
    if (StepRelayWalk(m_useTcp, GetTransMode(), GetProxy().type))
        m_relayIndex = GetNextRelay(m_relayIndex, m_relay);
    Connect();
}

tagMCU_ITEM CVodozadWBSender::GetRelayAddress() const
{
    return m_connectedIp != 0 ? m_relay : tagMCU_ITEM{};
}
