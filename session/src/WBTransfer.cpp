/*
 * Keeps one session client going by polling: Open makes the first attempt, and CheckReconnect
 * releases a broken client and lets Reconnect choose the next way before Connect tries it. Connect
 * reads the shared m_directMode, m_useTcp and the two relays, while m_wanted tells an attempt that
 * gave no client from one that was not made.
 */
#include "WBTransfer.h"

#include "AnnouncedRelay.h"
#include "RelayWalk.h"

CWBTransfer::~CWBTransfer()
{
    Disconnect();
}

void CWBTransfer::OnWBSessionConnected(std::uint32_t ip)
{
    m_connectedIp = ip;
    OnPeerConnected(ip);
}

bool CWBTransfer::Open(std::uint32_t channelId, std::uint32_t peerUid)
{
    m_channelId = channelId;
    m_peerUid = peerUid;
    if (channelId == 0 || peerUid == 0)
        return false;
    // The result can be dropped: a null client leaves m_wanted set, and the next CheckReconnect
    // moves on. An attempt in direct mode does not use the own relay, which is fetched after it.
    Connect();
    m_relayIndex = GetFirstRelay(m_ownRelay);
    return true;
}

bool CWBTransfer::Connect()
{
    if (m_client)
        return true;
    if (m_directMode) {
        m_client = m_useTcp ? m_clients.CreateP2PTCP(*this, m_channelId, m_peerUid)
                            : m_clients.CreateP2P(*this, m_channelId, m_peerUid);
        m_wanted = true;
        return m_client != nullptr;
    }
    // Relay mode waits for the inviter's relay.
    if (IsEmptyMCU(m_peerRelay))
        return false;
    const tagAVProxy proxy = GetProxy();
    if (proxy.type != 0) {
        m_client = m_clients.CreateTCP(*this, m_channelId, m_peerRelay, m_ownRelay, proxy);
    } else {
        ApplyTransMode(m_useTcp, GetTransMode());
        m_client = m_useTcp ? m_clients.CreateTCP(*this, m_channelId, m_peerRelay, m_ownRelay, tagAVProxy{})
                            : m_clients.CreateUDP(*this, m_channelId, m_peerRelay, m_ownRelay);
    }
    m_wanted = true;
    return m_client != nullptr;
}

void CWBTransfer::Disconnect()
{
    m_useTcp = true;
    if (m_client)
        m_client->ReleaseConnections();
    m_client = nullptr;
    m_wanted = false;
    m_connectedIp = 0;
}

void CWBTransfer::CheckReconnect()
{
    const bool broken = m_client ? m_client->IsDisconnected() : m_wanted;
    if (!broken)
        return;
    // Disconnect would not do here: it sets m_useTcp back to true, and Reconnect needs to know
    // which transport has just failed.
    if (m_client)
        m_client->ReleaseConnections();
    m_client = nullptr;
    m_wanted = false;
    m_connectedIp = 0;
    Reconnect();
}

void CWBTransfer::Reconnect()
{
    if (m_directMode) {
        if (m_useTcp) {
            m_useTcp = false;
            Connect();
            return;
        }
        m_directMode = false;
        m_useTcp = true;
        // Direct mode is already off, so an address that arrives during this call is joined at
        // once and the Connect below finds the client.
        OnDirectFailed();
        // An address that came while the direct way was tried is joined now;
        // without one the next attempt waits for it.
        Connect();
        return;
    }
    if (StepRelayWalk(m_useTcp, GetTransMode(), GetProxy().type))
        m_relayIndex = GetNextRelay(m_relayIndex, m_ownRelay);
    Connect();
}

void CWBTransfer::SetPeerAddress(const tagMCU_ITEM& mcu)
{
    if (SameRelay(m_peerRelay, mcu))
        return;
    m_peerRelay = mcu;
    if (m_directMode)
        return;
    Disconnect();
    Connect();
}
