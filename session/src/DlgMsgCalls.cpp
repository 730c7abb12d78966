/*
 * Joins the call control to the session window. It builds the call panes and the control over
 * them, and serves the control with the window's texts, rings, trace and media-file picker. The
 * panes reach the control through callbacks, so the two must live and end in a fixed order. The
 * window's slots further down pass host calls, peer packets and conversation links to the control
 * while a calls object exists, and drop them otherwise. OpenCalls creates that object; CloseCalls
 * ends the call first, then the picker, then the object.
 */
#include "DlgMsgCalls.h"

#include <wx/filedlg.h>
#include <wx/menu.h>

#include "DlgMainRight.h"
#include "DlgMsg.h"
#include "DlgMsgView.h"
#include "trace/TraceStream.h"
#include "ui/FileDialog.h"

CDlgMsgCalls::CDlgMsgCalls(CDlgMsg& window, CMsgViewAsks& asks, wxWindow* remoteParent, wxWindow* localParent,
                           IAVMediaFactory& media)
    : m_window(window), m_sound(window.Sound())
{
    const tagUserInfo& peer = window.GetPeerInfo();
    const tagUserInfo& self = window.GetSelfInfo();
    tagCallPaneContext context(window.GetNotify(), window.GetLoop(), media);
    context.programFolder = window.GetProgramFolder();
    context.selfId = self.userid;
    context.peerId = peer.userid;
    context.selfName = window.GetSelfName();
    context.peerName = window.GetPeerName();
    context.icons = window.GetNotify().GetSmallImageList();
    // The panes are built before the control, yet this callback and mediaFile dereference
    // m_control. They look it up through this when called, so neither may run before the
    // constructor has set it.
    context.sendMCUChange = [this](bool video, const tagMCU_ITEM& mcu) {
        if (video)
            m_control->SendVideoMCUChange(0, mcu);
        else
            m_control->SendAudioMCUChange(0, mcu);
    };
    context.systemText = [this](const std::wstring& text) { ShowSystemText(text); };
    // Gives a path only in media-file mode; when it answers false, the argument is left untouched.
    context.mediaFile = [this](std::wstring& path) {
        if (!m_control->IsMediaFileMode())
            return false;
        path = m_control->GetMediaFilePath();
        return true;
    };
    // The context is moved away here, so whatever the panes need must be set above.
    m_panes = std::make_unique<CCallPanes>(std::move(context), remoteParent, localParent,
                                           [this](bool open) { m_window.ShowAVArea(open); });
    // Needs m_panes to exist already. The program folder ends with '/', so "C:/app/" gives
    // "C:/app/sound/call.wav".
    m_control = std::make_unique<CCallControl>(window.GetNotify(), asks, *m_panes, *this,
                                               window.GetProgramFolder() + L"sound/call.wav",
                                               window.GetProgramFolder() + L"sound/ringin.wav");
}

CDlgMsgCalls::~CDlgMsgCalls()
{
    // The player belongs to the window and outlives this object, so a looping ring has to be
    // stopped by hand.
    m_sound.Stop();
    // Members would otherwise go in reverse order of declaration, the control first. Resetting the
    // panes here keeps m_control valid for any callback they make while closing.
    m_panes.reset();
}

bool CDlgMsgCalls::PickMediaFile(std::wstring& path)
{
    CFileDialog dialog(&m_window, wxFD_OPEN | wxFD_FILE_MUST_EXIST,
                       L"All Media Files (*.mpg, *.mpa, *.mp3, *.mpv, *.dat, *.avi, *.mov, *.wav, *.asf, *.wma, "
                       L"*.wmv, *.rm, *.rmvb, *.ram)|*.mpg;*.mpa;*.mp3;*.mpv;*.dat;*.avi;*.mov;*.wav;*.asf;*.wma;"
                       L"*.wmv;*.rm;*.rmvb;*.ram|MPG Files (*.mpg, *.mpa, *.mpv, *.dat)|*.mpg;*.mpa;*.mpv;*.dat|"
                       L"MP3 Files (*.mp3)|*.mp3|AVI Files (*.avi)|*.avi|Windows Media Files (*.asf, *.wma, "
                       L"*.wmv)|*.asf;*.wma;*.wmv|RealMedia Files (*.rm, *.rmvb, *.ram)|*.rm;*.rmvb;*.ram");
    // Points at a dialog on this stack frame, so it is valid only while ShowModal runs; EndPicker
    // uses it from inside that nested loop.
    m_picker = &dialog;
    const int answer = dialog.ShowModal();
    m_picker = nullptr;
    // Released meanwhile: the call it was for is not started.
    if (answer != wxID_OK || m_window.IsReleased())
        return false;
    // The caller's path is written only after an OK in a window that still stands; an empty choice
    // counts as none.
    path = dialog.GetPath().ToStdWstring();
    return !path.empty();
}

std::uint32_t CDlgMsgCalls::PeerId()
{
    return m_window.GetPeerInfo().userid;
}

std::uint8_t CDlgMsgCalls::PeerStatus()
{
    return m_window.GetPeerInfo().status;
}

void CDlgMsgCalls::ShowSystemText(const std::wstring& text)
{
    m_window.ShowSystemText(text);
}

void CDlgMsgCalls::Trace(const std::string& line)
{
    KV_TRACE(1, "call: %s\n", line.c_str());
}

std::unique_ptr<wxMenu> CDlgMsgCalls::MakeCallMenu()
{
    auto menu = std::make_unique<wxMenu>();
    // A snapshot of the control's state: checks and greying do not follow later changes, so the
    // menu must be made afresh for each showing.
    for (const CCallControl::tagMenuItem& item : m_control->CallMenu()) {
        wxMenuItem* entry = menu->AppendCheckItem(static_cast<int>(item.id), item.text);
        entry->Check(item.checked);
        entry->Enable(item.enabled);
    }
    return menu;
}

void CDlgMsgCalls::EndPicker()
{
    // Makes ShowModal in PickMediaFile return wxID_CANCEL, and that call then yields false.
    // EndModal is valid only for a dialog whose modal loop runs, hence the second test.
    if (m_picker && m_picker->IsModal())
        m_picker->EndModal(wxID_CANCEL);
}

// --- the session window's call slots ---

void CDlgMsg::OnVideoCallInvite()
{
    if (m_calls)
        m_calls->Control().OnVideoCallInvite();
}

void CDlgMsg::OnVideoCallAccept()
{
    if (m_calls)
        m_calls->Control().OnVideoCallAccept();
}

void CDlgMsg::OnVideoCallReject()
{
    if (m_calls)
        m_calls->Control().OnVideoCallReject();
}

void CDlgMsg::OnVideoCallHangup()
{
    if (m_calls)
        m_calls->Control().OnVideoCallHangup();
}

void CDlgMsg::OnAudioCallInvite()
{
    if (m_calls)
        m_calls->Control().OnAudioCallInvite();
}

void CDlgMsg::OnAudioCallAccept()
{
    if (m_calls)
        m_calls->Control().OnAudioCallAccept();
}

void CDlgMsg::OnAudioCallReject()
{
    if (m_calls)
        m_calls->Control().OnAudioCallReject();
}

void CDlgMsg::OnAudioCallHangup()
{
    if (m_calls)
        m_calls->Control().OnAudioCallHangup();
}

bool CDlgMsg::StartVideoCall()
{
    return m_calls && m_calls->Control().StartVideoCall();
}

bool CDlgMsg::StartAudioCall()
{
    return m_calls && m_calls->Control().StartAudioCall();
}

void CDlgMsg::SetMediaFileMode(bool mode)
{
    // The window keeps the mode even when there is no control to tell.
    m_mediaFileMode = mode;
    if (m_calls)
        m_calls->Control().SetMediaFileMode(mode);
}

void CDlgMsg::OnRunItem(const tagRunItem& run)
{
    if (m_calls)
        m_calls->Control().OnRunItem(run);
}

void CDlgMsg::OnVideoMCUChange(const tagMCUChange& change)
{
    if (m_calls)
        m_calls->Control().OnVideoMCUChange(change);
}

void CDlgMsg::OnAudioMCUChange(const tagMCUChange& change)
{
    if (m_calls)
        m_calls->Control().OnAudioMCUChange(change);
}

void CDlgMsg::CancelVideoCall()
{
    if (m_calls)
        m_calls->Control().CancelVideoCall();
}

void CDlgMsg::AcceptVideoCall()
{
    if (m_calls)
        m_calls->Control().AcceptVideoCall();
}

void CDlgMsg::RejectVideoCall()
{
    if (m_calls)
        m_calls->Control().RejectVideoCall();
}

void CDlgMsg::CancelAudioCall()
{
    if (m_calls)
        m_calls->Control().CancelAudioCall();
}

void CDlgMsg::AcceptAudioCall()
{
    if (m_calls)
        m_calls->Control().AcceptAudioCall();
}

void CDlgMsg::RejectAudioCall()
{
    if (m_calls)
        m_calls->Control().RejectAudioCall();
}

void CDlgMsg::OpenCalls()
{
    // A second call keeps the existing object. Both columns must stand: the panes take their
    // parents from the right one, the control its asks from the conversation view.
    if (!m_calls && m_rightPane && GetView())
        m_calls = std::make_unique<CDlgMsgCalls>(*this, GetView()->Asks(), m_rightPane->GetRemoteArea(),
                                                 m_rightPane->GetLocalArea(), AVMediaFactory());
}

void CDlgMsg::CloseCalls()
{
    if (!m_calls)
        return;
    // The peer hears of the call's end; the devices stop with the panes.
    m_calls->Control().OnPeerOffline();
    // This only asks the nested loop to stop. PickMediaFile is still on the stack afterwards and
    // goes on to use m_picker and m_window, so the object must survive until it returns.
    m_calls->EndPicker();
    // A call menu's choice may be running with its picker on the stack: the
    // panes then go with the window, once that handler has returned.
    if (m_handlerDepth == 0)
        m_calls.reset();
}
