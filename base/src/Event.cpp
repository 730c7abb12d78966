/*
 * Lets threads wait for a flag that others set, guarded by m_mutex and announced through m_cond. A
 * manual-reset event stays set until Reset, while an automatic one is cleared by the wait that
 * succeeds.
 */
#include "base/Event.h"

CEvent::CEvent(bool manualReset) : m_manualReset(manualReset) {}

CEvent::~CEvent() = default;

void CEvent::Set()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_signalled = true;
    }
    m_cond.notify_all();
}

void CEvent::Reset()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_signalled = false;
}

bool CEvent::Wait(std::uint32_t milliseconds)
{
    if (milliseconds == 0)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!ClockWaitFor(m_cond, lock, milliseconds, [this] { return m_signalled; }))
        return false;
    // Still under the lock, so of several threads woken by one Set only the first sees the flag of
    // an automatic event; the others go on waiting.
    if (!m_manualReset)
        m_signalled = false;
    return true;
}

bool CEvent::IsSet() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_signalled;
}
