#pragma once
// A few threads that run slow work for an I/O thread and hand each result
// back to it through the post function. Work that has to wait (a login
// attempt held back after failures) waits in the queue, not on a thread.
//
// Threads: Run from the I/O thread; work on the pool's threads; done through
// post, normally onto the I/O thread. The destructor stops the threads;
// work not yet started is dropped and its done never runs.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "SlowWork.h"

class CWorkerPool : public ISlowWork {
public:
    using Post = std::function<void(std::function<void()>)>;

    CWorkerPool(std::uint32_t threads, Post post);
    ~CWorkerPool() override;
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    void Run(std::uint32_t delayMs, std::function<void()> work, std::function<void()> done) override;
    // Jobs waiting or running.
    std::size_t Pending();

private:
    struct CJob {
        std::function<void()> work;
        std::function<void()> done;
    };
    using Due = std::chrono::steady_clock::time_point;

    void Loop();

    Post m_post;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    // By due time; jobs due at the same time run in the order they came.
    std::multimap<Due, CJob> m_jobs;
    std::size_t m_running = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};
