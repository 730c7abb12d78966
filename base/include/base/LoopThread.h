#pragma once
// A worker thread whose body is a CHeadlessLoop: code posts work or sets
// timers on GetLoop() and it runs on this thread, which sees the loop as its
// current one.
//
// Threads: Start and Stop by the owner; GetLoop from any thread.
#include "base/HeadlessLoop.h"
#include "base/Thread.h"

class KVBASE_API CLoopThread : public CThread {
public:
    CLoopThread();
    // Stops the thread if it still runs.
    ~CLoopThread() override;

    bool Start();
    // Quits the loop after the call it is running and joins the thread; calls
    // still queued stay queued for a later Start.
    void Stop();
    CHeadlessLoop& GetLoop() { return m_loop; }

protected:
    void ThreadProcMain() override;

private:
    CHeadlessLoop m_loop;
};
