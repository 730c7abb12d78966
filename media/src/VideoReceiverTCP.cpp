/*
 * Receives video over a TCP link and steers the sender with one-byte control frames. Connect picks
 * the target set, starts the link with the handshake body and dials the addresses; the link then
 * calls back to check the answer, report the connection and deliver frames. The wish to receive is
 * kept in m_bEnable, so it can be sent again whenever the link needs it.
 */
#include "VideoReceiverTCP.h"

#include <new>
#include <vector>

#include "media/MediaDrops.h"

using namespace kvmedia;

CVideoReceiverTCP::CVideoReceiverTCP(IVideoReceiverNotify& notify, std::uint32_t channelId, std::uint32_t userId)
    : CVideoReceiver(notify, channelId, userId)
{
}

bool CVideoReceiverTCP::Connect(const CRelaySet& a, const CRelaySet& b, int proxyType, const char* proxyHost,
                                std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword)
{
    // Only set a is tested here; b may be empty as far as this check goes.
    if (a.NoAddress() || a.port == 0)
        return false;
    const CRelayTarget target = ChooseRelayTarget(a, b);
    const std::string first =
        WriteMcuTcpValidate(ReceiverFirstFrame(MCU_TCP_VIDEO_RECEIVER, m_channelId, target, m_userId));
    m_link = new (std::nothrow) CClientTCP(*this);
    // WriteMcuTcpValidate yields a frame with its head, while Start takes the type and the body
    // apart, so the head is skipped in both pointer and length.
    if (!m_link || !m_link->Start(MCU_TCP_VIDEO_RECEIVER, first.data() + kMcuTcpHeadLength,
                                  static_cast<int>(first.size()) - kMcuTcpHeadLength))
        return false;
    for (std::uint32_t ip : target.set.Distinct())
        m_link->Connect(ip, target.set.port, proxyType, proxyHost, proxyPort, proxyUser, proxyPassword);
    return true;
}

void CVideoReceiverTCP::ReleaseConnections()
{
    if (m_link)
        m_link->ReleaseConnections();
    // The receiver must come from new, and nothing may touch it after this call.
    delete this;
}

void CVideoReceiverTCP::SendControl(char code)
{
    if (m_link)
        m_link->SendData(&code, 1);
}

void CVideoReceiverTCP::Enable(bool enable)
{
    m_bEnable.store(enable);
    SendControl(enable ? 0x04 : 0x05);
}

bool CVideoReceiverTCP::IsDisconnected()
{
    // A receiver whose link was never made counts as disconnected.
    return !m_link || m_link->IsDisconnected();
}

void CVideoReceiverTCP::RequestKeyFrame()
{
    SendControl(0x06);
}

bool CVideoReceiverTCP::OnValidate(std::uint32_t type, const void* data, int len)
{
    McuTcpValidate own;
    // The answer is checked against this receiver's own type and channel; a mismatch is counted
    // and refused, and the sink id stays as it was.
    own.type = MCU_TCP_VIDEO_RECEIVER;
    own.channel = m_channelId;
    McuTcpAnswer answer;
    if (!CheckMcuTcpAnswer(own, type, data, len, false, answer)) {
        CountMediaDrop(EMediaDrop::TcpAnswer);
        return false;
    }
    m_sinkId.store(answer.sinkId);
    return true;
}

void CVideoReceiverTCP::OnConnected(std::uint32_t relayIp)
{
    m_notify.OnVideoReceiverConnected(relayIp);
    // Enable may have been called before the link was up, so the latest choice is told now.
    SendControl(m_bEnable.load() ? 0x04 : 0x05);
}

void CVideoReceiverTCP::OnReceivedFrame(const char* data, int len)
{
    // Whole frames have at least two bytes; empty and one-byte ones never reach the owner.
    if (len <= 1) {
        CountMediaDrop(EMediaDrop::FrameOverCap);
        return;
    }
    // The owner gets a copy that lives only until the call returns, so it must not keep the
    // pointer.
    std::vector<char> frame(data, data + len);
    m_notify.OnVideoReceiverData(frame.data(), len);
}

bool CVideoReceiverTCP::OnKeepAlive()
{
    SendControl(m_bEnable.load() ? 0x04 : 0x05);
    return true;
}

KVLIBMC_API IVideoReceiver* CreateVideoReceiverTCP(IVideoReceiverNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                                   std::uint16_t aPort, std::uint32_t b1, std::uint32_t b2,
                                                   std::uint32_t b3, std::uint16_t bPort, std::uint32_t userId,
                                                   int proxyType, const char* proxyHost, std::uint16_t proxyPort,
                                                   const char* proxyUser, const char* proxyPassword)
{
    auto* receiver = new (std::nothrow) CVideoReceiverTCP(notify, channelId, userId);
    if (!receiver)
        return nullptr;
    if (!receiver->Connect({{a1, a2, a3}, aPort}, {{b1, b2, b3}, bPort}, proxyType, proxyHost, proxyPort, proxyUser,
                           proxyPassword)) {
        // Connect can fail before or after the link is made. This handles both and deletes the
        // receiver as well.
        receiver->ReleaseConnections();
        return nullptr;
    }
    return receiver;
}
