/*
 * Threads take jobs from one map sorted by due time: Run adds a job and wakes a thread, Loop waits
 * until the earliest is due, runs its work and passes its done to the post function. One mutex
 * guards the queue, the running count and the stop flag.
 */
#include "WorkerPool.h"

CWorkerPool::CWorkerPool(std::uint32_t threads, Post post) : m_post(std::move(post))
{
    // Zero threads still starts one, or queued jobs would never run.
    for (std::uint32_t i = 0; i < (threads == 0 ? 1 : threads); ++i)
        m_threads.emplace_back([this] { Loop(); });
}

CWorkerPool::~CWorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void CWorkerPool::Run(std::uint32_t delayMs, std::function<void()> work, std::function<void()> done)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs),
                       CJob{std::move(work), std::move(done)});
    }
    m_wake.notify_one();
}

std::size_t CWorkerPool::Pending()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_jobs.size() + m_running;
}

void CWorkerPool::Loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_stop)
            return;
        if (m_jobs.empty()) {
            m_wake.wait(lock);
            continue;
        }
        auto first = m_jobs.begin();
        // A copy: another thread may take the job while this one waits.
        const Due due = first->first;
        if (due > std::chrono::steady_clock::now()) {
            m_wake.wait_until(lock, due);
            continue;
        }
        CJob job = std::move(first->second);
        m_jobs.erase(first);
        ++m_running;
        // The lock is given up here so that slow work does not block Run, Pending or the other
        // threads.
        lock.unlock();
        job.work();
        m_post(std::move(job.done));
        lock.lock();
        --m_running;
    }
}
