#pragma once
// The UDP client: a CUdpEndpoint on one chosen port whose datagrams go to the
// user with their sender.
#include "UdpBufferPool.h"
#include "UdpEndpoint.h"
#include "base/Thread.h"
#include "kvnet/IUdpClient.h"

namespace kvnet::internal {

class CUdpClient : public CThread, public IUdpClient, public CUdpBufferPool {
public:
    explicit CUdpClient(IUdpClientNotify& notify);
    ~CUdpClient() override;

    bool Open(std::uint16_t port) { return m_endpoint.Open(false, &port, 1); }

    // By the creating thread once StartThread has returned.
    void StartFinished() { m_endpoint.Own().StartFinished(); }

    void Release() override;
    void SendTo(const char* data, int len, std::uint32_t ip, std::uint16_t port) override {
        m_endpoint.SendTo(data, len, ip, port);
    }
    std::uint16_t GetPort() override { return m_endpoint.GetPort(); }

protected:
    void ThreadProcMain() override { m_endpoint.Run(); }

private:
    IUdpClientNotify& m_notify;
    CUdpEndpoint m_endpoint;
};

}  // namespace kvnet::internal
