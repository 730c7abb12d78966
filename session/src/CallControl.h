#pragma once
// CCallControl: the control around the session window's one call with its
// peer: invitations both ways, accept, refuse, withdraw and hang-up, the
// ring sounds, the call descriptions ("run_item") and relay changes both
// sides exchange, and the call button's menu. Video calls are signalled
// through the server's AV-call commands, voice calls through user-data
// sub-commands 8 to 11. The state of each kind lives in the conversation's
// asks (11/12 video, 31/32 voice) and in the call pane:
//   idle -> inviting (ask 11/31) or ringing (ask 12/32) -> in call (pane)
//   -> idle.
//
// What the peer says is checked: an accept nobody asked for starts no
// device; an invitation while a call pane is open is refused at once; a
// call description or relay change is followed only with relays the server
// announced; a description without channels, of an unknown kind, without
// a call pane or for a call already received opens nothing.
//
// Threads: the user-interface thread, all of it.
#include <cstdint>
#include <string>

#include "AVChannelItem.h"
#include "MsgViewAsks.h"
#include "PeerPacketRecords.h"
#include "interfaces/IDlgMsg.h"

// The call panes of the window's right column, as the control sees them.
class ICallPanes {
public:
    virtual ~ICallPanes() = default;
    // A call pane is open, and of which kind.
    virtual bool HasRemote() = 0;
    virtual bool IsVideoCall() = 0;
    virtual bool IsAudioCall() = 0;
    // Opens the call panes for a call of that type (1 video, 2 voice);
    // closes them.
    virtual void OpenCallPanes(std::uint8_t calltype) = 0;
    virtual void CloseCallPanes() = 0;
    // The own channel ids and known relays; starts the senders. False
    // without an own call pane.
    virtual bool GetAVChannelItem(tagAVChannelItem& item) = 0;
    virtual void SwitchAudio(bool on) = 0;
    virtual void SwitchVideo(bool on) = 0;
    // Reception of the peer's streams; the pane ignores a second one.
    virtual bool IsReceiving() = 0;
    virtual void OpenRemote(std::uint8_t calltype, const tagAVChannelItem& item) = 0;
    virtual void SetRemoteAudioMCU(std::uint32_t channelIndex, const tagMCU_ITEM& mcu) = 0;
    virtual void SetRemoteVideoMCU(std::uint32_t channelIndex, const tagMCU_ITEM& mcu) = 0;
};

// What the control needs of the session window besides the panes.
class ICallSession {
public:
    virtual ~ICallSession() = default;
    virtual std::uint32_t PeerId() = 0;
    virtual std::uint8_t PeerStatus() = 0;
    virtual void ShowSystemText(const std::wstring& text) = 0;
    // Sounds: looped until StopSound; one at a time.
    virtual void PlaySoundLooped(const std::wstring& path) = 0;
    virtual void StopSound() = 0;
    // A line of the session's trace log.
    virtual void Trace(const std::string& line) = 0;
    // The open-file dialog of the media files; false when cancelled.
    virtual bool PickMediaFile(std::wstring& path) = 0;
};

class CCallControl {
public:
    // Call menu (command 7002) items.
    enum : unsigned { ID_CALL_AUDIO = 1003, ID_CALL_VIDEO = 1002, ID_CALL_MEDIA_FILE = 1006 };
    struct tagMenuItem {
        unsigned id;
        const wchar_t* text;
        bool checked;
        bool enabled;
    };

    CCallControl(IDlgMsgNotify& host, CMsgViewAsks& asks, ICallPanes& panes, ICallSession& session,
                 std::wstring callSound, std::wstring ringInSound);

    bool StartVideoCall();
    bool StartAudioCall();
    bool InviteVideoCall();
    bool InviteAudioCall();
    void OnVideoCallInvite();
    void OnAudioCallInvite();
    void AcceptVideoCall();
    void AcceptAudioCall();
    void RejectVideoCall();
    void RejectAudioCall();
    void OnVideoCallAccept();
    void OnAudioCallAccept();
    void OnVideoCallReject();
    void OnAudioCallReject();
    void CancelVideoCall();
    void CancelAudioCall();
    void OnVideoCallHangup();
    void OnAudioCallHangup();
    // The calls of the peer going offline (and of the window's release).
    void OnPeerOffline();

    void OnRunItem(const tagRunItem& run);
    void OnVideoMCUChange(const tagMCUChange& change);
    void OnAudioMCUChange(const tagMCUChange& change);
    // The own sender reached a relay: the peer learns it.
    void SendVideoMCUChange(std::uint32_t channelIndex, const tagMCU_ITEM& mcu);
    void SendAudioMCUChange(std::uint32_t channelIndex, const tagMCU_ITEM& mcu);

    bool IsVideoCallPending() const { return m_asks.HasVideoCallSent() || m_asks.HasVideoCallReceived(); }
    bool IsAudioCallPending() const { return m_asks.HasAudioCallSent() || m_asks.HasAudioCallReceived(); }

    // The call menu as it opens, and a choice from it.
    std::vector<tagMenuItem> CallMenu() const;
    void OnCallMenu(unsigned id);
    bool IsMediaFileMode() const { return m_mediaFileMode; }
    void SetMediaFileMode(bool on) { m_mediaFileMode = on; }
    const std::wstring& GetMediaFilePath() const { return m_mediaFilePath; }

private:
    bool AnyAsk() const;
    // The media-file mode and its path end with the call they were set for.
    void EndMediaFile();
    bool IsPeerOffline();
    void StartCall(std::uint8_t calltype);
    // A relay the peer names, kept only when the server announced it.
    tagMCU_ITEM Checked(const tagMCU_ITEM& mcu, const char* what);

    IDlgMsgNotify& m_host;
    CMsgViewAsks& m_asks;
    ICallPanes& m_panes;
    ICallSession& m_session;
    std::wstring m_callSound;
    std::wstring m_ringInSound;
    bool m_mediaFileMode = false;
    std::wstring m_mediaFilePath;
};
