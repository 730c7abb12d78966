/*
 * Runs the transfer on the window loop: Start opens the direct way, a failure there sends the peer
 * wb_ack, and a connection posts the notice line followed by the connected callback.
 */
#include "VodozadWBCall.h"

#include "PeerPacketWriter.h"

CVodozadWBCall::CVodozadWBCall(IDlgMsgNotify& host, IThreadLoop& loop, IWBClientFactory& clients, std::uint32_t peerUid,
                               std::function<void()> connected, std::function<void(const std::wstring&)> notice)
    : CWBTransfer(clients),
      m_host(host),
      m_peerUid(peerUid),
      m_connected(std::move(connected)),
      m_notice(std::move(notice)),
      m_posts(loop)
{
}

CVodozadWBCall::~CVodozadWBCall()
{
    Stop();
    m_posts.Cancel();
}

void CVodozadWBCall::Start(std::uint32_t channelId)
{
    // Set before Open, so the reconnect check also runs when Open returns false and the call has
    // to wait for a relay.
    m_timerId = m_posts.SetTimer(1000, [this] { CheckReconnect(); });
    if (!Open(channelId, m_peerUid))
        OnDirectFailed();
}

void CVodozadWBCall::Stop()
{
    m_posts.KillTimer(m_timerId);
    m_timerId = 0;
    Close();
}

void CVodozadWBCall::OnDirectFailed()
{
    CCmdPacket packet;
    WriteWbAck(packet);
    m_host.SendPeerPacket(m_peerUid, packet);
}

void CVodozadWBCall::OnPeerConnected(std::uint32_t ip)
{
    m_posts.Post([this, ip] {
        std::wstring text = L"连接上对方的白板通道";
        // An ip of 0 or a direct connection keeps the plain line; otherwise the relay's transport
        // is put in front.
        if (ip != 0 && !IsDirectMode())
            text = (UsesTcp() ? L"TCP中转" : L"UDP中转") + text;
        m_notice(text);
        m_connected();
    });
}
