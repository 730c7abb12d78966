#pragma once
// Base of every worker thread of the suite. A subclass puts its loop in
// ThreadProcMain and its stop request in a flag of its own; the usual
// shutdown is: set the flag, close whatever the body blocks on, WaitForStop.
//
// Threads: StartThread and WaitForStop are called by the owner (WaitForStop
// may also be called from two threads at once); ThreadProcMain runs on the
// new thread. Never call WaitForStop from the body itself.
#include <atomic>
#include <cstdint>
#include <thread>

#include "base/Event.h"
#include "base/KVBaseExport.h"

class KVBASE_API CThread {
public:
    CThread();
    // Closes the stopped event; it neither stops nor joins the thread (owners
    // call WaitForStop first). A thread still held is detached.
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // True when a thread is held afterwards. The stopped event is reset
    // before the thread exists, so a body that returns at once still leaves
    // it set. While the previous thread is still running nothing changes and
    // the answer is true; one that has finished but was not joined is joined
    // here and a new thread started.
    bool StartThread();
    // Waits without limit until the body has returned and the thread ended,
    // then releases the thread. Returns at once when none was started.
    void WaitForStop();

    // Id of the last thread started (0 before any): unique in the process.
    std::uint32_t GetThreadId() const { return m_dwThreadID.load(std::memory_order_acquire); }

    static std::uint32_t InitThreadProc(void* object);

protected:
    std::uint32_t ThreadProc();
    virtual void ThreadProcMain() = 0;

    std::atomic<std::uint32_t> m_dwThreadID{0};
    std::atomic<std::thread*> m_hThread{nullptr};
    CEvent m_evStop;
};
