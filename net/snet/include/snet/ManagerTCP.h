#pragma once
// A small server that runs the accepting side of the handshake for every new
// connection and asks its owner whether to keep it.
//
// Threads: OnManagerTCPNotifyValidate runs on the select-loop thread; Release,
// GetPort and DoCheck on the owner's thread.
#include <cstdint>

#include "snet/KVLibSNetExport.h"

class KVSNET_API IManagerTCPNotify {
public:
    // The request of a new connection (data null when len is 0). True: the
    // owner now owns s and answers the handshake (8 bytes: the requested type
    // and a data length of 0), then frames. False: the manager closes s.
    virtual bool OnManagerTCPNotifyValidate(SOCKET s, std::uint32_t type, void* data, int len) = 0;

protected:
    virtual ~IManagerTCPNotify() = default;
};

class KVSNET_API IManagerTCP {
public:
    // Stops listening, releases every pending handshake and deletes the
    // manager. Connections already handed over are not touched.
    virtual void Release() = 0;
    virtual std::uint16_t GetPort() = 0;
    // Releases every handshake that failed, was handed over, or began more
    // than 60000 ms ago. The owner calls it periodically.
    virtual void DoCheck() = 0;

protected:
    virtual ~IManagerTCP() = default;
};

// At most this many connections wait for their request at once; more are
// closed as they arrive.
inline constexpr int kManagerTCPMaxPending = 256;

// Port 0: one the system chooses. Null when listening cannot be started.
KVSNET_API IManagerTCP* CreateManagerTCP(std::uint16_t port, IManagerTCPNotify& notify);
