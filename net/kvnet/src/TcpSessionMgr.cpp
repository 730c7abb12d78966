/*
 * Holds the server's sessions keyed by their interface pointer. DoCheck and ReleaseAll release
 * what they take out, whereas RemoveSession leaves the release to its caller.
 */
#include "TcpSessionMgr.h"

#include <vector>

#include "TcpSession.h"

namespace kvnet::internal {

CTcpSessionMgr::~CTcpSessionMgr()
{
    ReleaseAll();
}

void CTcpSessionMgr::AddSession(CTcpSession* session)
{
    CAutoLock lock(&m_lock);
    m_sessions.emplace(static_cast<ITcpSession*>(session), session);
}

bool CTcpSessionMgr::RemoveSession(ITcpSession* session)
{
    CAutoLock lock(&m_lock);
    return m_sessions.erase(session) == 1;
}

void CTcpSessionMgr::DoCheck()
{
    std::vector<CTcpSession*> closed;
    {
        CAutoLock lock(&m_lock);
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            if (it->second->IsClosed()) {
                closed.push_back(it->second);
                // erase returns the following entry, so the loop never steps from a removed one.
                it = m_sessions.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (CTcpSession* session : closed)
        session->Release();
}

void CTcpSessionMgr::ReleaseAll()
{
    std::map<ITcpSession*, CTcpSession*> sessions;
    {
        CAutoLock lock(&m_lock);
        // Emptying the table in one step means a second call, such as the destructor's, finds no
        // session to release twice.
        sessions.swap(m_sessions);
    }
    for (auto& entry : sessions)
        entry.second->Release();
}

}  // namespace kvnet::internal
