/*
 * Turns the user's choices and the peer's messages into commands to the host, changes to the open
 * invitation, and call panes opened or closed. Whether a call is idle, pending or running is not
 * stored here but asked of the invitations and the panes each time; only the media-file mode and
 * its path are kept. Both ways of accepting meet in StartCall, which needs the panes open first.
 * Relays named by the peer pass through Checked before a pane sees them.
 */
#include "CallControl.h"

#include "AnnouncedRelay.h"
#include "PeerPacketWriter.h"

namespace {

constexpr wchar_t kVideoOfflineText[] = L"对方不在线，无法进行视频通话。\n—\n";
constexpr wchar_t kAudioOfflineText[] = L"对方不在线，无法进行语音通话。\n—\n";
constexpr wchar_t kNoCallPaneText[] = L"无法打开通话窗口，通话已结束。\n—\n";

}  // namespace

// The four references are kept but not owned, so their objects must outlive this control.
CCallControl::CCallControl(IDlgMsgNotify& host, CMsgViewAsks& asks, ICallPanes& panes, ICallSession& session,
                           std::wstring callSound, std::wstring ringInSound)
    : m_host(host),
      m_asks(asks),
      m_panes(panes),
      m_session(session),
      m_callSound(std::move(callSound)),
      m_ringInSound(std::move(ringInSound))
{
}

// Covers both kinds and both directions, so a voice invitation still waiting also blocks a new
// video invitation.
bool CCallControl::AnyAsk() const
{
    return IsVideoCallPending() || IsAudioCallPending();
}

bool CCallControl::IsPeerOffline()
{
    const std::uint8_t status = m_session.PeerStatus();
    return status == 0 || status == 4;
}

bool CCallControl::StartVideoCall()
{
    // An open pane counts as success without a new invitation, even when the open call is of the
    // other kind.
    return m_panes.HasRemote() || InviteVideoCall();
}

bool CCallControl::StartAudioCall()
{
    return m_panes.HasRemote() || InviteAudioCall();
}

bool CCallControl::InviteVideoCall()
{
    if (AnyAsk())
        return false;
    if (IsPeerOffline()) {
        m_session.ShowSystemText(kVideoOfflineText);
        return false;
    }
    // When the host does not take the call, no invitation is shown, so nothing stays pending to
    // block the next attempt. The voice path shows its invitation without looking at a result.
    if (!m_host.PutVideoCall(m_session.PeerId()))
        return false;
    m_asks.ShowVideoCallSent();
    return true;
}

bool CCallControl::InviteAudioCall()
{
    if (AnyAsk())
        return false;
    if (IsPeerOffline()) {
        m_session.ShowSystemText(kAudioOfflineText);
        return false;
    }
    m_host.PutAudioCall(m_session.PeerId());
    m_asks.ShowAudioCallSent();
    return true;
}

void CCallControl::OnVideoCallInvite()
{
    // One call per window: a second one is refused without ringing.
    if (m_panes.HasRemote()) {
        m_session.Trace("video invitation refused: a call is open");
        m_host.RejectVideoCall(m_session.PeerId());
        return;
    }
    m_asks.ShowVideoCallReceived();
    // One sound plays at a time, so an earlier loop is stopped before this one starts. Accepting,
    // refusing, the peer's hang-up and the peer going offline each stop the ring.
    m_session.StopSound();
    m_session.PlaySoundLooped(m_callSound);
}

void CCallControl::OnAudioCallInvite()
{
    if (m_panes.HasRemote()) {
        m_session.Trace("voice invitation refused: a call is open");
        m_host.RejectAudioCall(m_session.PeerId());
        return;
    }
    m_asks.ShowAudioCallReceived();
    m_session.StopSound();
    m_session.PlaySoundLooped(m_ringInSound);
}

void CCallControl::AcceptVideoCall()
{
    m_session.StopSound();
    m_host.AcceptVideoCall(m_session.PeerId());
    // The panes must be open before StartCall: it takes the channel ids from the own pane and
    // hangs up again when there is none.
    m_panes.OpenCallPanes(PEER_CALL_VIDEO);
    StartCall(PEER_CALL_VIDEO);
}

void CCallControl::AcceptAudioCall()
{
    m_session.StopSound();
    m_host.AcceptAudioCall(m_session.PeerId());
    m_panes.OpenCallPanes(PEER_CALL_VOICE);
    StartCall(PEER_CALL_VOICE);
}

void CCallControl::RejectVideoCall()
{
    m_session.StopSound();
    m_host.RejectVideoCall(m_session.PeerId());
}

void CCallControl::RejectAudioCall()
{
    m_session.StopSound();
    m_host.RejectAudioCall(m_session.PeerId());
}

void CCallControl::OnVideoCallAccept()
{
    // Camera and microphone start only for a call this side asked for.
    if (!m_asks.HasVideoCallSent()) {
        m_session.Trace("video accept ignored: no invitation of ours is open");
        return;
    }
    m_asks.ShowVideoCallAccepted();
    m_panes.OpenCallPanes(PEER_CALL_VIDEO);
    StartCall(PEER_CALL_VIDEO);
}

void CCallControl::OnAudioCallAccept()
{
    if (!m_asks.HasAudioCallSent()) {
        m_session.Trace("voice accept ignored: no invitation of ours is open");
        return;
    }
    m_asks.ShowAudioCallAccepted();
    m_panes.OpenCallPanes(PEER_CALL_VOICE);
    StartCall(PEER_CALL_VOICE);
}

void CCallControl::OnVideoCallReject()
{
    // No pane is closed here, since a refusal answers an invitation and the panes open only on an
    // accept. The media file picked for the invitation still has to be dropped.
    m_asks.ShowVideoCallRejected();
    EndMediaFile();
}

void CCallControl::OnAudioCallReject()
{
    m_asks.ShowAudioCallRejected();
    EndMediaFile();
}

void CCallControl::EndMediaFile()
{
    // A file plays in the one call it was picked for: the next call of the
    // window has its microphone and camera again.
    m_mediaFileMode = false;
    m_mediaFilePath.clear();
}

// Ends a running call as well as an invitation still waiting in either direction. In any other
// state it returns before a hang-up is sent, which lets OnPeerOffline call it without knowing the
// state.
void CCallControl::CancelVideoCall()
{
    if (!m_panes.IsVideoCall() && !IsVideoCallPending())
        return;
    m_host.HangupVideoCall(m_session.PeerId());
    // The invitation closes too: left open it would block every later one.
    m_asks.ShowVideoCallEnded();
    m_panes.CloseCallPanes();
    EndMediaFile();
}

void CCallControl::CancelAudioCall()
{
    if (!m_panes.IsAudioCall() && !IsAudioCallPending())
        return;
    m_host.HangupAudioCall(m_session.PeerId());
    m_asks.ShowAudioCallEnded();
    m_panes.CloseCallPanes();
    EndMediaFile();
}

// Counterpart of CancelVideoCall for a hang-up that comes from the peer: no command goes back, and
// the state is not tested first, so the closing steps run even when nothing is open.
void CCallControl::OnVideoCallHangup()
{
    m_session.StopSound();
    m_panes.CloseCallPanes();
    m_asks.ShowVideoCallEnded();
    EndMediaFile();
}

void CCallControl::OnAudioCallHangup()
{
    m_session.StopSound();
    m_panes.CloseCallPanes();
    m_asks.ShowAudioCallEnded();
    EndMediaFile();
}

void CCallControl::OnPeerOffline()
{
    m_session.StopSound();
    // Both kinds are tried, and one that is neither running nor pending returns early.
    // EndMediaFile follows because both may have done so, which would leave the mode and path set.
    CancelVideoCall();
    CancelAudioCall();
    EndMediaFile();
}

// Last step of both accept paths. The own pane fills in its channel ids and starts its senders,
// the packet carries the ids to the peer, and only then are the devices switched: the microphone
// on, the camera on for a video call and off for a voice call.
void CCallControl::StartCall(std::uint8_t calltype)
{
    tagAVChannelItem item;
    if (!m_panes.GetAVChannelItem(item)) {
        // Without an own pane the peer would wait for a description that
        // never comes: the call ends on both sides.
        m_session.Trace("no call pane at the start of the call: hung up");
        if (calltype == PEER_CALL_VIDEO) {
            m_host.HangupVideoCall(m_session.PeerId());
            m_asks.ShowVideoCallEnded();
        } else {
            m_host.HangupAudioCall(m_session.PeerId());
            m_asks.ShowAudioCallEnded();
        }
        m_panes.CloseCallPanes();
        EndMediaFile();
        m_session.ShowSystemText(kNoCallPaneText);
        return;
    }
    CCmdPacket packet;
    WriteRunItem(packet, calltype, item);
    m_host.SendPeerPacket(m_session.PeerId(), packet);
    m_panes.SwitchAudio(true);
    m_panes.SwitchVideo(calltype == PEER_CALL_VIDEO);
}

// An empty relay passes unchanged, and a relay that was not announced comes back as the same empty
// value, so callers handle both alike. The text in what serves only the trace line.
tagMCU_ITEM CCallControl::Checked(const tagMCU_ITEM& mcu, const char* what)
{
    if (IsEmptyMCU(mcu) || IsAnnouncedRelay(m_host, mcu))
        return mcu;
    m_session.Trace(std::string("peer's ") + what + " relay ignored: not announced to this client");
    return tagMCU_ITEM{};
}

void CCallControl::OnRunItem(const tagRunItem& run)
{
    const tagAVChannelItem& in = run.item;
    // One channel is enough: audio id 7 with video id 0 passes, while 0 for both is dropped.
    if ((run.calltype != PEER_CALL_VIDEO && run.calltype != PEER_CALL_VOICE) ||
        (in.audiochannelid == 0 && in.videochannelid == 0)) {
        m_session.Trace("call description ignored: no channel or an unknown call type");
        return;
    }
    if (!m_panes.HasRemote() || m_panes.IsReceiving())
        return;
    // The relays are replaced in a copy, each medium on its own. If the audio relay is announced
    // and the video relay is not, reception still opens, with the four video relay fields zero and
    // the audio ones as the peer sent them.
    tagAVChannelItem item = in;
    const tagMCU_ITEM audio = Checked({in.audiomcuip0, in.audiomcuip1, in.audiomcuip2, in.audiomcuport}, "audio");
    const tagMCU_ITEM video = Checked({in.videomcuip0, in.videomcuip1, in.videomcuip2, in.videomcuport}, "video");
    item.audiomcuip0 = audio.ip0;
    item.audiomcuip1 = audio.ip1;
    item.audiomcuip2 = audio.ip2;
    item.audiomcuport = audio.port;
    item.videomcuip0 = video.ip0;
    item.videomcuip1 = video.ip1;
    item.videomcuip2 = video.ip2;
    item.videomcuport = video.port;
    m_panes.OpenRemote(run.calltype, item);
}

void CCallControl::OnVideoMCUChange(const tagMCUChange& change)
{
    if (!m_panes.HasRemote())
        return;
    const tagMCU_ITEM mcu = Checked(change.mcu, "video");
    // An empty result, whether sent that way or refused by Checked, leaves the pane with the relay
    // it already has.
    if (!IsEmptyMCU(mcu))
        m_panes.SetRemoteVideoMCU(change.channelindex, mcu);
}

void CCallControl::OnAudioMCUChange(const tagMCUChange& change)
{
    if (!m_panes.HasRemote())
        return;
    const tagMCU_ITEM mcu = Checked(change.mcu, "audio");
    if (!IsEmptyMCU(mcu))
        m_panes.SetRemoteAudioMCU(change.channelindex, mcu);
}

void CCallControl::SendVideoMCUChange(std::uint32_t channelIndex, const tagMCU_ITEM& mcu)
{
    CCmdPacket packet;
    WriteVideoMCUChange(packet, channelIndex, mcu);
    m_host.SendPeerPacket(m_session.PeerId(), packet);
}

void CCallControl::SendAudioMCUChange(std::uint32_t channelIndex, const tagMCU_ITEM& mcu)
{
    CCmdPacket packet;
    WriteAudioMCUChange(packet, channelIndex, mcu);
    m_host.SendPeerPacket(m_session.PeerId(), packet);
}

std::vector<CCallControl::tagMenuItem> CCallControl::CallMenu() const
{
    // Voice wins if the panes report both kinds, so no more than one row is checked. The video and
    // media-file rows share the video state and are told apart by the mode: a video call with the
    // mode on checks the third row alone.
    const bool audio = m_panes.IsAudioCall();
    const bool video = !audio && m_panes.IsVideoCall();
    return {
        {ID_CALL_AUDIO, L"网络电话(&A)", audio, true},
        {ID_CALL_VIDEO, L"视频电话(&V)", video && !m_mediaFileMode, true},
        {ID_CALL_MEDIA_FILE, L"给对方播放影音文件(&P)", video && m_mediaFileMode, true},
    };
}

void CCallControl::OnCallMenu(unsigned id)
{
    switch (id) {
    case ID_CALL_AUDIO:
        // The voice and video items act as toggles: without a pane they invite, with a pane of
        // their own kind they hang up, and with one of the other kind they leave the call alone.
        if (!m_panes.HasRemote())
            StartAudioCall();
        else if (m_panes.IsAudioCall())
            CancelAudioCall();
        break;
    case ID_CALL_VIDEO:
        // Cleared before the invitation, so a call started here is not taken for a media-file call
        // because of an earlier choice.
        m_mediaFileMode = false;
        if (!m_panes.HasRemote())
            StartVideoCall();
        else if (m_panes.IsVideoCall())
            CancelVideoCall();
        break;
    case ID_CALL_MEDIA_FILE: {
        m_mediaFileMode = true;
        // During a video call this item only hangs up, and CancelVideoCall resets the mode that
        // was just set. The file dialog appears only when no pane is open.
        if (m_panes.IsVideoCall()) {
            CancelVideoCall();
            break;
        }
        if (m_panes.HasRemote())
            break;
        std::wstring path;
        if (!m_session.PickMediaFile(path)) {
            EndMediaFile();
            break;
        }
        m_mediaFilePath = path;
        // StartVideoCall fails when an invitation is pending, the peer is offline or the host does
        // not take the call; the mode and path are dropped then. On success they stay set while
        // the invitation waits and go when it is refused or the call ends.
        if (!StartVideoCall())
            EndMediaFile();
        break;
    }
    default:
        break;
    }
}
