/*
 * Adds up the forward steps between readings: after 4294967290, a reading of 5 adds nothing and 25
 * then adds 20.
 */
#include "RecordClock.h"

#include "base/Clock.h"

namespace kvrecord {

CRecordClock::CRecordClock() : m_previous(GetTimestamp()) {}

std::uint32_t CRecordClock::GetTime()
{
    CAutoLock lock(&m_lock);
    const std::uint32_t now = GetTimestamp();
    if (now >= m_previous)
        m_total += now - m_previous;
    m_previous = now;
    return m_total;
}

}  // namespace kvrecord
