#pragma once
#include <map>
#include <vector>

#include "base/CritSec.h"
#include "snet/ManagerTCP.h"
#include "snet/SocketServer.h"
#include "snet/TCPListener.h"

// The server behind IManagerTCP. The pending map holds every handshake from
// its accept until a check finds it finished or expired.
class CManagerTCP : public CTCPListener, public CSocketServerNotify, public IManagerTCP {
public:
    explicit CManagerTCP(IManagerTCPNotify& notify);

    bool Start(std::uint16_t port);

    void Release() override;
    std::uint16_t GetPort() override;
    void DoCheck() override;

    bool OnSocketServerConnected(CSocketServer* server, SOCKET s, std::uint32_t type, void* data,
                                 int len) override;
    void OnSocketServerFailed(CSocketServer* server) override;

protected:
    ~CManagerTCP() override;
    void OnAccept(SOCKET s) override;

private:
    // Takes the finished (all = false) or all handshakes out of the map; the
    // caller releases them without the manager's lock, since releasing waits
    // for the loop, which may be inside OnAccept waiting for that lock.
    std::vector<CSocketServer*> TakeOut(bool all);

    IManagerTCPNotify& m_rNotify;
    CCritSec m_cs;
    std::map<SOCKET, CSocketServer*> m_mapPending;
};
