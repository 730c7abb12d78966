/*
 * A byte ring under one lock, where a write makes room by pushing out the oldest bytes and a read
 * takes what there is, up to the amount asked for. Alloc has to give it a capacity first; without
 * one, writes are dropped and reads return 0. Equal read and write positions can mean full or
 * empty, so m_empty tells them apart and must be kept right wherever they move.
 */
#include "audioctrl/PcmFifo.h"

#include <algorithm>
#include <cstring>
#include <new>

CPcmFifo::CPcmFifo() = default;

CPcmFifo::~CPcmFifo()
{
    Free();
}

bool CPcmFifo::Alloc(int capacity)
{
    CAutoLock lock(&m_lock);
    // The old buffer goes before the new one is requested, so a failed call leaves a ring of
    // capacity 0, not the former contents.
    delete[] m_data;
    m_data = nullptr;
    m_capacity = 0;
    m_read = m_write = 0;
    m_empty = true;
    if (capacity <= 0)
        return false;
    m_data = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(capacity)];
    if (!m_data)
        return false;
    m_capacity = capacity;
    return true;
}

void CPcmFifo::Free()
{
    CAutoLock lock(&m_lock);
    delete[] m_data;
    m_data = nullptr;
    m_capacity = 0;
    m_read = m_write = 0;
    m_empty = true;
}

void CPcmFifo::Clear()
{
    CAutoLock lock(&m_lock);
    m_read = m_write = 0;
    m_empty = true;
}

// The caller must hold m_lock.
int CPcmFifo::UsedLocked() const
{
    if (m_capacity == 0)
        return 0;
    // The second modulo mends a negative difference: with capacity 10, read at 8 and write at 3,
    // -5 becomes 5.
    const int used = ((m_write - m_read) % m_capacity + m_capacity) % m_capacity;
    return (used == 0 && !m_empty) ? m_capacity : used;
}

int CPcmFifo::FreeLocked() const
{
    return m_capacity - UsedLocked();
}

int CPcmFifo::Used()
{
    CAutoLock lock(&m_lock);
    return UsedLocked();
}

int CPcmFifo::FreeSpace()
{
    CAutoLock lock(&m_lock);
    return FreeLocked();
}

int CPcmFifo::Read(void* destination, int n)
{
    CAutoLock lock(&m_lock);
    const int take = std::min(std::max(n, 0), UsedLocked());
    if (take == 0)
        return 0;
    auto* out = static_cast<std::uint8_t*>(destination);
    // Two copies where the data wraps: 5 bytes from position 8 of 10 are 2 at the end and 3 from
    // the start. Without a wrap the second copies nothing.
    const int first = std::min(take, m_capacity - m_read);
    std::memcpy(out, m_data + m_read, static_cast<std::size_t>(first));
    std::memcpy(out + first, m_data, static_cast<std::size_t>(take - first));
    m_read = (m_read + take) % m_capacity;
    // At least one byte was taken, so equal positions can only mean drained.
    if (m_read == m_write)
        m_empty = true;
    return take;
}

void CPcmFifo::Write(const void* source, int n)
{
    CAutoLock lock(&m_lock);
    if (m_capacity == 0 || n <= 0)
        return;
    const auto* in = static_cast<const std::uint8_t*>(source);
    // Only the newest capacity bytes of a longer block can be kept.
    if (n > m_capacity) {
        in += n - m_capacity;
        n = m_capacity;
    }
    const int free = FreeLocked();
    // With capacity 10 and 7 used, writing 5 skips the 2 oldest bytes. The skip is in bytes, so
    // 16-bit samples stay whole only with even sizes.
    if (n > free)
        m_read = (m_read + (n - free)) % m_capacity;
    const int first = std::min(n, m_capacity - m_write);
    std::memcpy(m_data + m_write, in, static_cast<std::size_t>(first));
    std::memcpy(m_data, in + first, static_cast<std::size_t>(n - first));
    m_write = (m_write + n) % m_capacity;
    m_empty = false;
}
