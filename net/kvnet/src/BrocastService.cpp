/*
 * Sends each broadcast as one datagram per port of a list and passes arriving datagrams on without
 * the sender's address. The factories settle that list and hand it to StartUdpEndpoint, together
 * with the call that opens the socket on it. The list is const after construction, so Broadcast
 * reads it without a lock.
 */
#include "BrocastService.h"

namespace kvnet::internal {

// The lambda reads m_notify only when a datagram arrives, so it can be built before that member is
// initialised.
CBrocastService::CBrocastService(IBrocastServiceNotify& notify, std::uint32_t address, std::vector<std::uint16_t> ports)
    : CUdpEndpointThread([this](const char* data, int len, std::uint32_t, std::uint16_t) {
          m_notify.OnBrocastServiceNotifyReceivedFrame(data, len);
      }),
      m_notify(notify),
      m_address(address),
      m_ports(std::move(ports))
{
}

CBrocastService::~CBrocastService() = default;

void CBrocastService::Broadcast(const char* data, int len)
{
    if (!data || len < 1)
        return;
    for (std::uint16_t port : m_ports)
        m_endpoint.SendTo(data, len, m_address, port);
}

}  // namespace kvnet::internal

using kvnet::internal::CBrocastService;

IBrocastService* CreateBrocastServiceEx(IBrocastServiceNotify& notify, std::uint32_t address,
                                        const std::uint16_t* ports, int portCount)
{
    std::vector<std::uint16_t> list;
    // A caller's list is cut to KVNET_BROCAST_PORT_COUNT entries; a null or empty one selects the
    // built-in ports.
    if (ports && portCount > 0)
        list.assign(ports, ports + std::min(portCount, KVNET_BROCAST_PORT_COUNT));
    else
        list.assign(std::begin(KVNET_BROCAST_PORTS), std::end(KVNET_BROCAST_PORTS));
    return kvnet::internal::StartUdpEndpoint<CBrocastService>([](CBrocastService& service) { return service.Open(); },
                                                              notify, address, std::move(list));
}

IBrocastService* CreateBrocastService(IBrocastServiceNotify& notify)
{
    return CreateBrocastServiceEx(notify, KVNET_BROCAST_ADDRESS, nullptr, 0);
}
