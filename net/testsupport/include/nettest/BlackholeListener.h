#pragma once
// A loopback port whose listener never accepts and whose queue is already
// full, so that a connect to it hangs (its SYN is dropped) until the caller
// gives up: the stand-in for an unreachable destination.
#include <cstdint>

#include "nettest/Fd.h"

namespace nettest {

class CBlackholeListener {
public:
    CBlackholeListener();
    CBlackholeListener(const CBlackholeListener&) = delete;
    CBlackholeListener& operator=(const CBlackholeListener&) = delete;

    std::uint16_t Port() const { return m_port; }
    // False when the queue could not be filled (a connect would not hang).
    bool IsReady() const { return m_ready; }

private:
    CFd m_listen;
    CFd m_filler;
    std::uint16_t m_port = 0;
    bool m_ready = false;
};

}  // namespace nettest
