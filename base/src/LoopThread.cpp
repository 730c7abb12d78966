/*
 * Runs m_loop as the thread's main procedure; Stop tells the loop to quit before waiting for the
 * thread.
 */
#include "base/LoopThread.h"

CLoopThread::CLoopThread() = default;

CLoopThread::~CLoopThread()
{
    Stop();
}

bool CLoopThread::Start()
{
    return StartThread();
}

void CLoopThread::Stop()
{
    if (m_hThread.load(std::memory_order_acquire) == nullptr)
        return;
    m_loop.Quit();
    WaitForStop();
}

void CLoopThread::ThreadProcMain()
{
    m_loop.Run();
}
