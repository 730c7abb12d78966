#pragma once
// The one way work changes threads in this suite. Where the original posted a
// window message or set a window timer, the code posts a call to, or sets a
// timer on, the loop of the thread that owns the object.
//
// Threads: Post, SetTimer and KillTimer may be called from any thread; the
// calls and timer callbacks run on the loop's own thread, in posting order.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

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

// CLoopToken: the one guarded post, a lifetime token for deferred work. An
// object that defers work to a loop posts its calls and sets its timers
// through a token of its own instead of on the loop itself; whatever is
// still queued or due when the token goes (or is cancelled) is dropped, so
// that no call reaches an owner that is gone. The owner declares the token
// as its last member, so that it goes first, or cancels it where its
// shutdown begins.
//
// Threads: Post, SetTimer and KillTimer from any thread. Cancel and the
// destructor on the loop's thread, where the dropped calls would have run;
// the loop outlives the token.
class KVBASE_API CLoopToken {
public:
    explicit CLoopToken(IThreadLoop& loop);
    ~CLoopToken();
    CLoopToken(const CLoopToken&) = delete;
    CLoopToken& operator=(const CLoopToken&) = delete;

    IThreadLoop& Loop() const { return m_loop; }
    void Post(std::function<void()> fn);
    IThreadLoop::TimerId SetTimer(std::uint32_t intervalMs, std::function<void()> fn, bool repeat = true);
    void KillTimer(IThreadLoop::TimerId id);
    // Drops every call still queued, kills every timer set through the
    // token and refuses what comes later: the owner is gone.
    void Cancel();

    struct State;
    // Tells, also once the owner is gone, whether it is still there: for a
    // call that may end its owner midway (a notification whose receiver
    // releases the object that sent it).
    class KVBASE_API CLife {
    public:
        bool Alive() const;

    private:
        friend class CLoopToken;
        explicit CLife(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        std::shared_ptr<State> m_state;
    };
    CLife Life() const { return CLife(m_state); }

private:
    IThreadLoop& m_loop;
    std::shared_ptr<State> m_state;
};

// CCoalescedPost: one call on the loop for any number of requests made
// before it runs, through a token of its own: a burst of records from a
// network thread becomes one refresh, which reads the state as it is when it
// runs. A request made while the call runs posts the next one.
//
// Threads: Request from any thread; fn runs on the loop's thread. Destroyed
// on the loop's thread, which drops a call still queued.
class CCoalescedPost {
public:
    CCoalescedPost(IThreadLoop& loop, std::function<void()> fn) : m_fn(std::move(fn)), m_token(loop) {}

    void Request()
    {
        if (m_pending.exchange(true, std::memory_order_acq_rel))
            return;
        m_token.Post([this] {
            m_pending.store(false, std::memory_order_release);
            m_fn();
        });
    }

private:
    std::function<void()> m_fn;
    std::atomic<bool> m_pending{false};
    CLoopToken m_token;
};
