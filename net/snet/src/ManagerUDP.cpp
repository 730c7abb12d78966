/*
 * Keeps one UDP receiver per distinct interface address, with a single port number shared by the
 * whole set. Connect enumerates the interfaces and fills the map, Start then runs the receivers'
 * threads, and ReleaseConnections empties the map before destroying the receivers. The lookups
 * take the same lock as these steps, so a receiver thread can ask for a socket or the port while
 * the map is in use.
 */
#include "snet/ManagerUDP.h"

#include <list>
#include <new>
#include <vector>

#include "snet/NetInterface.h"

CManagerUDP::~CManagerUDP() = default;

bool CManagerUDP::Connect(std::uint16_t port)
{
    std::list<CNetInterface*> interfaces;
    CNetInterface::Interfaces(interfaces);
    CAutoLock lock(&m_cs);
    m_usPort = port;
    // Interfaces hands over ownership of its entries, so each one is deleted here as soon as its
    // address is read.
    for (CNetInterface* i : interfaces) {
        const std::uint32_t ip = CSocket::GetIPAddress(i->GetDottedDecimal().c_str());
        delete i;
        // Zero means the text gave no address. An address already in the map keeps its receiver,
        // since replacing the pointer would leak a bound one.
        if (ip == 0 || m_mapReceivers.count(ip) != 0)
            continue;
        auto* receiver = new (std::nothrow) CUDPReceiver(*this);
        if (receiver == nullptr)
            continue;
        if (!receiver->Connect(ip, m_usPort)) {
            receiver->ReleaseConnections();
            delete receiver;
            continue;
        }
        // Port 0: the first bind fixes the port for every later interface.
        if (m_usPort == 0)
            m_usPort = receiver->GetPort();
        // With port 0, if the first bind yields 40000, the next interfaces ask for 40000 too, and
        // one that cannot bind it is left out.
        m_mapReceivers[ip] = receiver;
    }
    // One bound interface is enough: two failures out of three still give true.
    return !m_mapReceivers.empty();
}

bool CManagerUDP::Start()
{
    CAutoLock lock(&m_cs);
    for (auto& [ip, receiver] : m_mapReceivers)
        receiver->StartThread();
    return true;
}

void CManagerUDP::ReleaseConnections()
{
    std::vector<CUDPReceiver*> receivers;
    {
        CAutoLock lock(&m_cs);
        for (auto& [ip, receiver] : m_mapReceivers)
            receivers.push_back(receiver);
        m_mapReceivers.clear();
    }
    // Outside the lock: a receiver thread inside OnReceivedFrom may be
    // looking up a socket to answer from.
    for (CUDPReceiver* receiver : receivers) {
        receiver->ReleaseConnections();
        delete receiver;
    }
}

bool CManagerUDP::IsLocalIP(std::uint32_t ip)
{
    CAutoLock lock(&m_cs);
    return m_mapReceivers.count(ip) != 0;
}

SOCKET CManagerUDP::GetSocketHandle(std::uint32_t ip)
{
    CAutoLock lock(&m_cs);
    if (m_mapReceivers.empty())
        return INVALID_SOCKET;
    auto it = m_mapReceivers.find(ip);
    // An address without a receiver falls back to the map's first entry, so a caller gets
    // INVALID_SOCKET from here only when the map is empty.
    if (it == m_mapReceivers.end())
        it = m_mapReceivers.begin();
    return it->second->GetSocket();
}

std::uint16_t CManagerUDP::GetPort()
{
    CAutoLock lock(&m_cs);
    return m_usPort;
}
