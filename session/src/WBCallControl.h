#pragma once
// CWBCallControl: the session window's whiteboard with its peer: the
// invitation both ways, accept, refuse, withdraw and hang-up, the way the
// two boards find each other and the blocks between the board window and
// the call's channel. At most one call exists (outgoing or incoming):
//   idle -> inviting (ask 71) or invited (ask 72, one ring)
//   -> running (board window open) -> idle
// Every hang-up ends both directions at once; the peer hears of it
// (wb_hangup) only when something was ended and the hang-up tells it.
//
// What the peer says is checked: an invitation without a channel id is
// answered with wb_hangup; an invitation while a call exists ends that call
// and tells the peer; a relay the peer announces (wb_sdp) is followed only
// when the server announced it to this client; an accept, start, ack or
// relay for a call that does not exist changes nothing.
//
// Threads: the user-interface thread, all of it; the channels post their
// connection reports there themselves. Board blocks from the peer reach the
// board window on the transport's threads (the window only queues them).
#include <cstdint>
#include <memory>
#include <string>

#include "MsgViewAsks.h"
#include "WBClientFactory.h"
#include "base/ThreadLoop.h"
#include "interfaces/IDlgMsg.h"

class CWBOutgoingCall;
class CWBIncomingCall;

// The board window of a running call. Deleting it closes the window.
class IWBBoardWindow {
public:
    virtual ~IWBBoardWindow() = default;
    // Any thread: the block is queued for the board.
    virtual void OnWBData(const char* data, int length) = 0;
};

// What the control needs of the session window.
class IWBCallSession {
public:
    virtual ~IWBCallSession() = default;
    virtual std::uint32_t PeerId() = 0;
    virtual std::uint8_t PeerStatus() = 0;
    virtual void ShowSystemText(const std::wstring& text) = 0;
    // Stops any sound and plays the invitation's once.
    virtual void RingOnce() = 0;
    // The window of the running call, shown; null when it cannot be made.
    // Its blocks go to the control's SendWhiteboardData.
    virtual std::unique_ptr<IWBBoardWindow> OpenBoardWindow() = 0;
    virtual void Trace(const std::string& line) = 0;
};

class CWBCallControl {
public:
    CWBCallControl(IDlgMsgNotify& host, IThreadLoop& loop, IWBClientFactory& clients, CMsgViewAsks& asks,
                   IWBCallSession& session);
    ~CWBCallControl();
    CWBCallControl(const CWBCallControl&) = delete;
    CWBCallControl& operator=(const CWBCallControl&) = delete;

    // The tool bar's whiteboard command (7003).
    void OnWhiteboardButton();
    void StartWhiteboard();
    void AcceptWhiteboard();
    void HangupWhiteboard(bool tellPeer);
    // The board window was closed by the user.
    void OnWhiteboardClosed() { HangupWhiteboard(true); }
    void OnPeerOffline() { HangupWhiteboard(true); }
    bool IsWhiteboardActive() const { return m_out || m_in; }

    // --- peer packets ---
    void OnWhiteboardCall(std::uint32_t wbchannelid);
    void OnWbAccept();
    void OnWbHangup() { HangupWhiteboard(false); }
    void OnWbStart();
    void OnWbAck();
    void OnWbSdp(const tagMCU_ITEM& mcu);

    // A block of the board window for the peer.
    void SendWhiteboardData(const char* data, int length);

    // --- what the calls use ---
    IDlgMsgNotify& Host() { return m_host; }
    IThreadLoop& Loop() { return m_loop; }
    IWBClientFactory& Clients() { return m_clients; }
    IWBCallSession& Session() { return m_session; }
    void SendPeerPacket(CCmdPacket& packet);

    // --- state, for the tests ---
    CWBOutgoingCall* Outgoing() const { return m_out.get(); }
    CWBIncomingCall* Incoming() const { return m_in.get(); }

private:
    IDlgMsgNotify& m_host;
    IThreadLoop& m_loop;
    IWBClientFactory& m_clients;
    CMsgViewAsks& m_asks;
    IWBCallSession& m_session;
    std::unique_ptr<CWBOutgoingCall> m_out;
    std::unique_ptr<CWBIncomingCall> m_in;
};
