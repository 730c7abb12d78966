#include "base/ThreadLoop.h"

#include <atomic>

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
