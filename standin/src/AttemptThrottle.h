#pragma once
// Back-off for guessed passwords, per key (an account, an address): a key may
// fail freeFailures times; from then on each further attempt waits delayMs,
// doubling with every failure up to maxDelayMs, before it is checked.
// Attempts still being checked count as failures for the wait of the next
// one, so that many attempts sent at once are spread out as well. A success
// clears the key; so does a quarter of an hour without attempts.
//
// Threads: not locked; the server's I/O thread is the only user.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

class CAttemptThrottle {
public:
    using Clock = std::function<std::uint32_t()>;  // milliseconds; the base clock by default

    static constexpr std::uint32_t kForgetMs = 15 * 60 * 1000;

    CAttemptThrottle(std::uint32_t freeFailures, std::uint32_t delayMs, std::uint32_t maxDelayMs,
                     std::size_t maxKeys = 65536, Clock clock = nullptr);

    // An attempt for key begins: how long it is to wait before it is checked.
    std::uint32_t Begin(std::uint64_t key);
    // The attempt that Begin started has been checked.
    void End(std::uint64_t key, bool succeeded);
    std::size_t Keys() const { return m_entries.size(); }

private:
    struct CEntry {
        std::uint32_t failures = 0;
        std::uint32_t pending = 0;
        std::uint32_t lastAt = 0;
    };

    std::uint32_t Now() const;
    void MakeRoom(std::uint32_t now);

    std::uint32_t m_freeFailures;
    std::uint32_t m_delayMs;
    std::uint32_t m_maxDelayMs;
    std::size_t m_maxKeys;
    Clock m_clock;
    std::unordered_map<std::uint64_t, CEntry> m_entries;
};
