/*
 * Runs the receiver's side of a UDP stream by joining three parts: a CUdpReceiverLink with the
 * connection's state, the local relay's table that brings the datagrams in, and the owner's
 * notify. Connect builds the link, enters the table and sends the connect request; after that each
 * incoming datagram is put to the link first, and the notify hears only what the link accepts. The
 * owner's IsDisconnected doubles as the link's poll, so it has to be called regularly.
 */
#include "AudioReceiverUDP.h"

#include <vector>

#include "media/LocalMCUAudio.h"

using namespace kvmedia;

CAudioReceiverUDP::CAudioReceiverUDP(IAudioReceiverNotify& notify, std::uint32_t channelId, std::uint32_t userId)
    : CAudioReceiver(notify, channelId, userId)
{
}

bool CAudioReceiverUDP::Connect(const CRelaySet& a, const CRelaySet& b)
{
    CLocalMCUAudio* relay = CLocalMCUAudio::Instance();
    if (!relay)
        return false;
    m_link = std::make_unique<CUdpReceiverLink>(kCodes, GetAudioReceiverID(), m_channelId, m_userId, a, b);
    m_link->SetState(m_bEnable.load());
    // The link must exist before this entry, since the datagram handlers use it unchecked, and the
    // entry must precede SendConnect so that a quick answer finds its receiver.
    relay->AddAudioReceiver(this);
    m_link->SendConnect();
    return true;
}

// Also the way out after a failed Connect, when there may be neither link nor relay. The object is
// gone on return.
void CAudioReceiverUDP::ReleaseConnections()
{
    if (m_link)
        m_link->Close();
    if (CLocalMCUAudio* relay = CLocalMCUAudio::Instance())
        relay->RemoveAudioReceiver(GetAudioReceiverID());
    delete this;
}

void CAudioReceiverUDP::Enable(bool enable)
{
    m_bEnable.store(enable);
    if (m_link)
        m_link->SetState(enable);
}

bool CAudioReceiverUDP::IsDisconnected()
{
    return !m_link || m_link->Poll();
}

void CAudioReceiverUDP::OnReceivedConnectACK(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port)
{
    const CUdpReceiverLink::EAnswer answer = m_link->OnConnectAnswer(sinkId, ip, port);
    if (answer == CUdpReceiverLink::EAnswer::Ignored)
        return;
    m_link->Poll();
    // A later accepted answer polls the link again but does not announce the connection twice.
    if (answer == CUdpReceiverLink::EAnswer::First)
        m_notify.OnAudioReceiverConnected(ip);
}

void CAudioReceiverUDP::OnReceivedEnableACK(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port)
{
    m_link->Hear(sinkId, ip, port);
}

void CAudioReceiverUDP::OnReceivedDisableACK(std::uint32_t sinkId, std::uint32_t ip, std::uint16_t port)
{
    m_link->Hear(sinkId, ip, port);
}

void CAudioReceiverUDP::OnReceivedData(std::uint32_t sinkId, const char* data, int len, std::uint32_t ip,
                                       std::uint16_t port)
{
    // Hear comes before the length test, so even an empty datagram is shown to the link.
    if (!m_link->Hear(sinkId, ip, port) || len <= 0)
        return;
    // The notify may work in place; the datagram's bytes are the socket's.
    std::vector<char> packet(data, data + len);
    m_notify.OnAudioReceiverData(packet.data(), len);
}

KVLIBMC_API IAudioReceiver* CreateAudioReceiverUDP(IAudioReceiverNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                   std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                   std::uint32_t b3, std::uint16_t bPort, std::uint32_t userId)
{
    auto* receiver = new CAudioReceiverUDP(notify, channelId, userId);
    if (!receiver->Connect({{a1, a2, a3}, aPort}, {{b1, b2, b3}, bPort})) {
        receiver->ReleaseConnections();
        return nullptr;
    }
    return receiver;
}
