#pragma once
// The invitations and links of the conversation view without a window:
// which ask entry each step of a call, a file offer, a desktop share or a
// whiteboard opens or closes, the system lines that go with them, and what
// a click on a link does. An ask entry is a piece of the history with an ask
// type, a parameter (the file channel id of a file offer, else 0) and
// numbered links; a click reports ask type x 10 + link index.
//
// Answerable invitations (types 11, 12, 21, 22, 31, 32, 61, 62, 71, 72) are
// closed once: their links become plain text. Link entries (41, 51, 52, 53)
// stay clickable.
//
// User-interface thread (the view's).
#include <cstdint>
#include <string>
#include <vector>

#include "ui/WinTypes.h"

// The history control as the view drives it (CRichEditCtrlExBase's ask
// entries and the view's system line).
class IAskEntries {
public:
    virtual ~IAskEntries() = default;
    virtual void ReplaceToLink(UINT mask, UINT effects, COLORREF colour, const std::wstring& text,
                               const std::wstring& linkText, UINT askType, UINT index, UINT param) = 0;
    virtual void ReplaceToNoLink(UINT mask, UINT effects, COLORREF colour, const std::wstring& text,
                                 const std::wstring& linkText, UINT askType, UINT index, UINT param) = 0;
    virtual void AddLinkText(UINT mask, UINT effects, COLORREF colour, const std::wstring& text,
                             const std::wstring& linkText, UINT askType, UINT index) = 0;
    virtual bool FindAsk(UINT askType, UINT param) const = 0;
    virtual void CaretToEnd() = 0;
    // A line titled "系统提示".
    virtual void SystemLine(const std::wstring& text) = 0;
};

// What the links ask of the session window and the host.
class IMsgViewActions {
public:
    virtual ~IMsgViewActions() = default;
    virtual void CancelVideoCall() = 0;
    virtual void AcceptVideoCall() = 0;
    virtual void RejectVideoCall() = 0;
    virtual void CancelAudioCall() = 0;
    virtual void AcceptAudioCall() = 0;
    virtual void RejectAudioCall() = 0;
    virtual void CancelFileOffer(std::uint32_t channelId) = 0;
    virtual void SendFileToCabinet(std::uint32_t channelId) = 0;
    virtual void AcceptFile(std::uint32_t channelId) = 0;
    virtual void RejectFile(std::uint32_t channelId) = 0;
    // True when the user chose a path and the file was accepted into it.
    virtual bool AcceptFileAs(std::uint32_t channelId) = 0;
    virtual void HangupDesktop(bool tellPeer) = 0;
    virtual void AcceptDesktop() = 0;
    virtual void HangupWhiteboard(bool tellPeer) = 0;
    virtual void AcceptWhiteboard() = 0;
    // Code 411: the path of a received file.
    virtual void OpenReceivedPath(const std::wstring& path) = 0;
    // 511, 521, 531.
    virtual void ShowUserFileMgr() = 0;
    virtual void SendOrgFile() = 0;
    virtual void RecordVoiceMail() = 0;
};

enum : UINT {
    ASK_VIDEO_SENT = 11,
    ASK_VIDEO_RECEIVED = 12,
    ASK_FILE_SENT = 21,
    ASK_FILE_RECEIVED = 22,
    ASK_AUDIO_SENT = 31,
    ASK_AUDIO_RECEIVED = 32,
    ASK_FILE_DONE = 41,
    ASK_OFFLINE_FILE = 51,
    ASK_SEND_FILE = 52,
    ASK_SEND_VOICEMAIL = 53,
    ASK_DESKTOP_SENT = 61,
    ASK_DESKTOP_RECEIVED = 62,
    ASK_WB_SENT = 71,
    ASK_WB_RECEIVED = 72,
};

class CMsgViewAsks {
public:
    // Invitation text and closed links.
    static constexpr COLORREF kAskColour = 0x545454;

    CMsgViewAsks(IAskEntries& entries, IMsgViewActions& actions) : m_entries(entries), m_actions(actions) {}

    void ShowVideoCallSent()
    {
        Open(ASK_VIDEO_SENT, L"您邀请对方进行视频电话。\n请等待回应或取消视频电话的邀请。\n—\n");
    }
    void ShowAudioCallSent()
    {
        Open(ASK_AUDIO_SENT, L"您邀请对方进行网络电话。\n请等待回应或取消网络电话的邀请。\n—\n");
    }
    void ShowVideoCallReceived() { Open(ASK_VIDEO_RECEIVED, L"对方邀请您视频电话。\n您是要接受还是拒绝该邀请。\n—\n"); }
    void ShowAudioCallReceived() { Open(ASK_AUDIO_RECEIVED, L"对方邀请您网络电话。\n您是要接受还是拒绝该邀请。\n—\n"); }
    bool HasVideoCallSent() const { return m_entries.FindAsk(ASK_VIDEO_SENT, 0); }
    bool HasVideoCallReceived() const { return m_entries.FindAsk(ASK_VIDEO_RECEIVED, 0); }
    bool HasAudioCallSent() const { return m_entries.FindAsk(ASK_AUDIO_SENT, 0); }
    bool HasAudioCallReceived() const { return m_entries.FindAsk(ASK_AUDIO_RECEIVED, 0); }
    void ShowVideoCallAccepted();
    void ShowAudioCallAccepted();
    void ShowVideoCallRejected();
    void ShowAudioCallRejected();
    void ShowVideoCallCancelled();
    void ShowAudioCallCancelled();
    void ShowVideoCallEnded();
    void ShowAudioCallEnded();

    void ShowFileOfferSent(const std::wstring& name, std::uint32_t size, std::uint32_t channelId);
    void ShowFileOfferReceived(const std::wstring& name, std::uint32_t size, std::uint32_t channelId);
    bool HasFileOfferSent() const { return m_entries.FindAsk(ASK_FILE_SENT, 0); }
    bool HasFileOfferReceived() const { return m_entries.FindAsk(ASK_FILE_RECEIVED, 0); }
    void ShowFileCancelled();
    void ShowFileAccepted(const std::wstring& name, std::uint32_t channelId);
    void ShowFileRejected(const std::wstring& name, std::uint32_t channelId);
    void ShowFileStopped(const std::wstring& name, std::uint32_t channelId);
    void ShowFileSent(const std::wstring& name);
    void ShowFileReceived(const std::wstring& path);

    void ShowDesktopInviteSent(bool remoteControl);
    void ShowDesktopInviteReceived(bool remoteControl);
    void ShowDesktopAccepted(bool remoteControl);
    void ShowDesktopStopped(bool remoteControl);
    void ShowWhiteboardInviteSent();
    void ShowWhiteboardInviteReceived();
    void ShowWhiteboardAccepted();
    void ShowWhiteboardStopped();

    // department, the peer's display name, the notice's time (seconds since
    // 1970), name, size and note.
    void ShowOfflineFileNotice(const std::wstring& department, const std::wstring& sender, std::uint32_t time,
                               const std::wstring& name, std::uint32_t size, const std::wstring& note);
    void ShowSendFileLink(const std::wstring& text);
    void ShowSendVoiceMailLink(const std::wstring& text);

    // A click on a link: code ask type x 10 + link index, param and text of
    // the link's record. False for a code outside groups 1 to 7.
    bool OnLinkClick(int code, std::uint32_t param, const std::wstring& linkText);

    // The links of an answerable type, in index order (empty for others).
    static const std::vector<std::wstring>& LinksOf(UINT askType);

private:
    void Open(UINT askType, const std::wstring& text, UINT param = 0, bool onlyOne = true);
    void Close(UINT askType, UINT param);
    void CloseIfOpen(UINT askType, UINT param);

    IAskEntries& m_entries;
    IMsgViewActions& m_actions;
};
