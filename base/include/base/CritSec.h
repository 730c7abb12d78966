#pragma once
// The lock of the suite: shared state is guarded by a CCritSec member taken
// with a CAutoLock on the stack.
#include <mutex>

#include "base/KVBaseExport.h"

// A critical section: created unlocked, re-entrant for the owning thread.
class KVBASE_API CCritSec {
public:
    CCritSec();
    virtual ~CCritSec();
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    void Lock();
    void Unlock();

private:
    std::recursive_mutex m_mutex;
};

// Holds a critical section for the lifetime of the scope.
class KVBASE_API CAutoLock {
public:
    explicit CAutoLock(CCritSec* cs) : m_cs(cs) { if (m_cs) m_cs->Lock(); }
    ~CAutoLock() { if (m_cs) m_cs->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CCritSec* m_cs;
};
