#pragma once
// The select loop: one thread per process, shared by every user in it (the
// server connection, the media transport, the streaming clients).
//
// Threads: every WantReading, WantWriting, OnRead and OnWrite of a registered
// object runs on the loop thread while it holds the registry lock. Handlers
// may register and remove sockets (the lock is re-entrant for the loop
// thread); any other thread may too, and then waits until the handler call
// under way has finished. After RemoveIOEvent returns, the loop does not call
// the removed object again.
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "base/CritSec.h"
#include "base/Thread.h"
#include "snet/IOEvent.h"
#include "snet/IOEventSelect.h"

class KVSNET_API CIOEventManager : public CIOEventSelect, public CThread {
public:
    // Counted: every user pairs CreateInstance with FreeInstance, and the loop
    // stops, forgetting its registrations, only at the last FreeInstance.
    // True when an instance exists afterwards. Never call FreeInstance from a
    // handler (the loop thread cannot join itself).
    static bool CreateInstance();
    static void FreeInstance();
    static CIOEventManager* Instance();

    // Registers obj for s, replacing any registration of the same handle.
    // Nothing happens when no loop exists.
    static void AddIOEvent(SOCKET s, CIOEvent* obj);
    // Ignores INVALID_SOCKET and does nothing when no loop exists.
    static void RemoveIOEvent(SOCKET s);
    // Any thread: the loop looks at its objects again at once (for example
    // after data was queued for sending) instead of at the next cycle.
    static void WakeUp();

    ~CIOEventManager() override;

    bool Connect() override;
    void ReleaseConnections() override;

protected:
    bool OnReadEvent(SOCKET s) override;
    bool OnWriteEvent(SOCKET s) override;
    void ThreadProcMain() override;

private:
    CIOEventManager();
    bool PendingEvents();
    bool Dispatch(SOCKET s, bool read);
    void Add(SOCKET s, CIOEvent* obj);
    void Remove(SOCKET s, const CIOEvent* onlyIf);
    friend void SNetRemoveIOEventIf(SOCKET s, const CIOEvent* obj);

    std::atomic<bool> m_bStop{false};
    CCritSec m_csRegistry;
    std::map<SOCKET, CIOEvent*> m_mapEvents;
    std::uint64_t m_version = 0;  // changes with every registration or removal
    std::vector<std::pair<SOCKET, CIOEvent*>> m_snapshot;  // loop thread only
};
