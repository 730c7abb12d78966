/*
 * Queues finishing functions and runs them one after another on a single thread. Add stores the
 * work under the lock and wakes that thread; the destructor sets the stop flag, joins and finishes
 * what is left. As work runs in turn, a finish that waits long delays those behind it.
 */
#include "Reaper.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace kvnet::internal {
namespace {

class CReaper {
public:
    ~CReaper()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        // Run leaves only with an empty queue, so this loop matters when no thread could be
        // started.
        for (auto& finish : m_work)
            finish();
    }

    void Add(std::function<void()> finish)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_work.push_back(std::move(finish));
            if (!m_thread.joinable()) {
                try {
                    m_thread = std::thread([this] { Run(); });
                } catch (const std::system_error&) {
                    // No thread to spare now: the work waits for the next
                    // release or for the unload, which finishes it.
                }
            }
        }
        m_wake.notify_one();
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_work.empty(); });
            // The stop flag alone does not end the loop; queued work is done first.
            if (m_work.empty())
                return;
            auto finish = std::move(m_work.front());
            m_work.pop_front();
            // Unlocked while finish runs, so that other threads, or finish itself, can add work.
            lock.unlock();
            finish();
            lock.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work;
    bool m_stop = false;
    std::thread m_thread;
};

CReaper& Reaper()
{
    // Built on first use, so loading the library starts no thread.
    static CReaper reaper;
    return reaper;
}

}  // namespace

void DeferRelease(std::function<void()> finish)
{
    Reaper().Add(std::move(finish));
}

}  // namespace kvnet::internal
