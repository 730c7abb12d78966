/*
 * Holds the process-wide queue limit, an atomic that threads may set and read without a lock, and
 * the single test hooks object.
 */
#include <atomic>

#include "record/KVRecord.h"
#include "record/RecordTestHooks.h"

namespace {

std::atomic<std::uint64_t> g_queueLimit{kKVCDefaultQueueLimit};

}  // namespace

void SetKVCRecordQueueLimit(std::uint64_t bytes)
{
    g_queueLimit = bytes;
}

std::uint64_t GetKVCRecordQueueLimit()
{
    return g_queueLimit;
}

namespace kvrecord {

TestHooks& GetTestHooks()
{
    static TestHooks hooks;
    return hooks;
}

}  // namespace kvrecord
