#include "UdpClient.h"

#include "Reaper.h"

namespace kvnet::internal {

CUdpClient::CUdpClient(IUdpClientNotify& notify)
    : m_notify(notify),
      m_endpoint(*this, [this](const char* data, int len, std::uint32_t ip, std::uint16_t port) {
          m_notify.OnUdpClientNotifyReceivedFrame(data, len, ip, port);
      }) {}

CUdpClient::~CUdpClient() = default;

void CUdpClient::Release() {
    m_endpoint.MarkReleased();
    if (m_endpoint.OnOwnThread()) {
        m_endpoint.Close();
        DeferRelease([this] {
            m_endpoint.Own().WaitStartFinished();
            WaitForStop();
            delete this;
        });
        return;
    }
    m_endpoint.PostClose();
    m_endpoint.Own().WaitStartFinished();
    WaitForStop();
    delete this;
}

}  // namespace kvnet::internal

using kvnet::internal::CUdpClient;

IUdpClient* CreateUdpClient(IUdpClientNotify& notify, std::uint16_t port) {
    CUdpClient* client = nullptr;
    try {
        client = new CUdpClient(notify);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!client->Open(port) || !client->StartThread()) {
        delete client;
        return nullptr;
    }
    client->StartFinished();
    return client;
}
