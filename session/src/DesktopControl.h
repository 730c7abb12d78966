#pragma once
// CDesktopControl: the session window's desktop sharing with its peer: the
// invitation both ways, accept, refuse, withdraw and hang-up, the desktop
// button's two menus and the routing of the peer's desktop packets to the
// one desktop session of the window:
//   idle -> inviting (own share, ask 61) or invited (peer's share, ask 62,
//   one ring) -> running (accepted) -> idle
// Every hang-up ends both directions at once; the peer hears of it
// (desktop_hangup) only when something was ended and the hang-up tells it.
//
// What the peer says is checked: an invitation while any desktop session
// exists, the own share included, ends that session and tells the peer; an
// invitation whose start data is missing or not the VNC layer's is refused
// with desktop_hangup; an accept, ack or relay with no session to take it
// changes nothing.
//
// Threads: the user-interface thread, all of it (the sessions post their
// reports there themselves).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DesktopSessions.h"
#include "MsgViewAsks.h"
#include "PeerPacketRecords.h"
#include "base/ThreadLoop.h"
#include "interfaces/IDlgMsg.h"

// What the control needs of the session window.
class IDesktopWindow {
public:
    virtual std::uint32_t PeerId() = 0;
    virtual void ShowSystemText(const std::wstring& text) = 0;
    // Stops any sound and plays the invitation's once.
    virtual void RingOnce() = 0;
    virtual void Trace(const std::string& line) = 0;
    // The peer accepted the own share: the frame around the shared area.
    virtual void OnShareAccepted(CDesktopSendSession& share) = 0;
    // The own share ends: its frame, its share-area dialog and the drawing
    // over the screen go before its server does.
    virtual void OnShareEnding() = 0;
    virtual bool IsAnnotating() = 0;
    virtual void ToggleAnnotation() = 0;
    // The share-area dialog: made and shown, or destroyed when it is open.
    virtual void ToggleShareArea(CDesktopSendSession& share) = 0;

protected:
    ~IDesktopWindow() = default;
};

class CDesktopControl : private IDesktopOwner {
public:
    // The desktop button's menus; id 0 is a separator.
    enum : unsigned {
        ID_SCREEN_SHARE = 1004,
        ID_REMOTE_CONTROL = 1005,
        ID_QUALITY_GOOD = 2000,
        ID_QUALITY_NORMAL = 2001,
        ID_QUALITY_POOR = 2002,
        ID_ANNOTATE = 2003,
        ID_SHARE_AREA = 2004,
        ID_STOP_SHARE = 2005,
    };
    struct tagMenuItem {
        unsigned id;
        const wchar_t* text;
        bool checked;
        bool enabled;
    };

    CDesktopControl(IDlgMsgNotify& host, IThreadLoop& loop, CMsgViewAsks& asks, IDesktopWindow& window,
                    IVncFactory& vnc = VncFactory(), IFileTransportFactory& transports = FileTransportFactory());
    ~CDesktopControl();
    CDesktopControl(const CDesktopControl&) = delete;
    CDesktopControl& operator=(const CDesktopControl&) = delete;

    void StartDesktopShare(bool remoteControl);
    // The accept link of the invitation.
    void AcceptDesktop();
    void HangupDesktop(bool tellPeer);
    void OnPeerOffline() { HangupDesktop(true); }
    // The viewer's window closed or its stream ended.
    void OnViewerClosed();

    // --- peer packets ---
    void OnDesktopCall(const tagDesktopCall& call);
    void OnDesktopAccept();
    void OnDesktopAck();
    void OnDesktopSdp(const tagMCU_ITEM& mcu);
    void OnDesktopHangup() { HangupDesktop(false); }

    bool IsScreenShareRunning() const;
    bool IsRemoteControlRunning() const;
    bool IsDesktopShareAccepted() const;

    // The running-share menu while the own share is accepted, else the start
    // menu; and the choice of an item.
    std::vector<tagMenuItem> DesktopMenu();
    void OnDesktopMenu(unsigned id);

    // --- state, for the window and the tests ---
    CDesktopSendSession* SendSession() const { return m_send.get(); }
    CDesktopRecvSession* RecvSession() const { return m_recv.get(); }

private:
    // --- IDesktopOwner ---
    IDlgMsgNotify& GetHost() override { return m_host; }
    void SendDesktopCall(std::uint32_t channelId, const std::string& startData, bool allowControl) override;
    void ShowSystemText(const std::wstring& text) override { m_window.ShowSystemText(text); }
    void OnDesktopViewerClosed() override;

    IDesktopOwner& Owner() { return *this; }
    void SendPeerPacket(CCmdPacket& packet);

    IDlgMsgNotify& m_host;
    IThreadLoop& m_loop;
    CMsgViewAsks& m_asks;
    IDesktopWindow& m_window;
    IVncFactory& m_vnc;
    IFileTransportFactory& m_transports;
    std::unique_ptr<CDesktopSendSession> m_send;
    std::unique_ptr<CDesktopRecvSession> m_recv;
    // Which receive session a queued viewer end belongs to.
    std::uint32_t m_recvSerial = 0;
    CLoopToken m_token;
};
