/*
 * Holds the outgoing or the incoming call and steers it by the user's commands and the peer's
 * packets. StartWhiteboard and OnWhiteboardCall create a call, the OnWb handlers pass the peer's
 * answers to the side they concern, and HangupWhiteboard ends whichever exists. A call counts as
 * active from its creation, before anyone has accepted.
 */
#include "WBCallControl.h"

#include "AnnouncedRelay.h"
#include "PeerPacketWriter.h"
#include "WBCalls.h"

namespace {

constexpr wchar_t kOfflineText[] = L"对方不在线，无法进行电子白板共享。\n—\n";

}  // namespace

CWBCallControl::CWBCallControl(IDlgMsgNotify& host, IThreadLoop& loop, IWBClientFactory& clients, CMsgViewAsks& asks,
                               IWBCallSession& session)
    : m_host(host), m_loop(loop), m_clients(clients), m_asks(asks), m_session(session)
{
}

CWBCallControl::~CWBCallControl()
{
    m_out.reset();
    m_in.reset();
}

void CWBCallControl::SendPeerPacket(CCmdPacket& packet)
{
    m_host.SendPeerPacket(m_session.PeerId(), packet);
}

void CWBCallControl::OnWhiteboardButton()
{
    if (IsWhiteboardActive())
        HangupWhiteboard(true);
    else
        StartWhiteboard();
}

void CWBCallControl::StartWhiteboard()
{
    if (IsWhiteboardActive())
        return;
    const std::uint8_t status = m_session.PeerStatus();
    // Status 0 and 4 both count as offline here; no call is made and no packet sent.
    if (status == 0 || status == 4) {
        m_session.ShowSystemText(kOfflineText);
        return;
    }
    m_out = std::make_unique<CWBOutgoingCall>(*this);
    if (m_out->Start(m_session.PeerId()))
        m_asks.ShowWhiteboardInviteSent();
    else
        m_out.reset();
}

void CWBCallControl::OnWhiteboardCall(std::uint32_t wbchannelid)
{
    // When both sides invite at once, each invitation meets the other's outgoing call, so both
    // calls end rather than one winning.
    if (IsWhiteboardActive()) {
        m_session.Trace("whiteboard invitation refused: a whiteboard call exists");
        HangupWhiteboard(true);
        return;
    }
    if (wbchannelid == 0) {
        // No board to join: the inviter learns at once.
        m_session.Trace("whiteboard invitation without a channel id refused");
        CCmdPacket packet;
        WriteWbHangup(packet);
        SendPeerPacket(packet);
        return;
    }
    m_in = std::make_unique<CWBIncomingCall>(*this);
    if (!m_in->Open(wbchannelid)) {
        m_in.reset();
        return;
    }
    m_asks.ShowWhiteboardInviteReceived();
    m_session.RingOnce();
}

void CWBCallControl::AcceptWhiteboard()
{
    if (m_in)
        m_in->Accept();
    CCmdPacket packet;
    WriteWbAccept(packet);
    SendPeerPacket(packet);
}

void CWBCallControl::HangupWhiteboard(bool tellPeer)
{
    // Taken before the resets, which would make it false; a hang-up with no call then sends and
    // shows nothing.
    const bool existed = IsWhiteboardActive();
    m_out.reset();
    m_in.reset();
    if (!existed)
        return;
    if (tellPeer) {
        CCmdPacket packet;
        WriteWbHangup(packet);
        SendPeerPacket(packet);
    }
    m_asks.ShowWhiteboardStopped();
}

void CWBCallControl::OnWbAccept()
{
    // Changes the display alone: the inviter's board window waits for wb_start.
    if (m_out)
        m_asks.ShowWhiteboardAccepted();
}

void CWBCallControl::OnWbStart()
{
    if (m_out)
        m_out->OnStart();
}

void CWBCallControl::OnWbAck()
{
    if (m_out)
        m_out->OnAck();
}

void CWBCallControl::OnWbSdp(const tagMCU_ITEM& mcu)
{
    if (!m_in)
        return;
    // An inviter asked again before its relay has answered sends zeros; those are dropped here,
    // and the real address follows through its ready report.
    if (IsEmptyMCU(mcu) || !IsAnnouncedRelay(m_host, mcu)) {
        m_session.Trace("peer's whiteboard relay ignored: not announced to this client");
        return;
    }
    m_in->OnAddress(mcu);
}

void CWBCallControl::SendWhiteboardData(const char* data, int length)
{
    if (m_out)
        m_out->SendFromBoard(data, length);
    else if (m_in)
        m_in->SendFromBoard(data, length);
}
