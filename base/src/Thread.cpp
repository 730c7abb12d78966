#include "base/Thread.h"

#include <new>
#include <system_error>

namespace {

std::atomic<std::uint32_t> g_nextThreadId{1};

}  // namespace

CThread::CThread() : m_evStop(true)
{
    m_evStop.Set();
}

CThread::~CThread()
{
    if (std::thread* thread = m_hThread.exchange(nullptr)) {
        if (thread->joinable())
            thread->detach();
        delete thread;
    }
}

bool CThread::StartThread()
{
    if (m_hThread.load(std::memory_order_acquire) != nullptr) {
        if (!m_evStop.IsSet())
            return true;
        // Finished but never joined: a reset event here would never be set
        // again by anyone, so join it and run the body afresh.
        WaitForStop();
    }

    m_evStop.Reset();
    // Known before the body runs, so that the body may read it.
    m_dwThreadID.store(g_nextThreadId.fetch_add(1), std::memory_order_release);
    std::thread* thread = nullptr;
    try {
        thread = new std::thread(&CThread::InitThreadProc, this);
    } catch (const std::system_error&) {
        thread = nullptr;
    } catch (const std::bad_alloc&) {
        thread = nullptr;
    }
    if (thread == nullptr) {
        m_evStop.Set();
        return false;
    }
    m_hThread.store(thread, std::memory_order_release);
    return true;
}

std::uint32_t CThread::InitThreadProc(void* object)
{
    return static_cast<CThread*>(object)->ThreadProc();
}

std::uint32_t CThread::ThreadProc()
{
    ThreadProcMain();
    m_evStop.Set();
    return 0;
}

void CThread::WaitForStop()
{
    m_evStop.Wait(kInfiniteWait);
    if (std::thread* thread = m_hThread.exchange(nullptr)) {
        if (thread->joinable())
            thread->join();
        delete thread;
    }
}
