#pragma once
// The poller under the select loop. It waits with poll(), so the number of
// sockets has no upper limit, and it holds a wake-up descriptor so that
// another thread can end a wait at once.
#include <poll.h>

#include <atomic>
#include <unordered_map>
#include <vector>

#include "snet/KVLibSNetExport.h"

class KVSNET_API CIOEventSelect {
public:
    CIOEventSelect();
    virtual ~CIOEventSelect();
    CIOEventSelect(const CIOEventSelect&) = delete;
    CIOEventSelect& operator=(const CIOEventSelect&) = delete;

    // Makes the wake-up descriptor; false when the system has none to give.
    virtual bool Connect();
    virtual void ReleaseConnections();
    // Adds the socket to this cycle's read and/or write interest; a socket is
    // kept once. True when it is now in at least one of them.
    virtual bool AddEvent(SOCKET s, bool read, bool write);
    // Waits up to timeoutMs (-1: until woken) for the sockets of this cycle,
    // dispatches the ready ones to OnReadEvent / OnWriteEvent and empties the
    // interest. True when any dispatch returned true.
    virtual bool PollingEvents(int timeoutMs);
    // Empties the interest.
    virtual void Reset();
    // Any thread: ends the current wait at once, or makes the next one not
    // wait.
    void Wake();

protected:
    virtual bool OnReadEvent(SOCKET s) = 0;
    virtual bool OnWriteEvent(SOCKET s) = 0;

private:
    void DrainWake();

    std::vector<pollfd> m_fds;  // [0] is the wake-up descriptor
    std::unordered_map<SOCKET, std::size_t> m_index;  // socket -> its slot in m_fds
    std::vector<pollfd> m_ready;
    int m_wakeFd = -1;
    std::atomic<bool> m_bWaiting{false};
    std::atomic<bool> m_bWoken{false};
};
