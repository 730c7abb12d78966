#pragma once
// The LAN broadcast service: a CUdpEndpoint with broadcast enabled on the
// first free port of its list, sending every broadcast to all of them.
#include <cstdint>
#include <vector>

#include "UdpBufferPool.h"
#include "UdpEndpoint.h"
#include "base/Thread.h"
#include "kvnet/IBrocastService.h"

namespace kvnet::internal {

class CBrocastService : public CThread, public IBrocastService, public CUdpBufferPool {
public:
    CBrocastService(IBrocastServiceNotify& notify, std::uint32_t address,
                    std::vector<std::uint16_t> ports);
    ~CBrocastService() override;

    bool Open() { return m_endpoint.Open(true, m_ports.data(), static_cast<int>(m_ports.size())); }

    // By the creating thread once StartThread has returned.
    void StartFinished() { m_endpoint.Own().StartFinished(); }

    void Release() override;
    void Broadcast(const char* data, int len) override;

protected:
    void ThreadProcMain() override { m_endpoint.Run(); }

private:
    IBrocastServiceNotify& m_notify;
    const std::uint32_t m_address;
    const std::vector<std::uint16_t> m_ports;
    CUdpEndpoint m_endpoint;
};

}  // namespace kvnet::internal
