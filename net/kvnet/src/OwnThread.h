#pragma once
// Remembers which thread runs an endpoint's I/O service, so that a Release
// made from inside a notify call (on that thread) can be told apart, and
// whether the thread that started it has finished doing so: the endpoint's
// thread can call its user, and the user release it, before StartThread has
// returned in the starting thread, which still writes to the object.
#include <atomic>
#include <thread>

namespace kvnet::internal {

class COwnThread {
public:
    // Called first thing on the endpoint's thread.
    void Enter() { m_id.store(std::this_thread::get_id()); }
    bool IsCurrent() const { return m_id.load() == std::this_thread::get_id(); }

    // The starting thread, once StartThread has returned (or failed).
    void StartFinished() { m_startFinished.store(true); }
    bool IsStartFinished() const { return m_startFinished.load(); }
    // Release, before it waits for the thread and destroys the object.
    void WaitStartFinished() const
    {
        while (!m_startFinished.load())
            std::this_thread::yield();
    }

private:
    std::atomic<std::thread::id> m_id{};
    std::atomic<bool> m_startFinished{false};
};

}  // namespace kvnet::internal
