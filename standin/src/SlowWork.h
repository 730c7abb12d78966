#pragma once
// Work too slow for a server's I/O thread (password hashes): it runs
// elsewhere, no earlier than delayMs from now, and done then runs back on the
// I/O thread. Callers find their session again by id in done: it may have
// closed meanwhile.
#include <cstdint>
#include <functional>

class ISlowWork {
public:
    virtual ~ISlowWork() = default;
    virtual void Run(std::uint32_t delayMs, std::function<void()> work, std::function<void()> done) = 0;
};

// Runs both at once on the caller's thread, the delay ignored: for the
// command handler driven by tests, and by the fuzzer.
class CInlineWork : public ISlowWork {
public:
    void Run(std::uint32_t, std::function<void()> work, std::function<void()> done) override
    {
        work();
        done();
    }
};
