#pragma once
// The time marker of a writer: every 50 ms it has the writer note a mark (a
// time-mark record in the data and an entry of the TIME table), on a thread
// of its own at raised priority, and it keeps the TIME entries until the
// writer appends the table at stop.
//
// Threads: Start and Stop on the writer's owner; the marks on the marker
// thread (and within Start and Stop); Append under the writer's file lock.
#include <atomic>
#include <vector>

#include "LockedList.h"
#include "base/Event.h"
#include "base/Thread.h"
#include "interfaces/KVCRecordFormat.h"

namespace kvrecord {

class CKVCRecordFactory;

class CTimeMarker : private CThread {
public:
    explicit CTimeMarker(CKVCRecordFactory& writer) : m_writer(writer) {}
    ~CTimeMarker() override;

    // Takes the first mark and starts the thread.
    bool Start();
    // Ends the thread and takes the last mark.
    void Stop();
    void Append(const KVC_TIME_ENTRY& entry) { m_entries.Append(entry); }
    std::vector<KVC_TIME_ENTRY> TakeEntries() { return m_entries.Take(); }

private:
    void ThreadProcMain() override;

    CKVCRecordFactory& m_writer;
    std::atomic<bool> m_stop{true};
    // Set to end the 50 ms sleep at once.
    CEvent m_wake{true};
    CLockedList<KVC_TIME_ENTRY> m_entries;
};

}  // namespace kvrecord
