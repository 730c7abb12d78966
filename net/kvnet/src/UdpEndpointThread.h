#pragma once
// What the UDP client and the broadcast service share: the thread that runs
// their CUdpEndpoint, the datagram queue it sends from, the release that
// waits for both, and the steps of their factories.
//
// Threads: ReleaseEndpoint from any thread, also from inside a notify call on
// the endpoint's own thread; StartFinished by the creating thread.
#include <exception>
#include <utility>

#include "UdpBufferPool.h"
#include "UdpEndpoint.h"
#include "base/Thread.h"

namespace kvnet::internal {

class CUdpEndpointThread : public CThread, public CUdpBufferPool {
public:
    // By the creating thread once StartThread has returned.
    void StartFinished() { m_endpoint.Own().StartFinished(); }

protected:
    explicit CUdpEndpointThread(CUdpEndpoint::Deliver deliver) : m_endpoint(*this, std::move(deliver)) {}
    ~CUdpEndpointThread() override;

    void ThreadProcMain() override { m_endpoint.Run(); }
    // No notify call is made once it is entered. Closes the endpoint, waits
    // for its thread and deletes the object; from inside a notify call that
    // thread cannot wait for itself, so the reaper finishes the job.
    void ReleaseEndpoint();

    CUdpEndpoint m_endpoint;
};

// Builds an owner, opens it and starts its thread; null, with nothing left
// behind, when any of these fails.
template <class Owner, class Open, class... Args>
Owner* StartUdpEndpoint(Open open, Args&&... args)
{
    Owner* owner = nullptr;
    try {
        owner = new Owner(std::forward<Args>(args)...);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!open(*owner) || !owner->StartThread()) {
        delete owner;
        return nullptr;
    }
    owner->StartFinished();
    return owner;
}

}  // namespace kvnet::internal
