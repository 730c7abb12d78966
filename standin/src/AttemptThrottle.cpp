/*
 * Turns the failures counted per key into a wait in milliseconds, which the caller has to apply
 * itself, as nothing here sleeps. Begin counts the attempt as pending and returns the wait; End
 * takes it off again and books the result. Each Begin therefore needs one End, or its entry stays
 * pending and is neither forgotten nor evicted. MakeRoom runs when a new key meets a full table.
 */
#include "AttemptThrottle.h"

#include <algorithm>
#include <vector>

#include "base/Clock.h"

CAttemptThrottle::CAttemptThrottle(std::uint32_t freeFailures, std::uint32_t delayMs, std::uint32_t maxDelayMs,
                                   std::size_t maxKeys, Clock clock)
    : m_freeFailures(freeFailures),
      m_delayMs(delayMs),
      m_maxDelayMs(std::max(delayMs, maxDelayMs)),
      m_maxKeys(std::max<std::size_t>(maxKeys, 1)),
      m_clock(std::move(clock))
{
}

std::uint32_t CAttemptThrottle::Now() const
{
    return m_clock ? m_clock() : GetTimestamp();
}

std::uint32_t CAttemptThrottle::Begin(std::uint64_t key)
{
    const std::uint32_t now = Now();
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        if (m_entries.size() >= m_maxKeys)
            MakeRoom(now);
        it = m_entries.emplace(key, CEntry{}).first;
    }
    CEntry& e = it->second;
    // The unsigned difference stays right when the clock wraps. A pending attempt keeps the
    // failures, however old the entry is.
    if (e.pending == 0 && now - e.lastAt > kForgetMs)
        e.failures = 0;
    const std::uint64_t counted = std::uint64_t(e.failures) + e.pending;
    ++e.pending;
    e.lastAt = now;
    if (counted < m_freeFailures)
        return 0;
    // With 3 free failures, a delay of 1000 and a cap of 60000, a count of 5 gives 1000 << 2 =
    // 4000, and 9 gives 64000, cut to 60000. The limit of 31 keeps a shifted 32-bit delay within
    // 64 bits.
    const std::uint64_t doublings = std::min<std::uint64_t>(counted - m_freeFailures, 31);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(m_delayMs) << doublings, m_maxDelayMs));
}

void CAttemptThrottle::End(std::uint64_t key, bool succeeded)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    CEntry& e = it->second;
    if (e.pending > 0)
        --e.pending;
    e.lastAt = Now();
    if (succeeded)
        e.failures = 0;
    else
        ++e.failures;
    if (e.failures == 0 && e.pending == 0)
        m_entries.erase(it);
}

void CAttemptThrottle::MakeRoom(std::uint32_t now)
{
    // Forgotten keys first; then the older half of those not being checked.
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->second.pending == 0 && now - it->second.lastAt > kForgetMs ? m_entries.erase(it) : std::next(it);
    if (m_entries.size() < m_maxKeys)
        return;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> idle;  // age, key
    for (const auto& [key, e] : m_entries)
        if (e.pending == 0)
            idle.emplace_back(now - e.lastAt, key);
    if (idle.empty())
        return;
    const std::size_t drop = std::max<std::size_t>(idle.size() / 2, 1);
    // A partial selection is enough, as the order among the dropped keys does not matter: of five
    // idle keys the two oldest come to the front.
    std::nth_element(idle.begin(), idle.begin() + static_cast<std::ptrdiff_t>(drop - 1), idle.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < drop; ++i)
        m_entries.erase(idle[i].second);
}
