#pragma once
// An event object: manual-reset events stay signalled until Reset; auto-reset
// ones release one waiter and clear themselves. Any thread may Set, Reset and
// Wait. Timed waits measure the suite's clock (GetTimestamp, test clock aware).
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "base/ClockWait.h"
#include "base/KVBaseExport.h"

class KVBASE_API CEvent {
public:
    // Unnamed and not signalled.
    explicit CEvent(bool manualReset = false);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    void Set();
    void Reset();
    // True only when the event became signalled within milliseconds
    // (kInfiniteWait: no limit). A time of 0 answers false at once without
    // looking at the event: callers use Wait(0) as "do not wait", never as a
    // poll; IsSet is the poll.
    bool Wait(std::uint32_t milliseconds);
    bool IsSet() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable_any m_cond;
    const bool m_manualReset;
    bool m_signalled = false;
};
