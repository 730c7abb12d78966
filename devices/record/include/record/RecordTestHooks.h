#pragma once
// For tests and benchmarks of the recording library only: what they need to
// see of the writer's threads and to provoke what a real disk seldom does.
// Process-wide; set before a recording starts and reset after it stops.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "interfaces/IRecover.h"
#include "interfaces/KVExport.h"

namespace kvrecord {

constexpr std::uint32_t kFullDataLength = 1u << 29;

struct TestHooks {
    // The data length at which a file counts as full.
    std::atomic<std::uint32_t> fullLimit{kFullDataLength};
    // Runs on the writer thread right before a batch goes to the disk, with
    // the file lock held: a test holds the write here.
    std::function<void(std::uint32_t bytes, std::uint32_t records)> beforeWrite;
    // Loop passes, counted as each pass begins, before its work.
    std::atomic<std::uint64_t> writerPasses{0};
    std::atomic<std::uint64_t> markerPasses{0};
    // Batches the disk did not take whole.
    std::atomic<std::uint64_t> failedWrites{0};
    // WriteData calls refused because the queue held its limit.
    std::atomic<std::uint64_t> refusedRecords{0};

    void Reset()
    {
        fullLimit = kFullDataLength;
        beforeWrite = nullptr;
        writerPasses = 0;
        markerPasses = 0;
        failedWrites = 0;
        refusedRecords = 0;
    }
};

KVRECORD_API TestHooks& GetTestHooks();

// Waits for the end of a repair (state 6 or 8) without polling; OnState sees
// every state on the repair thread.
class CRecoverEnd : public IRecoverNotify {
public:
    void OnRecoverEvent(int state, int value) override
    {
        OnState(state, value);
        if (state != RECOVER_FINISHED && state != RECOVER_WRITE_FAILED)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_end = state;
        m_cv.notify_all();
    }
    // The last state; 0 when the repair has not ended within timeoutMs.
    int Wait(std::uint32_t timeoutMs = 60000)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_end != 0; });
        return m_end;
    }

protected:
    ~CRecoverEnd() = default;
    virtual void OnState(int, int) {}

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_end = 0;
};

}  // namespace kvrecord
