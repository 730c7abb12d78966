/*
 * Receives one audio stream from a relay over TCP. Connect prepares the first frame and creates
 * the client; once connected, that frame is sent, and the relay's answer is checked against it.
 * Only after a valid answer are the owner told and the enable state sent, while later frames go to
 * the owner as they come. State sends are serialised by m_stateMutex, which is taken before
 * m_mutex, the lock on the client pointer.
 */
#include "AudioReceiverTCP.h"

#include <new>
#include <vector>

#include "media/MediaDrops.h"

using namespace kvmedia;

CAudioReceiverTCP::CAudioReceiverTCP(IAudioReceiverNotify& notify, std::uint32_t channelId, std::uint32_t userId)
    : CAudioReceiver(notify, channelId, userId)
{
}

bool CAudioReceiverTCP::Connect(const CRelaySet& a, const CRelaySet& b, int proxyType, const char* proxyHost,
                                std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword)
{
    // Only the first relay set must be usable; the second is left to ChooseRelayTarget.
    if (a.NoAddress() || a.port == 0)
        return false;
    const CRelayTarget target = ChooseRelayTarget(a, b);
    // Written before the client exists, because its callbacks read m_first.
    m_first = ReceiverFirstFrame(MCU_TCP_AUDIO_RECEIVER, m_channelId, target, m_userId);
    // Held across the creation, so a callback on another thread waits in Client() until m_client
    // is set.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_client = CreateTcpClient(*this, GetIpAddr(target.set.FirstAddress()), target.set.port, proxyType,
                               proxyHost ? proxyHost : "", proxyPort, proxyUser ? proxyUser : "",
                               proxyPassword ? proxyPassword : "");
    return m_client != nullptr;
}

ITcpClient* CAudioReceiverTCP::Client()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_client;
}

void CAudioReceiverTCP::ReleaseConnections()
{
    // Client() has dropped m_mutex again by now, so a callback that needs it is not blocked during
    // Release. The client holds a reference to this object and therefore goes first. The receiver
    // deletes itself, so the caller's pointer is dead afterwards.
    if (ITcpClient* client = Client())
        client->Release();
    delete this;
}

void CAudioReceiverTCP::SendState()
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    SendStateLocked(false);
}

void CAudioReceiverTCP::SendStateLocked(bool overtake)
{
    // The caller holds m_stateMutex. Before validation nothing is sent; the state stays in
    // m_bEnable and goes out when the answer is accepted.
    ITcpClient* client = Client();
    if (!client || !m_bValidated.load())
        return;
    // The new state overtakes whatever older state still waits.
    if (overtake)
        client->ClearBuffers();
    // One byte, inverted: 0x00 means enabled and 0x01 disabled.
    const char state = m_bEnable.load() ? 0x00 : 0x01;
    client->SendData(&state, 1, false);
    m_idle.Restart();
}

void CAudioReceiverTCP::Enable(bool enable)
{
    // Storing and sending under one lock keeps them in step: of two racing calls, the one that
    // stores last also queues last.
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_bEnable.store(enable);
    SendStateLocked(true);
}

bool CAudioReceiverTCP::IsDisconnected()
{
    ITcpClient* client = Client();
    if (!client || client->IsClosed())
        return true;
    // Waiting data already keeps the link busy, so such a poll is not counted as idle. The owner's
    // polling thus also drives the keep-alive.
    if (!m_bValidated.load() || client->GetBufferedCount() > 0)
        return false;
    if (m_idle.Due())
        SendState();
    return false;
}

void CAudioReceiverTCP::OnTcpClientNotifyConnected()
{
    const std::string first = WriteMcuTcpValidate(m_first);
    if (ITcpClient* client = Client())
        client->SendData(first.data(), static_cast<int>(first.size()), true);
}

bool CAudioReceiverTCP::OnTcpClientNotifyValidate(std::uint32_t type, const void* data, int len)
{
    McuTcpAnswer answer;
    // An answer that does not fit the first frame is counted as a drop and refused with false.
    if (!CheckMcuTcpAnswer(m_first, type, data, len, false, answer)) {
        CountMediaDrop(EMediaDrop::TcpAnswer);
        return false;
    }
    ITcpClient* client = Client();
    // The exchange lets only the first valid answer through; a repeated one is accepted without a
    // second notification. It must also come before SendState, which sends nothing while the flag
    // is false.
    if (!client || m_bValidated.exchange(true))
        return true;
    m_sinkId.store(answer.sinkId);
    m_notify.OnAudioReceiverConnected(client->GetRemoteAddress());
    SendState();
    return true;
}

bool CAudioReceiverTCP::OnTcpClientNotifyReceivedFrame(const char* data, int len)
{
    // A frame of 0 or 1 bytes is counted and skipped, yet true is returned as for a good one.
    if (len <= 1) {
        CountMediaDrop(EMediaDrop::FrameOverCap);
        return true;
    }
    // The owner gets a private copy, which is gone when this call returns.
    std::vector<char> packet(data, data + len);
    m_notify.OnAudioReceiverData(packet.data(), len);
    return true;
}

KVLIBMC_API IAudioReceiver* CreateAudioReceiverTCP(IAudioReceiverNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                   std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                   std::uint32_t b3, std::uint16_t bPort, std::uint32_t userId,
                                                   int proxyType, const char* proxyHost, std::uint16_t proxyPort,
                                                   const char* proxyUser, const char* proxyPassword)
{
    auto* receiver = new (std::nothrow) CAudioReceiverTCP(notify, channelId, userId);
    if (!receiver)
        return nullptr;
    if (!receiver->Connect({{a1, a2, a3}, aPort}, {{b1, b2, b3}, bPort}, proxyType, proxyHost, proxyPort, proxyUser,
                           proxyPassword)) {
        // Also correct when no client was created: the null pointer is skipped and the receiver
        // just deletes itself.
        receiver->ReleaseConnections();
        return nullptr;
    }
    return receiver;
}
