#pragma once
// The ground the media transport benchmarks stand on: the local relay
// manager, a stand-in relay with one endpoint, and the road between them
// delayed or lossy both ways.
#include <cstdint>
#include <cstdio>
#include <string>

#include "BenchFigures.h"
#include "interfaces/ILocalMcuMgr.h"
#include "standin/StandinRelay.h"

namespace bench {

// The endpoint's road both ways with that impairment; none by default.
inline void Impair(CStandinRelay& relay, std::uint16_t port, const CRelayImpairment& impairment = CRelayImpairment())
{
    relay.SetImpairment(port, true, impairment);
    relay.SetImpairment(port, false, impairment);
}

inline CRelayImpairment Delay(std::uint32_t delayMs, double loss = 0)
{
    CRelayImpairment impairment;
    impairment.delayMs = delayMs;
    impairment.loss = loss;
    return impairment;
}

// Starts the manager and the relay, opens the endpoint of that user and runs
// body(manager, relay, port); 2 when either cannot start, else 1 when a check
// failed and 0 when all held.
template <class Body>
int RunOnRelay(const char* program, std::uint32_t uid, Body&& body)
{
    ILocalMcuMgr* manager = CreateLocalMcuMgr(0);
    CStandinRelay relay;
    std::string error;
    if (!manager || !relay.Start(CRelaySettings(), error)) {
        std::fprintf(stderr, "%s: cannot start: %s\n", program, error.c_str());
        return 2;
    }
    const std::uint16_t port = relay.OpenEndpoint(1, uid);
    body(*manager, relay, port);
    relay.Stop();
    manager->ReleaseConnections();
    return Failures() == 0 ? 0 : 1;
}

}  // namespace bench
