/*
 * Keeps a running sum of the bytes each connection holds and picks the newest holders to close
 * once the sum passes the budget.
 */
#include "IntakeBudget.h"

std::vector<std::uint64_t> CIntakeBudget::Update(std::uint64_t id, std::size_t heldBytes)
{
    // A report replaces the previous one, so the old amount leaves the sum first.
    Remove(id);
    if (heldBytes > 0) {
        m_byConnection.emplace(id, heldBytes);
        m_held += heldBytes;
    }
    std::vector<std::uint64_t> victims;
    // Budget 100, held 60 (id 1) and 30 (id 2): id 3 reporting 40 makes 130, is dropped, and 90
    // fits.
    while (m_held > m_budget && !m_byConnection.empty()) {
        auto newest = std::prev(m_byConnection.end());
        victims.push_back(newest->first);
        m_held -= newest->second;
        m_byConnection.erase(newest);
    }
    return victims;
}

void CIntakeBudget::Remove(std::uint64_t id)
{
    auto it = m_byConnection.find(id);
    if (it == m_byConnection.end())
        return;
    m_held -= it->second;
    m_byConnection.erase(it);
}
