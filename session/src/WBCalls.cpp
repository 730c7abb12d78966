/*
 * Carries out the two sides of a call. The inviter opens a channel and sends its id; the invited
 * side opens a channel under the same id and, once the user accepts, a transfer towards the
 * inviter. When the transfer connects, the invited side opens its window and sends wb_start, which
 * opens the inviter's. A wb_ack on the way makes the inviter start its relay sender, whose address
 * goes back as wb_sdp for the transfer.
 */
#include "WBCalls.h"

#include "PeerPacketWriter.h"

namespace {

// The window of the running call, attached to the board's channel.
std::unique_ptr<IWBBoardWindow> OpenBoard(CWBCallControl& owner, CVodozadWB& channel)
{
    std::unique_ptr<IWBBoardWindow> window = owner.Session().OpenBoardWindow();
    if (!window) {
        owner.Session().Trace("whiteboard window could not be made");
        return nullptr;
    }
    IWBBoardWindow* board = window.get();
    // The raw pointer does not keep the window alive: CloseBoard must clear this callback before
    // the window is deleted.
    channel.SetBoard([board](const char* data, int length) { board->OnWBData(data, length); });
    return window;
}

// The board is detached before its window goes, so that no block of the
// transport's threads reaches a window being destroyed.
void CloseBoard(CVodozadWB* channel, std::unique_ptr<IWBBoardWindow>& window)
{
    if (channel)
        channel->SetBoard(nullptr);
    window.reset();
}

std::function<void(const std::wstring&)> Notice(CWBCallControl& owner)
{
    return [&owner](const std::wstring& text) { owner.Session().ShowSystemText(text); };
}

}  // namespace

// --- CWBOutgoingCall ---

bool CWBOutgoingCall::Start(std::uint32_t peerUid)
{
    (void)peerUid;
    // Id 0 draws a fresh id, so the invitation below reads it back from the channel.
    m_channel = std::make_unique<CVodozadWB>(
        0, m_owner.Host(), m_owner.Loop(), m_owner.Clients(), [this] { SendAddress(); }, Notice(m_owner));
    m_channel->Connect();
    CCmdPacket packet;
    WriteWbPutCall(packet, m_channel->GetWBChannelID());
    m_owner.SendPeerPacket(packet);
    return true;
}

void CWBOutgoingCall::OnStart()
{
    if (!m_window && m_channel)
        m_window = OpenBoard(m_owner, *m_channel);
}

void CWBOutgoingCall::OnAck()
{
    if (!m_channel)
        return;
    // A first ack finds no client and starts the sender, whose ready callback sends the address
    // later; a further ack with a client sends the address at once, as zeros if the relay has not
    // answered.
    if (m_channel->Sender().HasClient())
        SendAddress();
    else if (!m_channel->Sender().Connect())
        m_owner.Session().Trace("whiteboard relay sender not started: no relay or no client");
}

void CWBOutgoingCall::SendAddress()
{
    if (!m_channel)
        return;
    CCmdPacket packet;
    WriteWbSdp(packet, m_channel->Sender().GetRelayAddress());
    m_owner.SendPeerPacket(packet);
}

void CWBOutgoingCall::SendFromBoard(const char* data, int length)
{
    if (m_channel)
        m_channel->FromBoard(data, length);
}

void CWBOutgoingCall::Release()
{
    CloseBoard(m_channel.get(), m_window);
    m_channel.reset();
}

// --- CWBIncomingCall ---

bool CWBIncomingCall::Open(std::uint32_t channelId)
{
    // The ready callback is empty because this side does not start the channel's sender.
    m_channel = std::make_unique<CVodozadWB>(
        channelId, m_owner.Host(), m_owner.Loop(), m_owner.Clients(), [] {}, Notice(m_owner));
    m_channel->Connect();
    return true;
}

bool CWBIncomingCall::Accept()
{
    if (m_transfer)
        return false;
    m_transfer = std::make_unique<CVodozadWBCall>(
        m_owner.Host(), m_owner.Loop(), m_owner.Clients(), m_owner.Session().PeerId(), [this] { OnConnected(); },
        Notice(m_owner));
    m_transfer->Start(m_channel ? m_channel->GetWBChannelID() : 0);
    return true;
}

void CWBIncomingCall::OnConnected()
{
    // A further connection report finds the window open and makes neither a second window nor a
    // second wb_start.
    if (m_window || !m_channel)
        return;
    m_window = OpenBoard(m_owner, *m_channel);
    CCmdPacket packet;
    WriteWbStart(packet);
    m_owner.SendPeerPacket(packet);
}

void CWBIncomingCall::OnAddress(const tagMCU_ITEM& mcu)
{
    if (m_transfer)
        m_transfer->SetPeerAddress(mcu);
}

void CWBIncomingCall::SendFromBoard(const char* data, int length)
{
    if (m_channel)
        m_channel->FromBoard(data, length);
}

void CWBIncomingCall::Release()
{
    // Can be repeated: members already null are skipped.
    CloseBoard(m_channel.get(), m_window);
    if (m_transfer)
        m_transfer->Stop();
    m_transfer.reset();
    m_channel.reset();
}
