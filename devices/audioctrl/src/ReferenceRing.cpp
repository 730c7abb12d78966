/*
 * A byte ring between two threads, which copies under a lock and sets its events after releasing
 * it, so that a woken thread does not run straight into the lock. The events mark only the change
 * from empty or from full, not each transfer, so a waiter should try the ring before it waits.
 */
#include "ReferenceRing.h"

#include <algorithm>
#include <cstring>
#include <new>

// A failed allocation leaves capacity 0, at which reads and writes are refused, and the comparison
// at the end turns that into false. A negative capacity ends the same way.
bool CReferenceRing::Resize(int capacity)
{
    {
        CMediaAutoLock lock(&m_lock);
        try {
            m_buffer.assign(static_cast<std::size_t>(std::max(capacity, 0)), 0);
        } catch (const std::bad_alloc&) {
            m_buffer.clear();
        }
        m_used = m_write = m_read = 0;
    }
    m_dataEvent.Set();
    m_spaceEvent.Set();
    return Capacity() == capacity;
}

void CReferenceRing::Clear()
{
    {
        CMediaAutoLock lock(&m_lock);
        m_used = m_write = m_read = 0;
    }
    m_dataEvent.Set();
    m_spaceEvent.Set();
}

bool CReferenceRing::Write(const void* data, int n)
{
    bool wasEmpty = false;
    int written = 0;
    {
        CMediaAutoLock lock(&m_lock);
        const int capacity = Capacity();
        // Capacity 0 stops here too, which keeps the modulo below from dividing by zero.
        if (n <= 0 || m_used >= capacity)
            return false;
        // At position 640 of 1280, a 640-byte frame fits exactly and the position wraps to 0. A
        // block cut short by the end or by lack of room is stored in part, and the result is
        // false.
        written = std::min({n, capacity - m_used, capacity - m_write});
        std::memcpy(m_buffer.data() + m_write, data, static_cast<std::size_t>(written));
        wasEmpty = m_used == 0;
        m_used += written;
        m_write = (m_write + written) % capacity;
    }
    if (wasEmpty)
        m_dataEvent.Set();
    return written == n;
}

bool CReferenceRing::Read(void* out, int n)
{
    bool wasFull = false;
    int taken = 0;
    {
        CMediaAutoLock lock(&m_lock);
        const int capacity = Capacity();
        if (n <= 0 || m_used == 0)
            return false;
        // Noted before the bytes are taken, since afterwards the ring is no longer full.
        wasFull = m_used == capacity;
        taken = std::min({n, m_used, capacity - m_read});
        std::memcpy(out, m_buffer.data() + m_read, static_cast<std::size_t>(taken));
        m_used -= taken;
        m_read = (m_read + taken) % capacity;
    }
    if (wasFull)
        m_spaceEvent.Set();
    return taken == n;
}

int CReferenceRing::Used()
{
    CMediaAutoLock lock(&m_lock);
    return m_used;
}
