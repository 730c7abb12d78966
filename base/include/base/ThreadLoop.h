#pragma once
// The one way work changes threads in this suite. Where the original posted a
// window message or set a window timer, the code posts a call to, or sets a
// timer on, the loop of the thread that owns the object.
//
// Threads: Post, SetTimer and KillTimer may be called from any thread; the
// calls and timer callbacks run on the loop's own thread, in posting order.
#include <cstdint>
#include <functional>

#include "base/KVBaseExport.h"

class KVBASE_API IThreadLoop {
public:
    using TimerId = std::uint32_t;  // 0 is never a valid timer

    virtual ~IThreadLoop() = default;
    // Queues fn to run on the loop's thread.
    virtual void Post(std::function<void()> fn) = 0;
    // fn runs on the loop's thread every intervalMs (once when !repeat), as
    // measured by the base library's clock (GetTimestamp, test clock aware).
    virtual TimerId SetTimer(std::uint32_t intervalMs, std::function<void()> fn, bool repeat = true) = 0;
    virtual void KillTimer(TimerId id) = 0;
};

// The current thread's loop (null when the thread has none). The user-interface
// thread's loop is registered by the window layer; worker threads and tests
// register their own.
KVBASE_API IThreadLoop* GetCurrentThreadLoop();
KVBASE_API void SetCurrentThreadLoop(IThreadLoop* loop);

// The user-interface thread's loop, for code that must reach that thread
// from a worker (null until the window layer registers it). Any thread.
KVBASE_API IThreadLoop* GetMainThreadLoop();
KVBASE_API void SetMainThreadLoop(IThreadLoop* loop);

// Makes loop the current thread's loop for a scope and restores the previous
// one after it.
class CScopedThreadLoop {
public:
    explicit CScopedThreadLoop(IThreadLoop* loop) : m_previous(GetCurrentThreadLoop()) { SetCurrentThreadLoop(loop); }
    ~CScopedThreadLoop() { SetCurrentThreadLoop(m_previous); }
    CScopedThreadLoop(const CScopedThreadLoop&) = delete;
    CScopedThreadLoop& operator=(const CScopedThreadLoop&) = delete;

private:
    IThreadLoop* m_previous;
};
