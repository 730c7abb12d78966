#pragma once
// The LAN broadcast service: a CUdpEndpoint with broadcast enabled on the
// first free port of its list, sending every broadcast to all of them.
#include <cstdint>
#include <vector>

#include "UdpEndpointThread.h"
#include "kvnet/IBrocastService.h"

namespace kvnet::internal {

class CBrocastService : public CUdpEndpointThread, public IBrocastService {
public:
    CBrocastService(IBrocastServiceNotify& notify, std::uint32_t address, std::vector<std::uint16_t> ports);
    ~CBrocastService() override;

    bool Open() { return m_endpoint.Open(true, m_ports.data(), static_cast<int>(m_ports.size())); }

    void Release() override { ReleaseEndpoint(); }
    void Broadcast(const char* data, int len) override;

private:
    IBrocastServiceNotify& m_notify;
    const std::uint32_t m_address;
    const std::vector<std::uint16_t> m_ports;
};

}  // namespace kvnet::internal
