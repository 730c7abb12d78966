/*
 * Runs the window's single desktop session, held either as a send session or as a receive session.
 * Menu choices and peer packets come in here, and each is passed to the session it concerns or
 * dropped when that session does not exist. A session reaches back through the owner interface to
 * send its invitation, show text and report a closed viewer. Ending goes through one hang-up path,
 * which closes the session, tells the peer if asked to and updates the ask. Only the destructor
 * closes sessions without it.
 */
#include "DesktopControl.h"

#include "PeerPacketWriter.h"
#include "base/CmdPacket.h"

namespace {

constexpr wchar_t kOfflineRemoteText[] = L"对方不在线，无法进行远程控制。\n—\n";
constexpr wchar_t kOfflineShareText[] = L"对方不在线，无法进行屏幕共享。\n—\n";

constexpr int kQualityGood = 6;
constexpr int kQualityNormal = 3;
constexpr int kQualityPoor = 1;

}  // namespace

CDesktopControl::CDesktopControl(IDlgMsgNotify& host, IThreadLoop& loop, CMsgViewAsks& asks, IDesktopWindow& window,
                                 IVncFactory& vnc, IFileTransportFactory& transports)
    : m_host(host), m_loop(loop), m_asks(asks), m_window(window), m_vnc(vnc), m_transports(transports), m_token(loop)
{
}

CDesktopControl::~CDesktopControl()
{
    // Queued viewer reports go first, as they use this object. The sessions are then closed
    // without a packet to the peer or a change to the asks.
    m_token.Cancel();
    if (m_send)
        m_send->Close();
    if (m_recv)
        m_recv->Close();
}

void CDesktopControl::SendPeerPacket(CCmdPacket& packet)
{
    m_host.SendPeerPacket(m_window.PeerId(), packet);
}

void CDesktopControl::StartDesktopShare(bool remoteControl)
{
    // Covers a share still waiting for its answer too, so a second start cannot send another
    // invitation.
    if (m_send || m_recv)
        return;
    const std::uint8_t status = m_host.GetUserStatus(m_window.PeerId());
    // Both statuses count as offline here: the user gets the text and no session is made.
    if (status == 0 || status == 4) {
        m_window.ShowSystemText(remoteControl ? kOfflineRemoteText : kOfflineShareText);
        return;
    }
    // Create sends the invitation itself, through SendDesktopCall, before it returns.
    m_send = std::make_unique<CDesktopSendSession>(Owner(), m_loop, m_vnc, m_transports);
    if (m_send->Create(m_window.PeerId(), remoteControl)) {
        m_asks.ShowDesktopInviteSent(remoteControl);
        return;
    }
    m_window.Trace("desktop share could not start");
    // Create can fail after it has made the server or opened the channel, and Close gives those
    // back. No hang-up is sent, because Create fails only before the invitation goes out.
    m_send->Close();
    m_send.reset();
}

// Called back from within the send session's Create. The own NAT address goes along so that the
// peer can compare it with its own and try the direct way.
void CDesktopControl::SendDesktopCall(std::uint32_t channelId, const std::string& startData, bool allowControl)
{
    CCmdPacket packet;
    WriteDesktopCall(packet, channelId, startData, m_host.GetNatIP(), allowControl);
    SendPeerPacket(packet);
}

void CDesktopControl::OnDesktopCall(const tagDesktopCall& call)
{
    // One desktop session per window, whichever way it goes.
    if (m_send || m_recv) {
        m_window.Trace("desktop invitation refused: a desktop session exists");
        HangupDesktop(true);
        return;
    }
    // Held locally until Create succeeds, so a refused invitation does not count as a running
    // session.
    auto session =
        std::make_unique<CDesktopRecvSession>(Owner(), m_loop, call.desktopchannelid, call.ctrl, m_vnc, m_transports);
    // Start data missing or not the VNC layer's: nothing could be shown.
    if (!session->Create(m_window.PeerId(), call.startdata.data(), static_cast<int>(call.startdata.size()),
                         call.natip)) {
        m_window.Trace("desktop invitation refused: no usable start data");
        session->Close();
        CCmdPacket packet;
        WriteDesktopHangup(packet);
        SendPeerPacket(packet);
        return;
    }
    m_recv = std::move(session);
    // A new number for each accepted session, by which OnDesktopViewerClosed tells a late report
    // of the previous one.
    ++m_recvSerial;
    m_asks.ShowDesktopInviteReceived(call.ctrl);
    m_window.RingOnce();
}

void CDesktopControl::AcceptDesktop()
{
    // The user's answer in the log: what follows is the channel's time alone.
    m_window.Trace("desktop invitation accepted");
    if (m_recv)
        m_recv->Start();
    CCmdPacket packet;
    WriteDesktopAccept(packet);
    SendPeerPacket(packet);
}

void CDesktopControl::OnDesktopAccept()
{
    // A repeated accept is dropped, so the server is not told twice and the window does not get a
    // second frame.
    if (!m_send || m_send->IsAccepted())
        return;
    m_send->OnAccept();
    m_asks.ShowDesktopAccepted(m_send->GetAllowControl());
    m_window.OnShareAccepted(*m_send);
}

void CDesktopControl::OnDesktopAck()
{
    if (m_send)
        m_send->OnAck();
}

void CDesktopControl::OnDesktopSdp(const tagMCU_ITEM& mcu)
{
    if (m_recv)
        m_recv->OnSdp(mcu);
}

// Ends whatever exists and is harmless to call again. Each session's control flag is read before
// the session goes, because the closing ask needs it afterwards.
void CDesktopControl::HangupDesktop(bool tellPeer)
{
    bool existed = false;
    bool remoteControl = false;
    if (m_send) {
        remoteControl = m_send->GetAllowControl();
        // Told while the session is still alive, since the window's frame and share-area dialog
        // work on it.
        m_window.OnShareEnding();
        m_send->Close();
        m_send.reset();
        existed = true;
    }
    if (m_recv) {
        remoteControl = m_recv->GetAllowControl();
        m_recv->Close();
        m_recv.reset();
        existed = true;
    }
    // Nothing ended means no packet and no ask. A hang-up from the peer that crosses the own one
    // therefore stops here.
    if (!existed)
        return;
    if (tellPeer) {
        CCmdPacket packet;
        WriteDesktopHangup(packet);
        SendPeerPacket(packet);
    }
    m_asks.ShowDesktopStopped(remoteControl);
}

void CDesktopControl::OnDesktopViewerClosed()
{
    // The report comes from inside the receive session's own call: the
    // session goes on a later turn, and only the one that reported.
    const std::uint32_t serial = m_recvSerial;
    // If session 3 reports and session 4 has taken its place before this turn, 3 is not 4 and the
    // new session stays.
    m_token.Post([this, serial] {
        if (m_recv && serial == m_recvSerial)
            OnViewerClosed();
    });
}

void CDesktopControl::OnViewerClosed()
{
    if (m_recv)
        HangupDesktop(true);
}

bool CDesktopControl::IsScreenShareRunning() const
{
    return (m_send && !m_send->GetAllowControl()) || (m_recv && !m_recv->GetAllowControl());
}

bool CDesktopControl::IsRemoteControlRunning() const
{
    return (m_send && m_send->GetAllowControl()) || (m_recv && m_recv->GetAllowControl());
}

bool CDesktopControl::IsDesktopShareAccepted() const
{
    return m_send && m_send->IsAccepted();
}

std::vector<CDesktopControl::tagMenuItem> CDesktopControl::DesktopMenu()
{
    // An accepted share is the own one, so m_send is set in this branch. A quality other than 6, 3
    // or 1 leaves all three levels unchecked.
    if (IsDesktopShareAccepted()) {
        const int quality = m_send->GetQuality();
        const bool annotating = m_window.IsAnnotating();
        return {
            {ID_QUALITY_GOOD, L"质量好", quality == kQualityGood, true},
            {ID_QUALITY_NORMAL, L"质量一般", quality == kQualityNormal, true},
            {ID_QUALITY_POOR, L"质量较差", quality == kQualityPoor, true},
            {0, L"", false, true},
            {ID_ANNOTATE, L"桌面注释(&S)...", annotating, true},
            {ID_SHARE_AREA, L"共享方式设置(&E)...", false, !annotating},
            {0, L"", false, true},
            {ID_STOP_SHARE, m_send->GetAllowControl() ? L"退出远程控制(&X)" : L"退出屏幕共享(&X)", false, true},
        };
    }
    // A session that is still waiting counts as running, so its item is already checked and
    // choosing it again withdraws the invitation.
    const bool share = IsScreenShareRunning();
    return {
        {ID_SCREEN_SHARE, L"屏幕共享(&V)", share, true},
        {ID_REMOTE_CONTROL, L"远程控制(&C)", !share && IsRemoteControlRunning(), true},
    };
}

void CDesktopControl::OnDesktopMenu(unsigned id)
{
    // The two start items act as switches in any state. With the other kind of session running,
    // StartDesktopShare returns without doing anything.
    switch (id) {
    case ID_SCREEN_SHARE:
        if (IsScreenShareRunning())
            HangupDesktop(true);
        else
            StartDesktopShare(false);
        return;
    case ID_REMOTE_CONTROL:
        if (IsRemoteControlRunning())
            HangupDesktop(true);
        else
            StartDesktopShare(true);
        return;
    default:
        break;
    }
    // A menu can still be open when the share ends. This test also guarantees m_send for the cases
    // below.
    if (!IsDesktopShareAccepted())
        return;
    switch (id) {
    case ID_QUALITY_GOOD:
        m_send->SetQuality(kQualityGood);
        break;
    case ID_QUALITY_NORMAL:
        m_send->SetQuality(kQualityNormal);
        break;
    case ID_QUALITY_POOR:
        m_send->SetQuality(kQualityPoor);
        break;
    case ID_ANNOTATE:
        m_window.ToggleAnnotation();
        break;
    case ID_SHARE_AREA:
        // Greyed while the screen is drawn over.
        if (!m_window.IsAnnotating())
            m_window.ToggleShareArea(*m_send);
        // The test is repeated here because annotation may have begun after the menu was built.
        break;
    case ID_STOP_SHARE:
        HangupDesktop(true);
        break;
    default:
        break;
    }
}
