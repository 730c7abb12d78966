/*
 * Ties one UDP sender to a single relay. Registration goes to the whole address set until an
 * answer with a non-zero sender id fixes address, port and id together; from then on datagrams go
 * to that relay alone. Answers and commands pass through Hear first, which checks their source and
 * renews the timestamp that Poll measures silence against.
 */
#include "UdpSenderLink.h"

#include "McuSend.h"
#include "Silence.h"
#include "media/MediaDrops.h"

namespace kvmedia {

CUdpSenderLink::CUdpSenderLink(const UdpSenderCodes& codes, std::uint32_t token, std::uint32_t channelId,
                               const CRelaySet& set)
    : m_codes(codes), m_token(token), m_channelId(channelId), m_set(set), m_lastHeard(GetTimestamp())
{
}

void CUdpSenderLink::SendRegister()
{
    const McuDatagram d = McuIds(m_codes.type, m_codes.reg, m_channelId, m_token);
    for (std::uint32_t ip : m_set.Distinct())
        SendMcuDatagram(d, ip, m_set.port);
}

bool CUdpSenderLink::OnRegisterAnswer(std::uint32_t senderId, std::uint32_t ip, std::uint16_t port)
{
    if (!Hear(ip, port))
        return false;
    // Hear takes the same non-recursive mutex and has released it by now; locking before that call
    // would deadlock.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Id 0 means unbound, so an answer carrying 0 binds nothing. A repeated answer still counts as
    // a sign of life through Hear, but returns false.
    if (m_senderId.load() == 0 && senderId != 0) {
        m_relayIp = ip;
        m_relayPort = port;
        m_senderId.store(senderId);
        return true;
    }
    return false;
}

bool CUdpSenderLink::Hear(std::uint32_t ip, std::uint16_t port)
{
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Address and port are compared under one lock, so a binding in progress is not seen half
        // written.
        ok = m_relayIp != 0 ? ip == m_relayIp && port == m_relayPort : m_set.IsFrom(ip, port);
    }
    if (!ok) {
        CountMediaDrop(EMediaDrop::WrongSource);
        return false;
    }
    Heard(m_lastHeard);
    return true;
}

void CUdpSenderLink::OnRelayEnable(std::uint32_t value, std::uint32_t ip, std::uint16_t port)
{
    if (!Hear(ip, port))
        return;
    m_relayEnable.store(true);
    m_enableValue.store(value);
    SendToRelay(m_codes.enableAck);
}

void CUdpSenderLink::OnRelayDisable(std::uint32_t ip, std::uint16_t port)
{
    if (!Hear(ip, port))
        return;
    m_relayEnable.store(false);
    SendToRelay(m_codes.disableAck);
}

void CUdpSenderLink::SendToRelay(std::uint8_t command, const char* payload, int len)
{
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ip = m_relayIp;
        port = m_relayPort;
    }
    const std::uint32_t id = m_senderId.load();
    // The address was copied before the id was read, so a binding in between can give a non-zero
    // id with ip 0; both are tested.
    if (id == 0 || ip == 0)
        return;
    McuDatagram d = McuIds(m_codes.type, command, id);
    d.payload = payload;
    d.payloadLen = len;
    SendMcuDatagram(d, ip, port);
}

bool CUdpSenderLink::Poll()
{
    const bool registered = m_senderId.load() != 0;
    if (!registered)
        SendRegister();
    // The limit follows the state read at the start of this poll. The clock starts at
    // construction, so a relay that never answers also runs into the 30 s limit.
    return SilentPast(m_lastHeard, registered ? kRegisteredMs : kRegisteringMs);
}

void CUdpSenderLink::Close()
{
    for (int i = 0; i < 3; ++i)
        SendToRelay(m_codes.disconnect);
}

}  // namespace kvmedia
