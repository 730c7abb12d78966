#pragma once
// The relay dialogue every UDP sender runs, audio and video alike: the
// register datagram to each address of its set (again on every poll until a
// relay answers), the first register answer that binds it to one relay and
// sender id, the relay's enables and disables with their answers, the silence
// limits (30 s registering, 180 s registered) and the disconnect sent three
// times at the end.
//
// No hijack: register answers, enables, disables and session packets are
// taken only from an address of the set at its port, and once bound only from
// the bound relay.
//
// Threads: the relay's commands on the media socket's receive thread; Poll
// and Close on the owner's thread; the bound relay under its own lock, the
// flags atomic.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "RelaySet.h"

namespace kvmedia {

struct UdpSenderCodes {
    std::uint8_t type, reg, enableAck, disableAck, disconnect, data;
};

class CUdpSenderLink {
public:
    static constexpr std::uint32_t kRegisteringMs = 30000;
    static constexpr std::uint32_t kRegisteredMs = 180000;

    CUdpSenderLink(const UdpSenderCodes& codes, std::uint32_t token, std::uint32_t channelId, const CRelaySet& set);

    void SendRegister();
    // True on the first accepted answer (the caller reports the relay).
    bool OnRegisterAnswer(std::uint32_t senderId, std::uint32_t ip, std::uint16_t port);
    // True when the datagram's source may command the sender; refreshes
    // last-heard.
    bool Hear(std::uint32_t ip, std::uint16_t port);
    // The relay's enable and disable, when their source may command the
    // sender.
    void OnRelayEnable(std::uint32_t value, std::uint32_t ip, std::uint16_t port);
    void OnRelayDisable(std::uint32_t ip, std::uint16_t port);
    bool Poll();
    void Close();

    // Registered and enabled by the relay.
    bool Sending() const { return m_relayEnable.load() && m_senderId.load() != 0; }
    std::uint32_t SenderID() const { return m_senderId.load(); }
    std::uint32_t EnableValue() const { return m_enableValue.load(); }
    // One datagram of the medium to the bound relay: [type][command][sender
    // id][payload].
    void SendToRelay(std::uint8_t command, const char* payload = nullptr, int len = 0);

private:
    const UdpSenderCodes m_codes;
    const std::uint32_t m_token;
    const std::uint32_t m_channelId;
    const CRelaySet m_set;
    std::mutex m_mutex;
    std::uint32_t m_relayIp = 0;  // under m_mutex, as m_relayPort
    std::uint16_t m_relayPort = 0;
    std::atomic<std::uint32_t> m_senderId{0};
    std::atomic<std::uint32_t> m_lastHeard;
    std::atomic<std::uint32_t> m_enableValue{0};
    std::atomic<bool> m_relayEnable{false};
};

}  // namespace kvmedia
