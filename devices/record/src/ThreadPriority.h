#pragma once
// Raised priorities for the recorder's threads, where the system grants them.
namespace kvrecord {

enum class ThreadPriority {
    // The writer: above the media threads, so that batches leave in time.
    Highest,
    // The time marker: its marks must come every 50 ms whatever the load.
    TimeCritical,
};

// Raises the calling thread; true when the system granted it. A refusal
// leaves the thread at its normal priority.
bool RaiseCurrentThreadPriority(ThreadPriority priority);

}  // namespace kvrecord
