#include "BrocastService.h"

#include "Reaper.h"

namespace kvnet::internal {

CBrocastService::CBrocastService(IBrocastServiceNotify& notify, std::uint32_t address,
                                 std::vector<std::uint16_t> ports)
    : m_notify(notify),
      m_address(address),
      m_ports(std::move(ports)),
      m_endpoint(*this, [this](const char* data, int len, std::uint32_t, std::uint16_t) {
          m_notify.OnBrocastServiceNotifyReceivedFrame(data, len);
      }) {}

CBrocastService::~CBrocastService() = default;

void CBrocastService::Broadcast(const char* data, int len) {
    if (!data || len < 1) return;
    for (std::uint16_t port : m_ports) m_endpoint.SendTo(data, len, m_address, port);
}

void CBrocastService::Release() {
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

using kvnet::internal::CBrocastService;

IBrocastService* CreateBrocastServiceEx(IBrocastServiceNotify& notify, std::uint32_t address,
                                        const std::uint16_t* ports, int portCount) {
    std::vector<std::uint16_t> list;
    if (ports && portCount > 0)
        list.assign(ports, ports + std::min(portCount, KVNET_BROCAST_PORT_COUNT));
    else
        list.assign(std::begin(KVNET_BROCAST_PORTS), std::end(KVNET_BROCAST_PORTS));
    CBrocastService* service = nullptr;
    try {
        service = new CBrocastService(notify, address, std::move(list));
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!service->Open() || !service->StartThread()) {
        delete service;
        return nullptr;
    }
    service->StartFinished();
    return service;
}

IBrocastService* CreateBrocastService(IBrocastServiceNotify& notify) {
    return CreateBrocastServiceEx(notify, KVNET_BROCAST_ADDRESS, nullptr, 0);
}
