#pragma once
// The UDP client: a CUdpEndpoint on one chosen port whose datagrams go to the
// user with their sender.
#include "UdpEndpointThread.h"
#include "kvnet/IUdpClient.h"

namespace kvnet::internal {

class CUdpClient : public CUdpEndpointThread, public IUdpClient {
public:
    explicit CUdpClient(IUdpClientNotify& notify);
    ~CUdpClient() override;

    bool Open(std::uint16_t port) { return m_endpoint.Open(false, &port, 1); }

    void Release() override { ReleaseEndpoint(); }
    void SendTo(const char* data, int len, std::uint32_t ip, std::uint16_t port) override
    {
        m_endpoint.SendTo(data, len, ip, port);
    }
    std::uint16_t GetPort() override { return m_endpoint.GetPort(); }

private:
    IUdpClientNotify& m_notify;
};

}  // namespace kvnet::internal
