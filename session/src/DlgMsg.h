#pragma once
// CDlgMsg: the session window with one contact, the IDlgMsg the IM session
// manager holds per peer. It owns the panes of the window (tool bar, the
// conversation column, the column of the two people, the transfer rows and
// the web pane) and, as they come, every session with the peer; received
// peer packets are dispatched to it.
//
// Threads. Everything runs on the user-interface thread: the window's
// handlers, the tool-bar commands, the refresh timer and every IDlgMsg slot
// but OnFileServerReply, which may come on the socket library's thread and
// touches only the offline uploads under uploadLock. Workers (transfer
// sessions, the shake thread) hand their ends to the window with the Post*
// operations, which queue a call on the user-interface loop; a path travels
// by value. Calls still queued when the window is released are dropped.
//
// Life. Release ends every activity at once, ends every modal dialog the
// window runs (RunModal) and hides the window; the window object itself
// goes from the user-interface loop once the handler Release was called in
// (the close handler reaches the host, which releases the window there) and
// every modal loop of the window have returned.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DlgMsgLayout.h"
#include "DlgMsgPeer.h"
#include "MsgViewAsks.h"
#include "PeerPacketDispatcher.h"
#include "base/CritSec.h"
#include "base/ThreadLoop.h"
#include "interfaces/IDlgMsg.h"
#include "skin/CoolBarCtrl.h"
#include "skin/SkinDialog.h"
#include "sound/SoundPlayer.h"
#include "ui/Gdi.h"

class CDlgMainLeft;
class IAVMediaFactory;
class CDlgMsgCalls;
class CDlgMsgDesktop;
class CDlgMsgFiles;
class CDlgMsgWhiteboard;
class CDlgMultiReceiver;
class CDlgMainRight;
class CDlgMsgEdit;
class CDlgMsgView;
class CDlgSrcSel;
class CHtmlWnd;
class CMsgRichEditView;
class CShakeRun;
class wxPanel;

class CDlgMsg final : public CSkinDialog, public IDlgMsg, public IPeerPacketTarget, private IMsgViewActions {
public:
    enum : UINT {
        IDD = 29000,
        IDC_TOOLBAR = 0xE800,
        IDC_HTML = 11058,
        IDD_TRANSFERS = 29013,
        ID_REFRESH_TIMER = 1000,
    };
    static constexpr std::uint32_t kRefreshMs = 1000;
    static constexpr UINT kBarToolTips = 0x10;
    // The window's client size as it opens.
    static constexpr CSize kClientSize = CSize(540, 440);
    static constexpr const wchar_t* kPeerGoneText = L"对方已下线。\n—\n";

    // programFolder: ends with '/'; the settings file "VUVIVI.ini" and the
    // icon are found below it. loop: the user-interface thread's.
    CDlgMsg(IDlgMsgNotify& notify, const tagUserInfo& peer, const tagUserInfo& self, std::wstring programFolder,
            IThreadLoop& loop);
    ~CDlgMsg() override;

    // Shown minimised and asking for attention, or shown normally.
    void ShowSession(bool minimised);

    // --- IDlgMsg ---
    void Release() override;
    void OnVideoCallInvite() override;
    void OnVideoCallAccept() override;
    void OnVideoCallReject() override;
    void OnVideoCallHangup() override;
    void OnPeerPacket(CCmdPacket& packet) override;
    bool IsRemoteAVOpen() override { return m_remoteAVOpen; }
    bool IsVideoCallPending() override;
    void OnChatMessage(CCmdPacket& packet) override;
    wxWindow* GetWnd() override { return this; }
    void OnFileOffer(CCmdPacket& packet) override;
    void OnFileAccept(CCmdPacket& packet) override;
    void OnFileReject(CCmdPacket& packet) override;
    void OnFileStop(CCmdPacket& packet) override;
    void OnDataOffer(CCmdPacket& packet) override;
    void OnDataStop(CCmdPacket& packet) override;
    void SetPeerImage(const std::wstring& path) override;
    void ShowOfflineMessage(std::uint32_t time, const std::string& text) override;
    void OnAudioCallInvite() override;
    void OnAudioCallAccept() override;
    void OnAudioCallReject() override;
    void OnAudioCallHangup() override;
    void SendFile() override;
    bool StartVideoCall() override;
    void SetMediaFileMode(bool mode) override;
    bool StartAudioCall() override;
    void AddReceivers(std::list<tagUserInfo>& users) override;
    void StartDesktopShare(bool remoteControl) override;
    void RecordVoiceMail() override;
    void SendOrgFile(const std::wstring& path) override;
    void SetPeerStatus(std::uint8_t status) override;
    void OnPeerOffline() override;
    void OnFileServerReply(CCmdPacket& packet) override;
    void OnOfflineFileNotice(CCmdPacket& packet) override;

    // --- what the panes and sessions use ---
    std::wstring GetPeerName() const { return m_peer.GetPeerName(); }
    std::wstring GetSelfName() const { return m_peer.GetSelfName(); }
    std::wstring GetPeerUserName() const { return m_peer.GetPeerUserName(); }
    std::wstring GetPeerTheme() const { return m_peer.GetPeerTheme(); }
    std::wstring GetPeerStatusText() const { return m_peer.GetPeerStatusText(); }
    // A line titled "系统提示" in the history.
    void ShowSystemText(const std::wstring& text);
    IDlgMsgNotify& GetNotify() const { return m_notify; }
    IThreadLoop& GetLoop() const { return m_loop; }
    const std::wstring& GetProgramFolder() const { return m_programFolder; }
    // The calls with the peer (null before the window's columns exist).
    CDlgMsgCalls* GetCalls() const { return m_calls.get(); }
    // The transfers with the peer (null before the columns, after Release).
    CDlgMsgFiles* GetFiles() const { return m_files.get(); }
    const std::wstring& GetSystemSound() const { return m_systemSound; }
    // The window's one player: a ring, and the one-shot sound of an offer
    // or invitation that replaces it.
    CSoundPlayer& Sound() { return m_sound; }
    // The whiteboard with the peer (null before the conversation exists).
    CDlgMsgWhiteboard* GetWhiteboard() const { return m_whiteboard.get(); }
    // The tool bar's whiteboard command: invites, or ends the running call.
    void OnWhiteboardButton();
    // The desktop sharing with the peer (null before the conversation
    // exists).
    CDlgMsgDesktop* GetDesktop() const { return m_desktop.get(); }
    const tagUserInfo& GetPeerInfo() const { return m_peer.Peer(); }
    const tagUserInfo& GetSelfInfo() const { return m_peer.Self(); }
    // The emoticons (20 x 20), shared by the history and the input.
    const CImageList& GetEmotionImages() const { return m_imageList; }
    CDlgMsgView* GetView() const;
    CDlgMsgEdit* GetInputPane() const;
    CMsgRichEditView* GetHistory() const;
    // The extra receivers (DlgMsgReceivers.cpp): shown in place of the
    // peer's pane from the first non-empty choice to an empty one.
    bool IsReceiversShown() const { return m_receivers != nullptr; }
    std::vector<std::uint32_t> GetReceiverIds() const;
    void ShowReceivers(std::list<tagUserInfo>& users);
    void HideReceivers();
    // Command 7000: the choice of colleagues, modal.
    void ChooseReceivers();
    CDlgMultiReceiver* GetReceiversPane() const { return m_receivers; }
    // A message with pictures to the peer, as a data transfer.
    void SendRichMessage(std::vector<std::uint8_t> blob);
    // An office file to the peer's cabinet (with the extra receivers when
    // their pane is open); note in the ANSI code page, importance 0 normal.
    void SendOfficeFile(const std::wstring& path, const std::string& note, bool voiceMail, std::uint8_t importance);
    // The stop button of a transfer row.
    void StopTransfer(bool isSend, const std::wstring& name);
    // False when a shake runs.
    bool StartShake();
    bool IsShaking() const { return m_shake != nullptr; }
    // The screenshot tool over a frozen screen; its picture goes into the
    // input.
    void StartScreenCapture();
    CDlgSrcSel* GetScreenCapture() const { return m_srcSel; }
    // The peer packet "key_input": 1 the user types, 0 no more.
    void SendKeyInput(std::uint8_t flag);
    bool IsSideColumnHidden() const { return m_state.sideColumnHidden; }
    // A command of the window's tool bar, and the close, after the
    // handler that asks for them.
    void PostCommand(UINT id);
    void PostClose();
    void RecalcLayout();
    void ShowAVArea(bool open);
    void OnTransferPaneChanged(bool hasRows);
    void SetSideColumnHidden(bool hidden);
    // The file to the peer; an empty path lets the user pick one. With
    // extra receivers or an off-line peer it goes to the office cabinet.
    void SendFileTo(const std::wstring& path);
    // The office files (DlgMsgOffice.cpp): the voice-mail recorder (command
    // 7014 of the input) and the office-file dialog hand each file with the
    // note typed (voiceMail: a recording; importance 0 .. 2) to the office
    // sender when one is set (the tests'), else to SendOfficeFile.
    using OfficeFileSender = std::function<void(const std::wstring& path, const std::wstring& note, bool voiceMail,
                                                std::uint8_t importance)>;
    // Who carries SendOfficeFile (the offline uploads); the tests' own.
    void SetOfficeFileSender(OfficeFileSender sender) { m_officeSender = std::move(sender); }
    bool IsVoiceMailOpen() const { return m_voiceMailOpen; }
    bool IsOrgFileOpen() const { return m_orgFileOpen; }
    // The recorder's and the dialog's media (the libraries' unless a test
    // gives its own).
    void SetMediaFactory(IAVMediaFactory& media) { m_media = &media; }
    // Runs dialog modally as a dialog of this window: Release ends it, and
    // the window stays until it has returned. IDCANCEL at once once
    // released.
    int RunModal(CSkinDialog& dialog);

    // --- completions handed over from workers (any thread) ---
    void PostFileRecvDone(std::uint32_t channelId, bool failed);
    void PostDataRecvDone(std::uint32_t channelId);
    void PostSendFile(bool pick, std::wstring path);
    void PostShakeEnded();
    void PostWhiteboardClosed();

    // Held by every handler of the window that may reach the host (and by
    // any caller that may release the window midway): a release inside it
    // leaves the object until the last one has returned.
    class CHandlerScope {
    public:
        explicit CHandlerScope(CDlgMsg& owner) : m_owner(owner) { ++m_owner.m_handlerDepth; }
        ~CHandlerScope() { m_owner.LeaveHandler(); }
        CHandlerScope(const CHandlerScope&) = delete;
        CHandlerScope& operator=(const CHandlerScope&) = delete;

    private:
        CDlgMsg& m_owner;
    };

    // --- state, for the host's log and the tests ---
    bool IsReleased() const { return m_released; }
    UINT GetTimerId() const { return m_timerId; }
    int RefreshCount() const { return m_refreshes; }
    const std::vector<std::wstring>& SystemTexts() const { return m_systemTexts; }
    const std::vector<std::wstring>& FilesToSend() const { return m_filesToSend; }
    // The last message with pictures handed to the data transfer.
    const std::vector<std::uint8_t>& UnsentRichMessage() const { return m_lastRich; }
    CCoolBarCtrl& GetToolBar() { return m_toolBar; }
    CHtmlWnd* GetHtmlPane() const { return m_htmlPane; }
    CDlgMainLeft* GetLeftPane() const { return m_leftPane; }
    CDlgMainRight* GetRightPane() const { return m_rightPane; }
    wxWindow* GetTransferPane() const;
    const tagDlgMsgState& GetLayoutState() const { return m_state; }
    std::size_t RunningModals() const { return m_modals.size(); }

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, int code) override;
    void OnWindowSized(CSize windowSize) override;

private:
    // What runs with the peer ends, the peer told: its going off line and
    // the window's release.
    void EndPeerActivities();
    // A menu of the window's button at that point (wxDefaultPosition: the
    // cursor). The host may release the window while the menu's own loop
    // runs (a kick-out, the server connection ending), which ends the part
    // that made the menu: the choice runs later, posted to the window's
    // loop, and only while the window stands.
    void TrackPartMenu(wxMenu& menu, const wxPoint& at, std::function<void(unsigned)> choose);
    void ApplySkin(bool skinned);
    void ApplySizeLimits();
    void ResizeForState(CSize size);
    void OnClose(wxCloseEvent& ev);
    void OnRefreshTimer();
    void OnMaximize(wxMaximizeEvent& ev);
    void PaintClientBackground(wxDC& dc) override;
    void OnFileRecvDone(std::uint32_t channelId, bool failed);
    void OnDataRecvDone(std::uint32_t channelId);
    void ShowOrgFileDialog(const std::wstring& path);
    void RunVoiceMail();
    void SendOfficeNote(const std::wstring& path, const std::wstring& note, bool voiceMail, std::uint8_t importance);
    void OnShakeEnded();
    void OnCaptureDone(bool cancelled);
    void EndScreenCapture();
    void OnWhiteboardClosed();
    void LeaveHandler();
    void ShowRecentHistory();
    bool AskToCloseWithTransfers();
    // --- peer packets ---
    void OnKeyInput(std::uint8_t flag) override;
    void OnShake() override { StartShake(); }
    void OnRunItem(const tagRunItem& run) override;
    void OnVideoMCUChange(const tagMCUChange& change) override;
    void OnAudioMCUChange(const tagMCUChange& change) override;
    void OnFileAck(std::uint32_t channelId) override;
    void OnFileSdp(const tagChannelSdp& sdp) override;
    void OnFileOk(std::uint32_t channelId) override;
    void OnDataAck(std::uint32_t channelId) override;
    void OnDataSdp(const tagChannelSdp& sdp) override;
    void OnDataOk(std::uint32_t channelId) override;
    void OnFileStart(std::uint32_t channelId) override;
    void OnWbPutCall(std::uint32_t wbchannelid) override;
    void OnWbAccept() override;
    void OnWbHangup() override;
    void OnWbStart() override;
    void OnWbAck() override;
    void OnWbSdp(const tagMCU_ITEM& mcu) override;
    void OnDesktopCall(const tagDesktopCall& call) override;
    void OnDesktopAck() override;
    void OnDesktopSdp(const tagMCU_ITEM& mcu) override;
    void OnDesktopHangup() override;
    void OnDesktopAccept() override;
    // --- the calls (DlgMsgCalls.cpp) ---
    void OpenCalls();
    void CloseCalls();
    // --- the transfers (DlgMsgFiles.cpp) ---
    void OpenFiles();
    void CloseFiles();
    // Command 7001: a file to the peer, or to the office cabinet.
    void ShowFileMenu();
    // --- the whiteboard (DlgMsgWhiteboard.cpp) ---
    void OpenWhiteboard();
    void CloseWhiteboard();
    // --- the desktop sharing (DlgMsgDesktop.cpp) ---
    void OpenDesktop();
    void CloseDesktop();
    // --- the links of the conversation ---
    void CancelVideoCall() override;
    void AcceptVideoCall() override;
    void RejectVideoCall() override;
    void CancelAudioCall() override;
    void AcceptAudioCall() override;
    void RejectAudioCall() override;
    void CancelFileOffer(std::uint32_t channelId) override;
    void SendFileToCabinet(std::uint32_t channelId) override;
    void AcceptFile(std::uint32_t channelId) override;
    void RejectFile(std::uint32_t channelId) override;
    bool AcceptFileAs(std::uint32_t channelId) override;
    void HangupDesktop(bool tellPeer) override;
    void AcceptDesktop() override;
    void HangupWhiteboard(bool tellPeer) override;
    void AcceptWhiteboard() override;
    void OpenReceivedPath(const std::wstring& path) override;
    void ShowUserFileMgr() override { m_notify.ShowUserFileMgr(); }
    void SendOrgFile() override { SendOrgFile(std::wstring()); }

    CDlgMsgPeer m_peer;
    IDlgMsgNotify& m_notify;
    std::wstring m_programFolder;

    bool m_mediaFileMode = false;
    std::wstring m_mediaFilePath;
    OfficeFileSender m_officeSender;
    IAVMediaFactory* m_media = nullptr;
    bool m_voiceMailOpen = false;
    bool m_orgFileOpen = false;
    CHtmlWnd* m_htmlPane = nullptr;
    CCoolBarCtrl m_toolBar;
    CDlgMainLeft* m_leftPane = nullptr;
    CDlgMainRight* m_rightPane = nullptr;
    wxWindow* m_transferPane = nullptr;  // the transfer rows of m_files
    std::wstring m_ringInSound, m_systemSound, m_globalSound, m_callSound;
    UINT m_timerId = 0;
    IThreadLoop::TimerId m_refreshTimer = 0;
    std::wstring m_caption;
    CImageList m_imageList{20};
    std::unique_ptr<CShakeRun> m_shake;
    // Before the parts that use it: it goes after them.
    CSoundPlayer m_sound;
    std::unique_ptr<CDlgMsgCalls> m_calls;
    std::unique_ptr<CDlgMsgFiles> m_files;
    std::unique_ptr<CDlgMsgWhiteboard> m_whiteboard;
    std::unique_ptr<CDlgMsgDesktop> m_desktop;
    CDlgMultiReceiver* m_receivers = nullptr;
    CDlgSrcSel* m_srcSel = nullptr;  // a top-level window of its own, made at the first capture
    IThreadLoop& m_loop;

    tagDlgMsgState m_state;
    bool m_remoteAVOpen = false;
    // What the open call area added to the window's height.
    int m_callGrowth = 0;
    bool m_released = false;
    bool m_peerGoneShown = false;  // "对方已下线" since the peer was last on line
    int m_handlerDepth = 0;
    int m_refreshes = 0;
    std::vector<CSkinDialog*> m_modals;
    std::vector<std::wstring> m_systemTexts;
    std::vector<std::wstring> m_filesToSend;
    std::vector<std::uint8_t> m_lastRich;
    // Last: queued calls and the timer go first.
    CLoopToken m_posts;
};
