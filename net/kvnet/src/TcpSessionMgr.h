#pragma once
// The server's table of the sessions it keeps. Sessions are taken out under
// the lock and released after it is let go: a release waits for that
// session's thread, which may itself be waiting for the lock in RemoveSession.
#include <map>

#include "base/CritSec.h"
#include "kvnet/ITcpServer.h"

namespace kvnet::internal {

class CTcpSession;

class CTcpSessionMgr {
public:
    CTcpSessionMgr() = default;
    CTcpSessionMgr(const CTcpSessionMgr&) = delete;
    CTcpSessionMgr& operator=(const CTcpSessionMgr&) = delete;
    virtual ~CTcpSessionMgr();

    void AddSession(CTcpSession* session);
    // Takes the entry out without releasing the session.
    bool RemoveSession(ITcpSession* session);
    // Releases and takes out every session that IsClosed.
    void DoCheck();
    void ReleaseAll();

private:
    CCritSec m_lock;
    std::map<ITcpSession*, CTcpSession*> m_sessions;
};

}  // namespace kvnet::internal
