/*
 * Joins the user's notify to the shared endpoint thread and creates clients on a given port.
 */
#include "UdpClient.h"

namespace kvnet::internal {

CUdpClient::CUdpClient(IUdpClientNotify& notify)
    : CUdpEndpointThread([this](const char* data, int len, std::uint32_t ip, std::uint16_t port) {
          // The base is built before m_notify is bound, so this callback must not run until
          // construction is done.
          m_notify.OnUdpClientNotifyReceivedFrame(data, len, ip, port);
      }),
      m_notify(notify)
{
}

CUdpClient::~CUdpClient() = default;

}  // namespace kvnet::internal

using kvnet::internal::CUdpClient;

IUdpClient* CreateUdpClient(IUdpClientNotify& notify, std::uint16_t port)
{
    return kvnet::internal::StartUdpEndpoint<CUdpClient>([port](CUdpClient& client) { return client.Open(port); },
                                                         notify);
}
