/*
 * Sends a channel's audio over one TCP connection to a relay. Connect creates the client and
 * attaches to the channel; the connection's thread then sends the first frame and checks the
 * answer, and until that succeeds IsTransportEnable keeps frames from going out. From then on the
 * relay's 1-byte frames and the user's own switch together decide whether the encoder's frames are
 * sent. The owner's IsDisconnected poll also keeps an idle connection alive.
 */
#include "AudioSenderTCP.h"

#include "RelaySet.h"
#include "media/AudioChannel.h"
#include "media/LocalMCUAudio.h"
#include "media/McuTcpValidate.h"
#include "media/MediaDrops.h"

using namespace kvmedia;

CAudioSenderTCP::CAudioSenderTCP(CAudioChannel& channel, IAudioSenderNotify& notify) : CAudioSender(channel, notify) {}

bool CAudioSenderTCP::Connect(std::uint32_t ip1, std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port,
                              int proxyType, const char* proxyHost, std::uint16_t proxyPort, const char* proxyUser,
                              const char* proxyPassword)
{
    const CRelaySet set{{ip1, ip2, ip3}, port};
    if (set.NoAddress() || port == 0)
        return false;
    {
        // Held across the creation, so that a notification that arrives at once on the
        // connection's thread waits in Client() instead of finding a null pointer.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_client = CreateTcpClient(*this, GetIpAddr(set.FirstAddress()), port, proxyType, proxyHost ? proxyHost : "",
                                   proxyPort, proxyUser ? proxyUser : "", proxyPassword ? proxyPassword : "");
        if (!m_client)
            return false;
    }
    Attach();
    return true;
}

ITcpClient* CAudioSenderTCP::Client()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_client;
}

void CAudioSenderTCP::ReleaseConnections()
{
    // Leaves the channel before the client is released, because the sink's calls reach both the
    // client and this object.
    Detach();
    if (ITcpClient* client = Client())
        client->Release();
    delete this;
}

bool CAudioSenderTCP::IsDisconnected()
{
    ITcpClient* client = Client();
    if (!client || client->IsClosed())
        return true;
    // Nothing may precede the validated answer, and frames still queued are traffic enough, so
    // neither case needs a keep-alive.
    if (!m_bValidated.load() || client->GetBufferedCount() > 0)
        return false;
    if (m_idle.Due()) {
        const char keepAlive = 0;
        client->SendData(&keepAlive, 1, false);
    }
    return false;
}

bool CAudioSenderTCP::IsTransportEnable()
{
    ITcpClient* client = Client();
    // All of these must hold: the user's switch, the relay's switch, an accepted answer and an
    // open connection.
    return m_bUserEnable.load() && m_bRelayEnable.load() && m_bValidated.load() && client && !client->IsClosed();
}

void CAudioSenderTCP::OnTcpClientNotifyConnected()
{
    McuTcpValidate own;
    own.type = MCU_TCP_AUDIO_SENDER;
    own.channel = GetAudioChannelID();
    const std::string first = WriteMcuTcpValidate(own);
    if (ITcpClient* client = Client())
        client->SendData(first.data(), static_cast<int>(first.size()), true);
}

bool CAudioSenderTCP::OnTcpClientNotifyValidate(std::uint32_t type, const void* data, int len)
{
    // Must carry the same type and channel as the first frame, because the answer is checked
    // against them.
    McuTcpValidate own;
    own.type = MCU_TCP_AUDIO_SENDER;
    own.channel = GetAudioChannelID();
    McuTcpAnswer answer;
    if (!CheckMcuTcpAnswer(own, type, data, len, false, answer)) {
        CountMediaDrop(EMediaDrop::TcpAnswer);
        return false;
    }
    ITcpClient* client = Client();
    // The exchange lets only the first valid answer notify the owner; a repeated one is still
    // accepted.
    if (!client || m_bValidated.exchange(true))
        return true;
    m_notify.OnAudioSenderConnected(client->GetRemoteAddress());
    return true;
}

bool CAudioSenderTCP::OnTcpClientNotifyReceivedFrame(const char* data, int len)
{
    // Other frames are ignored without ending the connection. After a single 0x01 byte
    // IsTransportEnable is false and frames are dropped until a single 0x00 byte arrives.
    if (len == 1 && data[0] == 0x00)
        m_bRelayEnable.store(true);
    else if (len == 1 && data[0] == 0x01)
        m_bRelayEnable.store(false);
    return true;
}

void CAudioSenderTCP::SendFrame(const char* data, int len)
{
    if (!data || len <= 0)
        return;
    if (ITcpClient* client = Client()) {
        client->SendData(data, len, false);
        // A sent frame does the keep-alive's work, so the idle count starts again.
        m_idle.Restart();
    }
}

std::uint32_t CAudioSenderTCP::QueuedFrames()
{
    ITcpClient* client = Client();
    return client ? static_cast<std::uint32_t>(client->GetBufferedCount()) : 0;
}

KVLIBMC_API IAudioSender* CreateAudioSenderTCP(IAudioSenderNotify& notify, std::uint32_t channelId, std::uint32_t ip1,
                                               std::uint32_t ip2, std::uint32_t ip3, std::uint16_t port, int proxyType,
                                               const char* proxyHost, std::uint16_t proxyPort, const char* proxyUser,
                                               const char* proxyPassword)
{
    CAudioSenderTCP* sender = CLocalMCUAudio::CreateAudioSenderTCP(notify, channelId);
    if (!sender)
        return nullptr;
    if (!sender->Connect(ip1, ip2, ip3, port, proxyType, proxyHost, proxyPort, proxyUser, proxyPassword)) {
        // Works for a half-made sender too: Detach does nothing if it was never attached, and a
        // missing client is skipped.
        sender->ReleaseConnections();
        return nullptr;
    }
    return sender;
}
