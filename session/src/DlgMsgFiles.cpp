/*
 * Joins the session window to its transfer control, in both directions. CDlgMsgFiles is the view
 * the control calls for rows, file dialogs, sounds and received messages, and it passes these to
 * the pane or the window. The CDlgMsg methods go the other way and forward user actions, peer
 * packets and channel events to the control. They work between OpenFiles and CloseFiles and do
 * nothing, or return false, while m_files is empty. Those that start a send or take a packet also
 * stop once m_released is set; those that name a channel, and StopTransfer, do not test it.
 */
#include "DlgMsgFiles.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>

#include "BitmapFunctions.h"
#include "DlgMsg.h"
#include "DlgMsgView.h"
#include "MsgRichEditView.h"
#include "RichMessageBlob.h"
#include "base/TextConv.h"
#include "ui/FileDialog.h"

// The pane is made before the control, because the control receives this object as its view and
// its row calls go straight to m_pane. The callbacks hold references to the window and its host,
// so both must outlive the pane and the control.
CDlgMsgFiles::CDlgMsgFiles(CDlgMsg& window, wxWindow* paneParent) : m_window(window), m_sound(window.Sound())
{
    IDlgMsgNotify& host = window.GetNotify();
    m_pane = new CDlgFileStatusMgr(
        paneParent, host.GetFileIconList(),
        [&host](const std::wstring& name) { return host.GetFileIconIndex(name, true); }, window.GetProgramFolder(),
        [&window](bool isSend, const std::wstring& name) { window.StopTransfer(isSend, name); },
        [&window](bool hasRows) { window.OnTransferPaneChanged(hasRows); });
    // The user ids are read once here, but the peer's status is passed as a function, so the
    // control gets the value of the moment at which it asks.
    m_control = std::make_unique<CTransferControl>(host, *this, window.GetLoop(), window.GetSelfInfo().userid,
                                                   window.GetPeerInfo().userid,
                                                   [&window] { return window.GetPeerInfo().status; });
}

CDlgMsgFiles::~CDlgMsgFiles()
{
    // The control goes first, while this object is still whole, so a view call made during its end
    // finds the pane pointer and the sound player in place. The pane is not deleted here, being a
    // child of the window.
    m_control.reset();
}

CMsgViewAsks& CDlgMsgFiles::Asks()
{
    // The window's view must exist by the time the control asks something.
    return m_window.GetView()->Asks();
}

void CDlgMsgFiles::ShowSystemText(const std::wstring& text)
{
    m_window.ShowSystemText(text);
}

void CDlgMsgFiles::AddRow(bool isSend, std::uint32_t key, const std::wstring& name, std::uint32_t total)
{
    m_pane->AddRow(isSend, key, name, total);
}

void CDlgMsgFiles::RemoveRow(std::uint32_t key)
{
    m_pane->RemoveRow(key);
}

void CDlgMsgFiles::UpdateRow(std::uint32_t key, std::uint32_t done, double rateKbps)
{
    m_pane->UpdateRow(key, done, rateKbps);
}

bool CDlgMsgFiles::PickFileToSend(std::wstring& path)
{
    // The scope is declared before the dialog and so ends after it, covering the modal loop and
    // the test of IsReleased.
    CDlgMsg::CHandlerScope scope(m_window);
    CFileDialog dialog(&m_window, wxFD_OPEN | wxFD_FILE_MUST_EXIST, L"*");
    // Events go on being handled while the dialog is open, so the session may be released
    // meanwhile; that counts as cancelling, and path stays unchanged.
    if (dialog.ShowModal() != wxID_OK || m_window.IsReleased())
        return false;
    path = dialog.GetPath().ToStdWstring();
    return true;
}

bool CDlgMsgFiles::PickSavePath(const std::wstring& offeredName, std::wstring& path, bool& replaceConfirmed)
{
    CDlgMsg::CHandlerScope scope(m_window);
    CFileDialog dialog(&m_window, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, L"*", m_window.GetNotify().GetReceiveFileFolder(),
                       offeredName);
    // On false neither path nor replaceConfirmed is written, so the caller must not read them
    // then.
    if (dialog.ShowModal() != wxID_OK || m_window.IsReleased())
        return false;
    path = dialog.GetPath().ToStdWstring();
    // The dialog asked before it let an existing file be chosen.
    replaceConfirmed = wxFileName::FileExists(path);
    return true;
}

void CDlgMsgFiles::PlaySystemSound()
{
    // The player is the window's own and shared, so a sound still running is cut off before the
    // new one starts.
    m_sound.Stop();
    m_sound.Play(m_window.GetSystemSound());
}

void CDlgMsgFiles::ShowRichMessage(const std::uint8_t* blob, std::size_t length)
{
    tagRichMessage message;
    // An empty blob or one that cannot be read shows nothing at all, not even a part of the
    // message.
    if (!blob || length == 0 || !ReadRichMessage(blob, length, message))
        return;
    CPictureList pictures;
    // A picture that fails to decode is skipped, and the text and the other pictures are still
    // shown.
    for (const std::string& text : message.pictures)
        if (auto bitmap = DecodeChatPictureBitmap(text))
            pictures.push_back(std::move(bitmap));
    if (CMsgRichEditView* history = m_window.GetHistory())
        history->AppendPeerRichMessage(m_window.GetPeerName(), UTF82WCS(message.text), pictures, UTF82WCS(message.face),
                                       static_cast<int>(message.size), static_cast<COLORREF>(message.colour),
                                       static_cast<int>(message.flags));
}

bool CDlgMsgFiles::IsReceiversShown()
{
    return m_window.IsReceiversShown();
}

std::vector<std::uint32_t> CDlgMsgFiles::ReceiverIds()
{
    return m_window.GetReceiverIds();
}

void CDlgMsgFiles::SendOrgFile(const std::wstring& path)
{
    m_window.SendOrgFile(path);
}

// --- the session window's transfer slots ---

void CDlgMsg::OpenFiles()
{
    m_files = std::make_unique<CDlgMsgFiles>(*this, GetClientPanel());
    // A second pointer to the pane, for the window's use; it does not own it. The pane starts
    // hidden, as it has no rows yet, and its callback tells the window when that changes.
    m_transferPane = m_files->Pane();
    m_transferPane->Hide();
}

void CDlgMsg::CloseFiles()
{
    // Ends the control through the destructor above; the slots below then find m_files empty.
    m_files.reset();
}

void CDlgMsg::ShowFileMenu()
{
    enum : unsigned { ID_SEND_FILE = 1000, ID_SEND_TO_CABINET = 1001 };
    wxMenu menu;
    menu.Append(ID_SEND_FILE, L"发送文件(&F)...");
    menu.Append(ID_SEND_TO_CABINET, L"发送到办公文件柜(&X)...");
    // A choice with another id, or none, does nothing.
    TrackPartMenu(menu, wxDefaultPosition, [this](unsigned choice) {
        if (choice == ID_SEND_FILE)
            SendFileTo(L"");
        else if (choice == ID_SEND_TO_CABINET)
            ShowOrgFileDialog({});
    });
}

void CDlgMsg::StopTransfer(bool isSend, const std::wstring& name)
{
    if (!m_files)
        return;
    // The pane names a row by direction and file name, so a file being sent and one of the same
    // name being received are kept apart by isSend.
    if (isSend)
        m_files->Control().CancelFileSendByName(name);
    else
        m_files->Control().CancelFileRecvByName(name);
}

void CDlgMsg::SendFileTo(const std::wstring& path)
{
    // Recorded before the test, so the list also holds paths asked for when no control could take
    // them.
    m_filesToSend.push_back(path);
    if (m_files && !m_released)
        m_files->Control().SendFileTo(path);
}

void CDlgMsg::SendRichMessage(std::vector<std::uint8_t> blob)
{
    // The blob is moved into the member, so from here on only m_lastRich holds the bytes; it keeps
    // them after the call, until the next rich message.
    m_lastRich = std::move(blob);
    if (m_files && !m_released)
        m_files->Control().SendRichMessage(m_lastRich);
}

void CDlgMsg::SendOfficeFile(const std::wstring& path, const std::string& note, bool voiceMail, std::uint8_t importance)
{
    if (m_files && !m_released)
        m_files->Control().SendOfficeFile(path, note, voiceMail, importance);
}

void CDlgMsg::OnFileOffer(CCmdPacket& packet)
{
    // A packet that arrives after the release is dropped without an answer from here. The same
    // test guards the other packet methods.
    if (m_files && !m_released)
        m_files->Control().OnFileOffer(packet);
}

void CDlgMsg::OnFileAccept(CCmdPacket& packet)
{
    if (m_files && !m_released)
        m_files->Control().OnFileAccept(packet);
}

void CDlgMsg::OnFileReject(CCmdPacket& packet)
{
    if (m_files && !m_released)
        m_files->Control().OnFileReject(packet);
}

void CDlgMsg::OnFileStop(CCmdPacket& packet)
{
    if (m_files && !m_released)
        m_files->Control().OnFileStop(packet);
}

void CDlgMsg::OnDataOffer(CCmdPacket& packet)
{
    if (m_files && !m_released)
        m_files->Control().OnDataOffer(packet);
}

void CDlgMsg::OnDataStop(CCmdPacket& packet)
{
    if (m_files && !m_released)
        m_files->Control().OnDataStop(packet);
}

void CDlgMsg::OnFileServerReply(CCmdPacket& packet)
{
    if (m_files && !m_released)
        m_files->Control().OnFileServerReply(packet);
}

void CDlgMsg::OnOfflineFileNotice(CCmdPacket& packet)
{
    // The control gets the peer's name from the window along with the packet.
    if (m_files && !m_released)
        m_files->Control().OnOfflineFileNotice(packet, GetPeerName());
}

void CDlgMsg::CancelFileOffer(std::uint32_t channelId)
{
    // No test of m_released here, so a channel can still be cancelled between the release and
    // CloseFiles.
    if (m_files)
        m_files->Control().CancelFileOffer(channelId);
}

void CDlgMsg::SendFileToCabinet(std::uint32_t channelId)
{
    if (m_files)
        m_files->Control().SendFileToCabinet(channelId);
}

void CDlgMsg::AcceptFile(std::uint32_t channelId)
{
    if (m_files)
        m_files->Control().AcceptFile(channelId);
}

void CDlgMsg::RejectFile(std::uint32_t channelId)
{
    if (m_files)
        m_files->Control().RejectFile(channelId);
}

bool CDlgMsg::AcceptFileAs(std::uint32_t channelId)
{
    // Without a control the answer is false, the same as when the control itself returns false.
    return m_files && m_files->Control().AcceptFileAs(channelId);
}

void CDlgMsg::OnFileAck(std::uint32_t channelId)
{
    if (m_files)
        m_files->Control().OnFileAck(channelId);
}

void CDlgMsg::OnFileSdp(const tagChannelSdp& sdp)
{
    if (m_files)
        m_files->Control().OnFileSdp(sdp);
}

void CDlgMsg::OnFileOk(std::uint32_t channelId)
{
    if (m_files)
        m_files->Control().OnFileOk(channelId);
}

void CDlgMsg::OnFileStart(std::uint32_t channelId)
{
    if (m_files)
        m_files->Control().OnFileStart(channelId);
}

void CDlgMsg::OnDataAck(std::uint32_t channelId)
{
    if (m_files)
        m_files->Control().OnDataAck(channelId);
}

void CDlgMsg::OnDataSdp(const tagChannelSdp& sdp)
{
    if (m_files)
        m_files->Control().OnDataSdp(sdp);
}

void CDlgMsg::OnDataOk(std::uint32_t channelId)
{
    if (m_files)
        m_files->Control().OnDataOk(channelId);
}

void CDlgMsg::OnFileRecvDone(std::uint32_t channelId, bool failed)
{
    // The flag becomes the result code the control takes: 1 for a failure, 0 for success.
    if (m_files)
        m_files->Control().OnFileReceived(channelId, failed ? 1 : 0);
}

void CDlgMsg::OnDataRecvDone(std::uint32_t channelId)
{
    // This event carries no failure flag, so the code passed is 0 each time.
    if (m_files)
        m_files->Control().OnDataReceived(channelId, 0);
}
