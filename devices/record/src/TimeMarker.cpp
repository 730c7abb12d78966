/*
 * Keeps the marks from overlapping: Start takes the first before its thread exists, the loop takes
 * the later ones, and Stop takes the last after the thread has ended.
 */
#include "TimeMarker.h"

#include "KVCRecordFactory.h"
#include "ThreadPriority.h"
#include "record/RecordTestHooks.h"

namespace kvrecord {

namespace {

constexpr std::uint32_t kMarkInterval = 50;

}  // namespace

CTimeMarker::~CTimeMarker()
{
    m_stop = true;
    m_wake.Set();
    WaitForStop();
}

bool CTimeMarker::Start()
{
    m_stop = false;
    // An event still set from an earlier Stop would end the loop at its first wait.
    m_wake.Reset();
    m_writer.TakeMark(*this);
    return StartThread();
}

void CTimeMarker::Stop()
{
    m_stop = true;
    m_wake.Set();
    WaitForStop();
    m_writer.TakeMark(*this);
}

void CTimeMarker::ThreadProcMain()
{
    RaiseCurrentThreadPriority(ThreadPriority::TimeCritical);
    // Start took the mark of time zero; each pass sleeps first.
    while (!m_stop) {
        if (m_wake.Wait(kMarkInterval) || m_stop)
            break;
        ++GetTestHooks().markerPasses;
        m_writer.TakeMark(*this);
    }
}

}  // namespace kvrecord
