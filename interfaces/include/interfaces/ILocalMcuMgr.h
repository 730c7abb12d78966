#pragma once
// The in-process media relay of the media transport library. The server
// connection library starts it when the server first reports the client's
// public address and stops it when the session is released.
#include <cstdint>

#include "interfaces/KVExport.h"

class KV_INTERFACE ILocalMcuMgr {
public:
    // Stops the relay and deletes it; the pointer is invalid afterwards.
    virtual void ReleaseConnections() = 0;
    // The port of the relay's UDP endpoint (its TCP server listens on the
    // same number); 0 when the endpoint is closed.
    virtual std::uint16_t GetUDPPort() = 0;

protected:
    ~ILocalMcuMgr() = default;
};

// Creates and starts the relay. The port argument is not used: the system
// chooses a free one. Null when the relay cannot be started, and while
// another relay lives in this process (one media socket per process).
KVLIBMC_API ILocalMcuMgr* CreateLocalMcuMgr(std::uint16_t port);
