/*
 * Creates the remote and local windows of a call, passes the call control's requests on to them,
 * and destroys them when the call closes. Requests test the window pointer first, so outside a
 * call they do nothing or return false. The speaker's gain and mute are kept here and not in a
 * window: the local side changes them, the remote side plays with them, and they carry over to the
 * next call.
 */
#include "CallPanes.h"

#include <wx/window.h>

#include "DlgLocalVideo.h"
#include "DlgRemote.h"

CCallPanes::CCallPanes(tagCallPaneContext context, wxWindow* remoteParent, wxWindow* localParent,
                       std::function<void(bool)> showArea)
    : m_context(std::move(context)),
      m_remoteParent(remoteParent),
      m_localParent(localParent),
      m_showArea(std::move(showArea))
{
    for (wxWindow* parent : {m_remoteParent, m_localParent})
        parent->Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
            // Skip lets the parent's other size handlers run as well.
            ev.Skip();
            Layout();
        });
}

CCallPanes::~CCallPanes()
{
    CloseCallPanes();
}

void CCallPanes::OpenCallPanes(std::uint8_t calltype)
{
    m_callType = calltype;
    if (!m_remote)
        m_remote = new CDlgRemote(m_remoteParent, m_context);
    if (!m_local) {
        // The callbacks look up m_remote when they run, not a pointer taken now, so a remote pane
        // that has been closed is noticed. The value is stored even then and reaches the next
        // pane.
        m_local = new CDlgLocalVideoMgr(
            m_localParent, m_context,
            [this](float gain) {
                m_speakerGain = gain;
                if (m_remote)
                    m_remote->SetPlayGain(gain);
            },
            [this](bool mute) {
                m_speakerMute = mute;
                if (m_remote)
                    m_remote->SetPlayMute(mute);
                return true;
            },
            [this] { return m_speakerGain; });
    }
    // A new remote pane knows nothing of the settings kept from an earlier call; without these
    // lines they would reach it only when the user changed them again.
    m_remote->SetPlayGain(m_speakerGain);
    m_remote->SetPlayMute(m_speakerMute);
    if (m_showArea)
        m_showArea(true);
    // New windows get their size here, as a parent whose size has not changed sends no size event.
    Layout();
}

void CCallPanes::CloseCallPanes()
{
    // Noted before the pointers are cleared, so the area is hidden only when a pane was open. A
    // repeated close, such as the destructor's after a hang-up, does not call m_showArea again.
    const bool had = m_remote || m_local;
    // The own devices stop before the windows go; the peer's receivers
    // before its players.
    if (m_local)
        m_local->Destroy();
    m_local = nullptr;
    if (m_remote)
        m_remote->Destroy();
    m_remote = nullptr;
    m_callType = 0;
    if (had && m_showArea)
        m_showArea(false);
}

void CCallPanes::Layout()
{
    // The remote pane follows this parent only while it is still its child; under another parent
    // its size is left alone.
    if (m_remote && m_remote->GetParent() == m_remoteParent)
        m_remote->SetSize(m_remoteParent->GetClientSize());
    if (m_local)
        m_local->SetSize(m_localParent->GetClientSize());
}

bool CCallPanes::GetAVChannelItem(tagAVChannelItem& item)
{
    if (!m_local)
        return false;
    m_local->Video().GetAVChannelItem(item);
    m_local->Video().StartAudioSender();
    m_local->Video().StartVideoSender();
    return true;
}

void CCallPanes::SwitchAudio(bool on)
{
    // A media file played to the peer carries its own sound on the call's
    // audio channel: the microphone stays off.
    std::wstring path;
    // This holds for switching off as well as on. The path is needed only to make the call and is
    // not used afterwards.
    if (m_context.mediaFile && m_context.mediaFile(path))
        return;
    if (m_local)
        m_local->Bar().Command(on ? CDlgCtrl::IDC_MIC : CDlgCtrl::IDC_MIC_STOP);
}

void CCallPanes::SwitchVideo(bool on)
{
    if (m_local)
        m_local->Bar().Command(on ? CDlgCtrl::IDC_CAMERA : CDlgCtrl::IDC_CAMERA_STOP);
}

bool CCallPanes::IsReceiving()
{
    return m_remote && m_remote->IsOpen();
}

void CCallPanes::OpenRemote(std::uint8_t calltype, const tagAVChannelItem& item)
{
    if (m_remote)
        m_remote->OpenRemote(item, calltype);
}

void CCallPanes::SetRemoteAudioMCU(std::uint32_t channelIndex, const tagMCU_ITEM& mcu)
{
    if (m_remote)
        m_remote->SetAudioMCU(channelIndex, mcu);
}

void CCallPanes::SetRemoteVideoMCU(std::uint32_t channelIndex, const tagMCU_ITEM& mcu)
{
    if (m_remote)
        m_remote->SetVideoMCU(channelIndex, mcu);
}
