// Desktop sharing between two windows' controls in one process, their peer
// packets carried by the test's loop. With transports that only record:
// the invitations both ways, their answers through the conversation's links,
// hang-up from either side, one desktop session per window, start data that
// is missing or not the VNC layer's refused, a VNC layer that cannot be
// made, the offline peer and the desktop button's menus. Over the media
// transport's file channels and the stand-in relay with the VNC layer's real
// server and viewer: accepting the invitation shows the sharer's screen at
// the viewer, so the start data (with its password) reached the viewer's
// session.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DesktopControl.h"
#include "DesktopSides.h"
#include "FakeAskEntries.h"
#include "FakeFileTransports.h"
#include "PeerPacketDispatcher.h"
#include "PeerPacketWriter.h"
#include "TransferSides.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/ILocalMcuMgr.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinRelay.h"

namespace {

using sessiontest::FakeAsks;
using Log = std::vector<std::string>;

// Checks the control that runs desktop sharing between two chat windows, mostly over recording
// fakes and once with a real picture sent through a relay. A CSide stands in for a window: the
// control's packets go through its SendPeerPacket onto the loop and from there, by
// DispatchPeerPacket, to the other side's control. Nothing crosses until the test runs the loop,
// so one side can be examined before the other has heard. Each side keeps its packets, log and
// traces as evidence, and the tests empty them between rounds so that exact counts hold.
constexpr int kAskSent = static_cast<int>(ASK_DESKTOP_SENT) * 10;
// A link's id is the ask's number times ten plus the number of the link. The tests click +1 to
// withdraw or accept and +2 to refuse.
constexpr int kAskReceived = static_cast<int>(ASK_DESKTOP_RECEIVED) * 10;

// One window: the host and ring of the desktop sessions' test side, the
// window's side of the control and the conversation's links.
class CSide : public desktoptest::CDesktopSide,
              public IDesktopWindow,
              public IPeerPacketTarget,
              public IMsgViewActions {
public:
    // Members are built in the order they are declared, not the order written here: fakeAsks, then
    // asks, which takes it, then control, which takes asks. The side hands itself to control
    // twice, for two of its interfaces.
    CSide(std::string name, IThreadLoop& loop, IVncFactory& vnc, IFileTransportFactory& transports)
        : CDesktopSide(loop),
          m_name(std::move(name)),
          m_loop(loop),
          asks(fakeAsks, *this),
          control(*this, loop, asks, *this, vnc, transports)
    {
    }
    void Connect(CSide& peer) { m_peer = &peer; }

    // --- the host ---
    void SendPeerPacket(std::uint32_t, CCmdPacket& packet) override
    {
        // Logged and kept at the call, so a test can read what was sent before the loop delivers
        // it.
        Note("send " + packet.GetAttrib("msgtype"));
        packets.push_back(packet);
        // The task holds its own copy of the packet but only a pointer to this side, so the side
        // must still exist whenever the loop is run.
        m_loop.Post([this, packet] {
            if (m_peer)
                DispatchPeerPacket(packet, *m_peer);
        });
    }
    std::uint8_t GetUserStatus(std::uint32_t) override { return peerStatus; }

    // --- the window ---
    std::uint32_t PeerId() override { return peerId; }
    void ShowSystemText(const std::wstring& text) override { Note("text " + WCS2UTF8(text)); }
    void RingOnce() override { Note("ring"); }
    // Kept apart from log, so that traces do not disturb the exact comparisons of what the user
    // would notice.
    void Trace(const std::string& line) override { traces.push_back(line); }
    void OnShareAccepted(CDesktopSendSession&) override { Note("frame"); }
    void OnShareEnding() override { Note("share windows go"); }
    bool IsAnnotating() override { return annotating; }
    // Flips the flag that IsAnnotating reports, so the next menu the control builds reflects it.
    // The log line names the new state.
    void ToggleAnnotation() override
    {
        annotating = !annotating;
        Note(annotating ? "annotate" : "annotation ends");
    }
    void ToggleShareArea(CDesktopSendSession&) override { Note("share area"); }

    // --- the peer's packets ---
    void OnDesktopCall(const tagDesktopCall& call) override { control.OnDesktopCall(call); }
    void OnDesktopAck() override { control.OnDesktopAck(); }
    void OnDesktopSdp(const tagMCU_ITEM& m) override { control.OnDesktopSdp(m); }
    void OnDesktopHangup() override { control.OnDesktopHangup(); }
    void OnDesktopAccept() override { control.OnDesktopAccept(); }

    // --- the conversation's links ---
    void HangupDesktop(bool tell) override { control.HangupDesktop(tell); }
    void AcceptDesktop() override { control.AcceptDesktop(); }
    // The handlers for files, calls and the whiteboard do nothing, because only the desktop links
    // are clicked in these tests.
    void CancelFileOffer(std::uint32_t) override {}
    void SendFileToCabinet(std::uint32_t) override {}
    void AcceptFile(std::uint32_t) override {}
    void RejectFile(std::uint32_t) override {}
    bool AcceptFileAs(std::uint32_t) override { return false; }
    void OpenReceivedPath(const std::wstring&) override {}
    void ShowUserFileMgr() override {}
    void SendOrgFile() override {}
    void RecordVoiceMail() override {}
    void CancelVideoCall() override {}
    void AcceptVideoCall() override {}
    void RejectVideoCall() override {}
    void CancelAudioCall() override {}
    void AcceptAudioCall() override {}
    void RejectAudioCall() override {}
    void HangupWhiteboard(bool) override {}
    void AcceptWhiteboard() override {}

    // An invitation that has not been answered counts as a session too, so a side is idle only
    // when it neither offers, shares, is invited nor views.
    bool Idle() const { return !control.SendSession() && !control.RecvSession(); }
    void Note(const std::string& line) { log.push_back(m_name + ": " + line); }

    std::uint32_t peerId = 7;
    // The value 1 counts as online; the offline test sets 0 and 4.
    std::uint8_t peerStatus = 1;
    bool annotating = false;
    Log log;
    Log traces;
    std::vector<CCmdPacket> packets;

private:
    std::string m_name;
    IThreadLoop& m_loop;
    CSide* m_peer = nullptr;

public:
    // Declared last so that control is destroyed first, while the asks, the log and the packets it
    // may still use exist. Moving these members changes both the building and the destruction
    // order.
    FakeAsks fakeAsks;
    CMsgViewAsks asks;
    CDesktopControl control;
};

// The screen the test's server shares.
void ShareAPicture(desktoptest::CTestVnc& vnc, int w, int h)
{
    vnc.screen->w = w;
    vnc.screen->h = h;
    // Drawn with the same width and height as set above, so the size and the pixels agree. The
    // relay test compares the viewer's picture with exactly these pixels.
    vnc.screen->px = kvvnc::test::Blocks(w, h, 3);
}

// The media transport's channels register with the local relay.
class CLocalRelay {
public:
    CLocalRelay() : m_local(CreateLocalMcuMgr(0)) {}
    // Runs even when creation failed and SetUp stopped the test, hence the check for null.
    ~CLocalRelay()
    {
        if (m_local)
            m_local->ReleaseConnections();
    }
    bool Ok() const { return m_local != nullptr; }

private:
    ILocalMcuMgr* m_local;
};

class DesktopControl : public ::testing::Test {
protected:
    DesktopControl()
    {
        a.Connect(b);
        b.Connect(a);
        // Both sides get the same single relay entry. The fake transports only record, so nothing
        // has to listen there.
        a.ring = b.ring = {tagMCU_ITEM{0x0A000001, 0, 0, 4000}};
        ShareAPicture(vnc, 64, 48);
    }
    // Checked here and not in the constructor, where gtest does not allow a fatal assertion. A
    // failure skips the test body.
    void SetUp() override { ASSERT_TRUE(local.Ok()); }
    // Ends what a test left open while both sides and the loop still exist. With false the peer is
    // not told, so neither hang-up queues a packet for the other side.
    ~DesktopControl() override
    {
        a.control.HangupDesktop(false);
        b.control.HangupDesktop(false);
    }
    void Pump() { loop.RunPending(); }
    // Returns the log and leaves it empty, so the next comparison sees only what happened since.
    Log Take(CSide& side) { return std::exchange(side.log, {}); }
    // Gives an empty string when nothing was sent, which makes a comparison fail plainly where
    // back() on an empty list would be undefined.
    std::string LastSent(CSide& side) const
    {
        return side.packets.empty() ? std::string() : side.packets.back().GetAttrib("msgtype");
    }
    // A shares; the invitation has reached B.
    void Invite(bool control)
    {
        a.control.StartDesktopShare(control);
        // The sharer has its session at once, but the viewer's exists only after the packet has
        // crossed, so the two checks stand on either side of Pump.
        ASSERT_NE(a.control.SendSession(), nullptr);
        Pump();
        ASSERT_NE(b.control.RecvSession(), nullptr);
    }
    // Asks a throwaway server for its start data, so the result passes the layer's own check
    // without the test knowing its layout.
    std::string ValidStartData()
    {
        struct : IWinVNCDllNotify {
            void OnServerData(const void*, int) override {}
        } quiet;
        IWinVNCDll* server = vnc.CreateServer(&quiet);
        std::string data(8192, '\0');
        // Goes in as the size of the buffer and comes back as the number of bytes written. The
        // string is then cut to that length, since data that is even one byte too long is refused.
        int len = static_cast<int>(data.size());
        server->GetInitData(data.data(), &len);
        // Released before quiet leaves scope, because the server was given its address.
        server->Release();
        data.resize(static_cast<std::size_t>(len));
        return data;
    }

    // The order matters: members are destroyed from the last to the first, so both sides go before
    // the transports, the VNC layer and the loop they refer to.
    CLocalRelay local;
    CHeadlessLoop loop;
    CScopedThreadLoop scope{&loop};
    desktoptest::CTestVnc vnc;
    CFakeFileTransports transports;
    CSide a{"A", loop, vnc, transports};
    CSide b{"B", loop, vnc, transports};
};

TEST_F(DesktopControl, AnInvitationEitherWayCarriesTheShareAndItsControlFlag)
{
    // Runs the whole exchange once as a plain share and once as remote control. The round must end
    // with both sides idle and the lists empty, or the next one would fail its count of packets.
    for (bool remote : {false, true}) {
        SCOPED_TRACE(remote);
        a.control.StartDesktopShare(remote);
        ASSERT_EQ(a.packets.size(), 1u);
        const tagDesktopCall call = ReadDesktopCall(a.packets.back());
        // The invitation carries the sharer's own channel id, and the viewer's session must take
        // over the same one, as checked after the loop has run.
        EXPECT_EQ(call.desktopchannelid, a.control.SendSession()->GetFileChannelID());
        EXPECT_EQ(call.natip, "203.0.113.7");
        EXPECT_EQ(call.ctrl, remote);
        EXPECT_TRUE(IsVncInitData(call.startdata.data(), static_cast<int>(call.startdata.size())));
        EXPECT_TRUE(a.fakeAsks.FindAsk(ASK_DESKTOP_SENT, 0));
        // Exactly one of the two kinds is reported as running, and that already before the peer
        // has accepted.
        EXPECT_EQ(a.control.IsRemoteControlRunning(), remote);
        EXPECT_EQ(a.control.IsScreenShareRunning(), !remote);
        EXPECT_FALSE(a.control.IsDesktopShareAccepted());
        Pump();
        ASSERT_NE(b.control.RecvSession(), nullptr);
        EXPECT_EQ(b.control.RecvSession()->GetFileChannelID(), call.desktopchannelid);
        EXPECT_EQ(b.control.RecvSession()->GetAllowControl(), remote);
        EXPECT_EQ(b.control.RecvSession()->GetInitData(),
                  std::vector<std::uint8_t>(call.startdata.begin(), call.startdata.end()));
        EXPECT_TRUE(b.fakeAsks.FindAsk(ASK_DESKTOP_RECEIVED, 0));
        // The ring is the only entry: B sends nothing back until its user answers.
        EXPECT_EQ(Take(b), (Log{"B: ring"}));
        // A second share while one exists does nothing.
        a.control.StartDesktopShare(!remote);
        EXPECT_EQ(a.packets.size(), 1u);
        // A withdraws through its link: both idle, B is told.
        ASSERT_TRUE(a.asks.OnLinkClick(kAskSent + 1, 0, L"取消"));
        Pump();
        EXPECT_TRUE(a.Idle());
        EXPECT_TRUE(b.Idle());
        EXPECT_FALSE(b.fakeAsks.FindAsk(ASK_DESKTOP_RECEIVED, 0));
        EXPECT_EQ(LastSent(a), "desktop_hangup");
        // B learns of the withdrawal and answers nothing, otherwise two sides could keep telling
        // each other to hang up.
        EXPECT_EQ(b.packets.size(), 0u);
        a.packets.clear();
        a.log.clear();
        b.log.clear();
    }
}

TEST_F(DesktopControl, AcceptingStartsTheViewerSideAndTheSharersFrame)
{
    // Behind different public addresses the viewer asks for the relay at
    // once; the sharer's server takes the viewer from the accept on.
    b.natIp = "198.51.100.9";
    Invite(true);
    ASSERT_TRUE(b.asks.OnLinkClick(kAskReceived + 1, 0, L"接受"));
    // Both packets leave during the click, before the loop runs. The ack comes first and the
    // accept second.
    EXPECT_EQ(b.packets.size(), 2u);
    EXPECT_EQ(b.packets[0].GetAttrib("msgtype"), "desktop_ack");
    EXPECT_EQ(b.packets[1].GetAttrib("msgtype"), "desktop_accept");
    Pump();
    EXPECT_TRUE(a.control.IsDesktopShareAccepted());
    // Once the peer has accepted, the links under the sent invitation must be gone, so the sharer
    // can no longer click on a stale offer.
    EXPECT_FALSE(a.fakeAsks.FindAsk(ASK_DESKTOP_SENT, 0));
    EXPECT_EQ(Take(a), (Log{"A: send desktop_call", "A: frame"}));
    // The ack made the sharer's transport connect to its relay.
    EXPECT_FALSE(transports.attempts.empty());
    // A second accept makes no second frame.
    a.control.OnDesktopAccept();
    // An accept that arrives twice must not open the sharer's frame again; the empty log shows it
    // was ignored.
    EXPECT_EQ(Take(a), Log{});
}

TEST_F(DesktopControl, AHangupFromEitherSideEndsBothAndTellsThePeerOnce)
{
    struct Row {
        const char* note;
        bool sharerHangsUp;
        bool accepted;
    } rows[] = {
        {"the sharer leaves a running share", true, true},
        {"the viewer leaves a running share", false, true},
        {"the viewer refuses the invitation", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        Invite(false);
        if (row.accepted) {
            b.control.AcceptDesktop();
            Pump();
            ASSERT_TRUE(a.control.IsDesktopShareAccepted());
        }
        // The invitation and the answer leave packets and log lines of their own. Clearing them
        // makes the counts below cover only the hang-up.
        a.packets.clear();
        b.packets.clear();
        a.log.clear();
        // Takes three different ways out: the sharer's menu, the closing of the viewer's window
        // and the refusing link. All must leave the same result.
        if (row.sharerHangsUp)
            a.control.OnDesktopMenu(CDesktopControl::ID_STOP_SHARE);
        else if (row.accepted)
            b.control.OnViewerClosed();
        else
            ASSERT_TRUE(b.asks.OnLinkClick(kAskReceived + 2, 0, L"拒绝"));
        Pump();
        EXPECT_TRUE(a.Idle());
        EXPECT_TRUE(b.Idle());
        CSide& ender = row.sharerHangsUp ? a : b;
        CSide& other = row.sharerHangsUp ? b : a;
        ASSERT_EQ(ender.packets.size(), 1u);
        EXPECT_EQ(LastSent(ender), "desktop_hangup");
        // Told, the peer answers nothing.
        EXPECT_TRUE(other.packets.empty());
        // Must appear once in each row, even when the share was never accepted and when the
        // hang-up came from the peer.
        EXPECT_EQ(std::count(a.log.begin(), a.log.end(), "A: share windows go"), 1);
        for (CSide* side : {&a, &b})
            EXPECT_EQ(side->fakeAsks.log.back(), "system 屏幕共享已停止\n—\n");
    }
    // With nothing to end, a hang-up shows and sends nothing.
    const std::size_t logged = a.fakeAsks.log.size();
    // Asks for the peer to be told, but without a session there is nobody to tell, so even then no
    // packet is sent.
    a.control.HangupDesktop(true);
    EXPECT_TRUE(a.packets.empty());
    EXPECT_EQ(a.fakeAsks.log.size(), logged);
}

TEST_F(DesktopControl, AnInvitationWhileAnyDesktopSessionExistsEndsItAndTellsThePeer)
{
    struct Row {
        const char* note;
        bool ownShare;  // else B already views A's share
        bool accepted;
    } rows[] = {
        {"B's own share invited", true, false},
        {"B's own share running", true, true},
        {"B already invited", false, false},
        {"B already viewing", false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        // The row decides who shares. With an own share B has a send session, otherwise a receive
        // session, and a new call has to end either of them.
        if (row.ownShare) {
            b.control.StartDesktopShare(false);
            Pump();
            if (row.accepted) {
                a.control.AcceptDesktop();
                Pump();
                ASSERT_TRUE(b.control.IsDesktopShareAccepted());
            }
            // A's window is busy with B's share; a share of A's own is
            // made here by hand, as a peer that does not check would send.
        } else {
            Invite(false);
            if (row.accepted) {
                b.control.AcceptDesktop();
                Pump();
            }
        }
        ASSERT_FALSE(b.Idle());
        b.packets.clear();
        CCmdPacket call;
        // Built by hand with valid start data, so the call can only be turned down because B is
        // busy and not because of its contents.
        WriteDesktopCall(call, 99, ValidStartData(), "203.0.113.7", false);
        // Delivered directly and not through the loop, so B's reaction can be checked at once,
        // before A hears of it.
        DispatchPeerPacket(call, b);
        // Idle means that the old session is gone and that the new call did not open one in its
        // place.
        EXPECT_TRUE(b.Idle());
        // One hang-up is enough for both the ended session and the refused call.
        ASSERT_EQ(b.packets.size(), 1u);
        EXPECT_EQ(LastSent(b), "desktop_hangup");
        Pump();
        EXPECT_TRUE(a.Idle());
        a.packets.clear();
        b.packets.clear();
    }
}

TEST_F(DesktopControl, StartDataThatIsMissingOrNotOursIsRefused)
{
    const std::string good = ValidStartData();
    ASSERT_TRUE(IsVncInitData(good.data(), static_cast<int>(good.size())));
    std::string wrongTag = good;
    // XOR with a value other than zero changes the byte whatever it was, so the tag is sure to
    // differ.
    wrongTag[0] = static_cast<char>(wrongTag[0] ^ 0x5A);
    struct Row {
        const char* note;
        // Cutting one byte and adding one show that the length must match exactly. Appending the
        // zero as a char counts towards the string's size, so the extra byte really is sent.
        std::string data;
    } rows[] = {
        {"no data block", ""},          {"another tag", wrongTag}, {"cut short", good.substr(0, good.size() - 1)},
        {"one byte more", good + '\0'}, {"text", "hello"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        CCmdPacket call;
        WriteDesktopCall(call, 99, row.data, "203.0.113.7", true);
        DispatchPeerPacket(call, b);
        EXPECT_TRUE(b.Idle());
        ASSERT_EQ(b.packets.size(), 1u);
        EXPECT_EQ(LastSent(b), "desktop_hangup");
        // No invitation was put into the conversation, so the user has no link that could accept
        // bad data.
        EXPECT_TRUE(b.fakeAsks.log.empty());
        // No ring, no text: nothing was asked of the user.
        EXPECT_EQ(std::exchange(b.log, {}), (Log{"B: send desktop_hangup"}));
        b.packets.clear();
    }
    // The good data opens the invitation.
    CCmdPacket call;
    // The five refusals before this must leave nothing behind that blocks a proper call.
    WriteDesktopCall(call, 99, good, "203.0.113.7", true);
    DispatchPeerPacket(call, b);
    EXPECT_NE(b.control.RecvSession(), nullptr);
    EXPECT_TRUE(b.packets.empty());
}

// What the session's own factory gives when the VNC layer cannot be loaded.
class CNoVnc final : public IVncFactory {
public:
    // Both create calls return null, which the control must take as a share that cannot start.
    IWinVNCDll* CreateServer(IWinVNCDllNotify*) override { return nullptr; }
    IVNCViewerDll* CreateViewer(IVNCViewerDllNotify*) override { return nullptr; }
    // Rejects any data, so a call that would be valid elsewhere is refused before a viewer is
    // needed.
    bool IsInitData(const void*, int) override { return false; }
};

TEST_F(DesktopControl, WithoutTheVncLayerNoShareStartsAndAnInvitationIsRefused)
{
    CNoVnc none;
    CSide c{"C", loop, none, transports};
    CSide d{"D", loop, none, transports};
    c.Connect(d);
    d.Connect(c);
    for (const bool remote : {false, true}) {
        c.control.StartDesktopShare(remote);
        EXPECT_TRUE(c.Idle());
        EXPECT_TRUE(c.packets.empty());
        EXPECT_TRUE(c.fakeAsks.log.empty());
        // The failure leaves exactly one trace line, while no session, packet or invitation
        // remains.
        EXPECT_EQ(std::exchange(c.traces, {}), (Log{"desktop share could not start"}));
    }
    // A share from a peer that has the layer: nothing could be shown here.
    CCmdPacket call;
    // The data comes from the fixture's working layer, so the refusal is due to what D lacks and
    // not to the call.
    WriteDesktopCall(call, 99, ValidStartData(), "203.0.113.7", false);
    DispatchPeerPacket(call, d);
    EXPECT_TRUE(d.Idle());
    EXPECT_EQ(LastSent(d), "desktop_hangup");
    EXPECT_TRUE(d.fakeAsks.log.empty());
    EXPECT_EQ(Take(d), (Log{"D: send desktop_hangup"}));
    Pump();
    EXPECT_TRUE(c.Idle());
}

TEST_F(DesktopControl, AnOfflinePeerGetsNoInvitation)
{
    struct Row {
        std::uint8_t status;
        bool remote;
        const char* text;
    } rows[] = {
        {0, false, "A: text 对方不在线，无法进行屏幕共享。\n—\n"},
        {4, true, "A: text 对方不在线，无法进行远程控制。\n—\n"},
    };
    for (const Row& row : rows) {
        // Changed before the share is started, because the control has to find the peer offline at
        // that moment. The text then depends on which kind was asked for.
        a.peerStatus = row.status;
        a.control.StartDesktopShare(row.remote);
        EXPECT_TRUE(a.Idle());
        EXPECT_TRUE(a.packets.empty());
        EXPECT_EQ(Take(a), (Log{row.text}));
    }
}

// The menu as (id, checked, enabled) lines.
std::vector<std::string> Lines(const std::vector<CDesktopControl::tagMenuItem>& items)
{
    std::vector<std::string> out;
    // An id of 0 is a separator and becomes "-". Other items give the id, a space and the text,
    // then a mark if checked and another if disabled, so a checked 1004 ends in "[x]".
    for (const auto& item : items)
        out.push_back(item.id == 0 ? std::string("-")
                                   : std::to_string(item.id) + " " + WCS2UTF8(item.text) +
                                         (item.checked ? " [x]" : "") + (item.enabled ? "" : " (grey)"));
    return out;
}

TEST_F(DesktopControl, TheStartMenuChecksTheRunningKindAndEndsIt)
{
    EXPECT_EQ(Lines(b.control.DesktopMenu()), (std::vector<std::string>{"1004 屏幕共享(&V)", "1005 远程控制(&C)"}));
    // The peer shows its screen here: 1004 is checked and ends it.
    Invite(false);
    EXPECT_EQ(Lines(b.control.DesktopMenu()), (std::vector<std::string>{"1004 屏幕共享(&V) [x]", "1005 远程控制(&C)"}));
    // Choosing the checked kind ends the share, here from the viewer's side and before it was
    // accepted.
    b.control.OnDesktopMenu(CDesktopControl::ID_SCREEN_SHARE);
    Pump();
    EXPECT_TRUE(a.Idle());
    EXPECT_TRUE(b.Idle());
    EXPECT_EQ(LastSent(b), "desktop_hangup");
    // Remote control offered: 1005 is checked; the unaccepted own share
    // keeps the start menu.
    a.control.OnDesktopMenu(CDesktopControl::ID_REMOTE_CONTROL);
    ASSERT_NE(a.control.SendSession(), nullptr);
    EXPECT_TRUE(a.control.SendSession()->GetAllowControl());
    EXPECT_EQ(Lines(a.control.DesktopMenu()), (std::vector<std::string>{"1004 屏幕共享(&V)", "1005 远程控制(&C) [x]"}));
    // The same choice again withdraws the offer instead of starting a second one.
    a.control.OnDesktopMenu(CDesktopControl::ID_REMOTE_CONTROL);
    EXPECT_TRUE(a.Idle());
}

TEST_F(DesktopControl, TheRunningShareMenuSetsTheQualityAndChecksTheCurrentOne)
{
    Invite(false);
    b.control.AcceptDesktop();
    Pump();
    ASSERT_TRUE(a.control.IsDesktopShareAccepted());
    struct Row {
        unsigned id;
        int quality;
        const char* checked;
    } rows[] = {
        {CDesktopControl::ID_QUALITY_POOR, 1, "2002 质量较差 [x]"},
        {CDesktopControl::ID_QUALITY_GOOD, 6, "2000 质量好 [x]"},
        {CDesktopControl::ID_QUALITY_NORMAL, 3, "2001 质量一般 [x]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.quality);
        a.control.OnDesktopMenu(row.id);
        EXPECT_EQ(a.control.SendSession()->GetQuality(), row.quality);
        const std::vector<std::string> lines = Lines(a.control.DesktopMenu());
        ASSERT_EQ(lines.size(), 8u);
        EXPECT_EQ(lines[row.id - CDesktopControl::ID_QUALITY_GOOD], row.checked);
        // Counts marks only in the first three lines, the quality group. Choosing one quality must
        // clear the mark on the one before.
        EXPECT_EQ(std::count_if(lines.begin(), lines.begin() + 3,
                                [](const std::string& l) { return l.find("[x]") != std::string::npos; }),
                  1);
    }
    EXPECT_EQ(
        Lines(a.control.DesktopMenu()),
        (std::vector<std::string>{"2000 质量好", "2001 质量一般 [x]", "2002 质量较差", "-", "2003 桌面注释(&S)...",
                                  "2004 共享方式设置(&E)...", "-", "2005 退出屏幕共享(&X)"}));
    // Drawing over the screen checks 2003 and greys 2004, which then does
    // nothing.
    a.log.clear();
    a.control.OnDesktopMenu(CDesktopControl::ID_ANNOTATE);
    const std::vector<std::string> drawing = Lines(a.control.DesktopMenu());
    EXPECT_EQ(drawing[4], "2003 桌面注释(&S)... [x]");
    EXPECT_EQ(drawing[5], "2004 共享方式设置(&E)... (grey)");
    // Ignored while annotating. The same command works again once the annotation has ended, which
    // is why the log below holds one "share area" for two choices.
    a.control.OnDesktopMenu(CDesktopControl::ID_SHARE_AREA);
    a.control.OnDesktopMenu(CDesktopControl::ID_ANNOTATE);
    a.control.OnDesktopMenu(CDesktopControl::ID_SHARE_AREA);
    EXPECT_EQ(Take(a), (Log{"A: annotate", "A: annotation ends", "A: share area"}));
}

TEST(DesktopControlRemoteControl, TheStopItemNamesTheKindOffered)
{
    CLocalRelay local;
    ASSERT_TRUE(local.Ok());
    CHeadlessLoop loop;
    CScopedThreadLoop scope{&loop};
    desktoptest::CTestVnc vnc;
    CFakeFileTransports transports;
    CSide a{"A", loop, vnc, transports};
    CSide b{"B", loop, vnc, transports};
    ShareAPicture(vnc, 64, 48);
    a.Connect(b);
    b.Connect(a);
    a.control.StartDesktopShare(true);
    loop.RunPending();
    b.control.AcceptDesktop();
    loop.RunPending();
    ASSERT_TRUE(a.control.IsDesktopShareAccepted());
    // The leaving item comes last in the menu. Its text names remote control here, where the plain
    // share's menu names screen sharing.
    EXPECT_EQ(WCS2UTF8(a.control.DesktopMenu().back().text), "退出远程控制(&X)");
    a.control.HangupDesktop(true);
    loop.RunPending();
    EXPECT_TRUE(b.Idle());
}

// The whole way over the stand-in relay with the real server and viewer.
TEST(DesktopControlRelay, AcceptingShowsTheSharersScreenAtTheViewer)
{
    constexpr int kW = 192;
    constexpr int kH = 120;
    CHeadlessLoop loop;
    CScopedThreadLoop scope{&loop};
    CLocalRelay local;
    ASSERT_TRUE(local.Ok());
    CStandinRelay relay;
    std::string error;
    ASSERT_TRUE(relay.Start(CRelaySettings(), error)) << error;
    const std::uint16_t port = relay.OpenEndpoint(1, 2001);
    ASSERT_NE(port, 0);
    desktoptest::CTestVnc vnc;
    ShareAPicture(vnc, kW, kH);
    transfertest::CSideFactory factory;
    {
        // The inner block destroys both sides before the relay is stopped and before the factory
        // they use goes away.
        CSide a{"A", loop, vnc, factory};
        CSide b{"B", loop, vnc, factory};
        a.Connect(b);
        b.Connect(a);
        // Both rings point at the port the relay opened on the loopback address, so the two
        // transports meet there.
        a.ring = b.ring = {tagMCU_ITEM{nettest::kLoopback, 0, 0, port}};
        a.peerId = 2002;
        b.peerId = 2001;
        // Differs from A's public address, which makes the viewer ask for the relay at once.
        b.natIp = "198.51.100.9";
        a.control.StartDesktopShare(false);
        CDesktopSendSession* send = a.control.SendSession();
        ASSERT_NE(send, nullptr);
        // The key is the session's address as the notify interface, which may differ from the
        // address of the whole object, so the cast must stay. It is entered before the loop runs.
        factory.channels[static_cast<IFileSenderNotify*>(send)] = send;
        loop.RunPending();
        CDesktopRecvSession* recv = b.control.RecvSession();
        ASSERT_NE(recv, nullptr);
        // Entered before the accept, so that the viewer's channel is known when its transport
        // starts.
        factory.channels[static_cast<IFileReceiverNotify*>(recv)] = recv;
        b.control.AcceptDesktop();
        EXPECT_TRUE(::WaitUntil(
            loop,
            [&] {
                std::vector<std::uint32_t> got;
                int w = 0, h = 0;
                // The order protects the later parts: there may be no viewer yet, and the size and
                // pixels mean something only after Snapshot has filled them. The pixels must equal
                // the shared picture exactly.
                return vnc.viewer && vnc.viewer->core.Snapshot(got, w, h) && w == kW && h == kH &&
                       got == vnc.screen->px;
            },
            20000));
        // The viewer's window closing hangs up both.
        b.control.RecvSession()->OnViewerClosed();
        // A hears of the closing through B's packet, so both being idle has to be waited for while
        // the loop runs.
        EXPECT_TRUE(::WaitUntil(
            loop, [&] { return a.Idle() && b.Idle(); }, 5000));
        EXPECT_EQ(b.packets.back().GetAttrib("msgtype"), "desktop_hangup");
    }
    relay.Stop();
}

}  // namespace
