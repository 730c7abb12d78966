/*
 * Keeps one pointer per thread to its current loop and one process-wide pointer to the main loop,
 * and ties posted functions and timers to the life of a token. Callbacks handed to the loop hold a
 * shared reference to the token's state and test its alive flag when they run, so one that
 * outlives the token does nothing. Cancel, which the destructor also calls, clears that flag first
 * and then kills the timers still recorded.
 */
#include "base/ThreadLoop.h"

#include <atomic>
#include <mutex>
#include <set>

namespace {

thread_local IThreadLoop* t_currentLoop = nullptr;
std::atomic<IThreadLoop*> g_mainLoop{nullptr};

}  // namespace

IThreadLoop* GetCurrentThreadLoop()
{
    return t_currentLoop;
}

void SetCurrentThreadLoop(IThreadLoop* loop)
{
    t_currentLoop = loop;
}

IThreadLoop* GetMainThreadLoop()
{
    return g_mainLoop.load(std::memory_order_acquire);
}

void SetMainThreadLoop(IThreadLoop* loop)
{
    g_mainLoop.store(loop, std::memory_order_release);
}

struct CLoopToken::State {
    std::atomic<bool> alive{true};
    std::mutex lock;
    std::set<IThreadLoop::TimerId> timers;  // under lock: set and not yet killed or fired once
};

CLoopToken::CLoopToken(IThreadLoop& loop) : m_loop(loop), m_state(std::make_shared<State>()) {}

CLoopToken::~CLoopToken()
{
    Cancel();
}

void CLoopToken::Post(std::function<void()> fn)
{
    if (!m_state->alive.load(std::memory_order_acquire))
        return;
    // Captures the shared state and not the token, so the function may run after the token is
    // gone. The flag is tested again because Cancel can come between posting and running.
    m_loop.Post([state = m_state, fn = std::move(fn)] {
        if (state->alive.load(std::memory_order_acquire))
            fn();
    });
}

IThreadLoop::TimerId CLoopToken::SetTimer(std::uint32_t intervalMs, std::function<void()> fn, bool repeat)
{
    if (!m_state->alive.load(std::memory_order_acquire))
        return 0;
    // A one-shot timer forgets its id when it fires; one that fires on the
    // loop's thread before its id is registered here leaves a spent id
    // behind, which KillTimer and Cancel hand to the loop harmlessly.
    auto id = std::make_shared<std::atomic<IThreadLoop::TimerId>>(0);
    const IThreadLoop::TimerId set = m_loop.SetTimer(
        intervalMs,
        [state = m_state, id, repeat, fn = std::move(fn)] {
            if (!state->alive.load(std::memory_order_acquire))
                return;
            if (!repeat) {
                std::lock_guard<std::mutex> g(state->lock);
                state->timers.erase(id->load());
            }
            fn();
        },
        repeat);
    id->store(set);
    if (set != 0) {
        std::lock_guard<std::mutex> g(m_state->lock);
        m_state->timers.insert(set);
    }
    return set;
}

void CLoopToken::KillTimer(IThreadLoop::TimerId id)
{
    if (id == 0)
        return;
    {
        std::lock_guard<std::mutex> g(m_state->lock);
        m_state->timers.erase(id);
    }
    m_loop.KillTimer(id);
}

void CLoopToken::Cancel()
{
    m_state->alive.store(false, std::memory_order_release);
    std::set<IThreadLoop::TimerId> timers;
    {
        // The ids are swapped out under the lock and killed after it is released, so the loop is
        // not called with this lock held.
        std::lock_guard<std::mutex> g(m_state->lock);
        timers.swap(m_state->timers);
    }
    for (IThreadLoop::TimerId id : timers)
        m_loop.KillTimer(id);
}

bool CLoopToken::CLife::Alive() const
{
    return m_state && m_state->alive.load(std::memory_order_acquire);
}
