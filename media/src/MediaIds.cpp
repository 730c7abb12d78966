#include "media/MediaIds.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace {

// The reserved values: 0 means "none" on the wire and in the factories, 1 is
// the owner's own whiteboard participant.
bool Reserved(std::uint32_t id) { return id == 0 || id == 1; }

std::uint32_t SystemRandom()
{
    std::uint32_t value = 0;
    for (;;) {
        const ssize_t n = ::getrandom(&value, sizeof value, 0);
        if (n == static_cast<ssize_t>(sizeof value))
            return value;
        if (n < 0 && errno != EINTR)
            break;
    }
    // No getrandom: the library's random device reads the same kernel pool.
    static std::random_device device;
    return static_cast<std::uint32_t>(device());
}

}  // namespace

CMediaIdTable::CMediaIdTable() : m_draw(SystemRandom) {}

CMediaIdTable::CMediaIdTable(Draw draw) : m_draw(std::move(draw)) {}

std::uint32_t CMediaIdTable::Acquire()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (;;) {
        const std::uint32_t id = m_draw();
        if (!Reserved(id) && m_live.insert(id).second)
            return id;
    }
}

void CMediaIdTable::Release(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_live.erase(id);
}

bool CMediaIdTable::IsLive(std::uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_live.count(id) != 0;
}

CMediaIdTable& CMediaIdTable::Of(EMediaIdKind kind)
{
    // Never destroyed: objects may release their ids while the process exits.
    static CMediaIdTable* tables = new CMediaIdTable[static_cast<std::size_t>(EMediaIdKind::Count)];
    return tables[static_cast<std::size_t>(kind)];
}
