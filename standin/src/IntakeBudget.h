#pragma once
// The memory that unfinished frames of all connections of a server may take
// together. Each connection reports what it holds after every read; when the
// sum goes over the budget, the newest connections that hold something are
// named for closing until it fits again, so that a crowd of new connections
// cannot push out the clients that were there before them.
//
// Threads: not locked; the server's I/O thread is the only user.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class CIntakeBudget {
public:
    explicit CIntakeBudget(std::uint64_t budgetBytes) : m_budget(budgetBytes) {}

    // Connection ids grow with the age of the connection: a larger id is a
    // newer one. Returns the connections to close (possibly id itself); they
    // no longer count.
    std::vector<std::uint64_t> Update(std::uint64_t id, std::size_t heldBytes);
    void Remove(std::uint64_t id);
    std::uint64_t Held() const { return m_held; }

private:
    std::uint64_t m_budget;
    std::uint64_t m_held = 0;
    std::map<std::uint64_t, std::size_t> m_byConnection;  // only those holding bytes
};
