/*
 * Keeps one fixed window per address, opened by its first registration and restarted by the first
 * attempt after it has run out, in a map of bounded size.
 */
#include "RegistrationLimit.h"

#include <algorithm>

#include "base/Clock.h"

CRegistrationLimit::CRegistrationLimit(std::uint32_t perAddress, std::size_t maxAddresses, Clock clock)
    : m_perAddress(perAddress), m_maxAddresses(std::max<std::size_t>(maxAddresses, 1)), m_clock(std::move(clock))
{
}

std::uint32_t CRegistrationLimit::Now() const
{
    return m_clock ? m_clock() : GetTimestamp();
}

bool CRegistrationLimit::Take(std::uint32_t address)
{
    if (m_perAddress == 0)
        return true;
    const std::uint32_t now = Now();
    auto it = m_windows.find(address);
    if (it == m_windows.end()) {
        if (m_windows.size() >= m_maxAddresses) {
            // Unsigned subtraction survives the clock's wrap: started at 4294967000 and now 704
            // gives 1000 ms. Expired windows are swept only when the map is full.
            std::erase_if(m_windows, [now](const auto& w) { return now - w.second.startedAt >= kWindowMs; });
            // Every address still within its hour: a new one waits for room
            // rather than dropping another's count.
            if (m_windows.size() >= m_maxAddresses)
                return false;
        }
        it = m_windows.emplace(address, CWindow{now, 0}).first;
    }
    CWindow& w = it->second;
    if (now - w.startedAt >= kWindowMs)
        w = CWindow{now, 0};
    if (w.count >= m_perAddress)
        return false;
    ++w.count;
    return true;
}
