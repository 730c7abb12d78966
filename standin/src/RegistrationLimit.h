#pragma once
// Registrations an address may make in an hour: each one creates an account
// and costs a password hash, so one source cannot fill the database or keep
// the hash workers from other clients' logins. A limit of 0 switches the
// count off.
//
// Threads: not locked; the server's I/O thread is the only user.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

class CRegistrationLimit {
public:
    using Clock = std::function<std::uint32_t()>;  // milliseconds; the base clock by default

    static constexpr std::uint32_t kWindowMs = 60 * 60 * 1000;

    explicit CRegistrationLimit(std::uint32_t perAddress, std::size_t maxAddresses = 65536, Clock clock = nullptr);

    // Counts a registration of address; false when the address has had its
    // limit within the hour (the attempt is not counted then).
    bool Take(std::uint32_t address);

private:
    struct CWindow {
        std::uint32_t startedAt = 0;
        std::uint32_t count = 0;
    };
    std::uint32_t Now() const;

    std::uint32_t m_perAddress;
    std::size_t m_maxAddresses;
    Clock m_clock;
    std::unordered_map<std::uint32_t, CWindow> m_windows;
};
