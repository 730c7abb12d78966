#pragma once
// The printing program's sign of life while a slow step (the office suite's
// conversion) runs: state kConverting written once, then currentPage counting
// up every interval from a thread of its own, until the object goes. The
// block is the heartbeat's alone meanwhile.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "printblock/ProgressBlock.h"

namespace kvprint {

class CHeartbeat {
public:
    explicit CHeartbeat(IProgressBlock& block, std::chrono::milliseconds interval = std::chrono::milliseconds(500));
    // Stops the beats; the last one has been written when it returns.
    ~CHeartbeat();
    CHeartbeat(const CHeartbeat&) = delete;
    CHeartbeat& operator=(const CHeartbeat&) = delete;

private:
    void Run();

    IProgressBlock& m_block;
    std::chrono::milliseconds m_interval;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;  // last: starts once the rest is set
};

}  // namespace kvprint
