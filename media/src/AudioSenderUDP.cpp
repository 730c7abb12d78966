/*
 * Sends a channel's audio as UDP datagrams through a CUdpSenderLink, which keeps the registration
 * and the relay's enable state. Connect makes the link, attaches to the channel and registers with
 * the relay; answers then come in through the handlers and are judged by the link with their
 * source address. Frames flow only while both the user's switch and the link allow it, and none
 * are queued here.
 */
#include "AudioSenderUDP.h"

#include <new>

#include "media/LocalMCUAudio.h"
#include "media/MediaDrops.h"

using namespace kvmedia;

namespace {
constexpr UdpSenderCodes kCodes{MCU_MEDIA_AUDIO,
                                MCU_AUDIO_REGISTER,
                                MCU_AUDIO_SENDER_ENABLE_ACK,
                                MCU_AUDIO_SENDER_DISABLE_ACK,
                                MCU_AUDIO_SENDER_DISCONNECT,
                                MCU_AUDIO_SENDER_DATA};
}

CAudioSenderUDP::CAudioSenderUDP(CAudioChannel& channel, IAudioSenderNotify& notify) : CAudioSender(channel, notify) {}

bool CAudioSenderUDP::Connect(std::uint32_t ip1, std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port)
{
    const CRelaySet set{{ip1, ip2, ip3}, port};
    if (set.NoAddress() || port == 0)
        return false;
    // Made before Attach and SendRegister, as frames and answers both need it.
    m_link = std::make_unique<CUdpSenderLink>(kCodes, GetToken(), GetAudioChannelID(), set);
    Attach();
    m_link->SendRegister();
    return true;
}

void CAudioSenderUDP::ReleaseConnections()
{
    // First the table entry and then the channel are given up, so that both sources of calls into
    // the link are cut before it closes and the object is deleted.
    CLocalMCUAudio::RemoveAudioSenderUDP(GetToken());
    Detach();
    if (m_link)
        m_link->Close();
    delete this;
}

bool CAudioSenderUDP::IsDisconnected()
{
    return !m_link || m_link->Poll();
}

bool CAudioSenderUDP::IsTransportEnable()
{
    return m_bUserEnable.load() && m_link && m_link->Sending();
}

void CAudioSenderUDP::OnReceivedConnectACK(std::uint32_t senderId, std::uint32_t ip, std::uint16_t port)
{
    // The owner is told only when the link reports true for this answer.
    if (m_link && m_link->OnRegisterAnswer(senderId, ip, port))
        m_notify.OnAudioSenderConnected(ip);
}

void CAudioSenderUDP::OnReceivedEnable(std::uint32_t value, std::uint32_t ip, std::uint16_t port)
{
    if (m_link)
        m_link->OnRelayEnable(value, ip, port);
}

void CAudioSenderUDP::OnReceivedDisable(std::uint32_t ip, std::uint16_t port)
{
    if (m_link)
        m_link->OnRelayDisable(ip, port);
}

void CAudioSenderUDP::SendFrame(const char* data, int len)
{
    // The shortest frame sent is 3 bytes.
    if (!data || len <= 2)
        return;
    // A frame of 1070 bytes fills the datagram with its 6-byte head, 1076 in all; one of 1071 is
    // counted and dropped whole, never split.
    if (len > kMaxFrame) {
        CountMediaDrop(EMediaDrop::FrameOverCap);
        return;
    }
    m_link->SendToRelay(MCU_AUDIO_SENDER_DATA, data, len);
}

KVLIBMC_API IAudioSender* CreateAudioSenderUDP(IAudioSenderNotify& notify, std::uint32_t channelId, std::uint32_t ip1,
                                               std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port)
{
    CAudioSenderUDP* sender = CLocalMCUAudio::CreateAudioSenderUDP(notify, channelId);
    if (!sender)
        return nullptr;
    if (!sender->Connect(ip1, ip2, ip3, port)) {
        sender->ReleaseConnections();
        return nullptr;
    }
    return sender;
}
