/*
 * Accepts connections and keeps a CSocketServer for each in m_mapPending, keyed by descriptor,
 * while its handshake runs. A completed handshake goes to m_rNotify, which accepts or refuses the
 * socket. Records leave the map under m_cs but are released after the lock is dropped, by
 * OnAccept, DoCheck or Release.
 */
#include "ManagerTCP.h"

#include <unistd.h>

#include <new>
#include <vector>

CManagerTCP::CManagerTCP(IManagerTCPNotify& notify) : m_rNotify(notify) {}

CManagerTCP::~CManagerTCP() = default;

bool CManagerTCP::Start(std::uint16_t port)
{
    if (Connect(port))
        return true;
    ReleaseConnections();
    return false;
}

// Erasing under the lock gives each record to exactly one caller, which then has to release it.
std::vector<CSocketServer*> CManagerTCP::TakeOut(bool all)
{
    std::vector<CSocketServer*> out;
    CAutoLock lock(&m_cs);
    for (auto it = m_mapPending.begin(); it != m_mapPending.end();) {
        if (all || it->second->IsExpired()) {
            out.push_back(it->second);
            it = m_mapPending.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

void CManagerTCP::Release()
{
    // The listener goes first: a connection accepted after the map was emptied would leave a
    // record that nobody releases. The manager deletes itself, so the pointer is dead after this
    // call.
    ReleaseConnections();
    for (CSocketServer* server : TakeOut(true))
        server->ReleaseConnections();
    delete this;
}

std::uint16_t CManagerTCP::GetPort()
{
    return CTCPListener::GetPort();
}

void CManagerTCP::DoCheck()
{
    for (CSocketServer* server : TakeOut(false))
        server->ReleaseConnections();
}

void CManagerTCP::OnAccept(SOCKET s)
{
    // Unanswered connections are capped: a flood of silent peers costs a
    // bounded number of descriptors. Finished and expired ones go first.
    std::vector<CSocketServer*> done;
    bool full = false;
    {
        CAutoLock lock(&m_cs);
        int waiting = 0;
        for (auto it = m_mapPending.begin(); it != m_mapPending.end();) {
            if (it->second->IsExpired()) {
                done.push_back(it->second);
                it = m_mapPending.erase(it);
                continue;
            }
            // Only records still pending count towards the cap; one that has finished but not
            // expired stays in the map without taking a place.
            if (it->second->IsPending())
                ++waiting;
            ++it;
        }
        full = waiting >= kManagerTCPMaxPending;
    }
    // On the loop thread, inside the listener's handler: releasing here
    // cannot race with the loop running these objects.
    for (CSocketServer* server : done)
        server->ReleaseConnections();
    if (full) {
        ::close(s);
        return;
    }
    auto* server = new (std::nothrow) CSocketServer(*this);
    if (server == nullptr) {
        ::close(s);
        return;
    }
    {
        CAutoLock lock(&m_cs);
        auto found = m_mapPending.find(s);
        // By now done holds records already released above, so both branches clear it; otherwise
        // the loop below would release them twice.
        if (found != m_mapPending.end()) {
            // A handed-over handshake whose descriptor number came back: the
            // old record is finished, the number now names the new socket.
            done.clear();
            done.push_back(found->second);
            m_mapPending.erase(found);
        } else {
            done.clear();
        }
        m_mapPending[s] = server;
    }
    for (CSocketServer* old : done)
        old->ReleaseConnections();
    // Called after the record is in the map, so that Release and the expiry sweeps can find it,
    // and outside m_cs, so callbacks do not run under that lock.
    server->Connect(s);
}

bool CManagerTCP::OnSocketServerConnected(CSocketServer*, SOCKET s, std::uint32_t type, void* data, int len)
{
    // On true the socket belongs to the notify object; on false it is closed here. The record
    // stays in the map either way, until a sweep or Release takes it.
    if (m_rNotify.OnManagerTCPNotifyValidate(s, type, len > 0 ? data : nullptr, len))
        return true;
    ::close(s);
    return false;
}

// Nothing is released here because the caller is the record itself, still running; a later sweep
// removes it.
void CManagerTCP::OnSocketServerFailed(CSocketServer*) {}

IManagerTCP* CreateManagerTCP(std::uint16_t port, IManagerTCPNotify& notify)
{
    auto* manager = new (std::nothrow) CManagerTCP(notify);
    if (manager == nullptr)
        return nullptr;
    if (!manager->Start(port)) {
        // Release rather than delete, so this path runs the same teardown; ReleaseConnections is
        // then called a second time after the one in Start.
        manager->Release();
        return nullptr;
    }
    return manager;
}
