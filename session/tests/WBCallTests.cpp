// Whiteboard calls between two windows' engines in one process, their peer
// packets carried by a wire of the test. Over session clients of the test:
// the order in which each side walks the direct way and the relays, per
// transport mode and proxy (a table), and what the peer's packets may and
// may not change. Over the media transport's own channels and session
// clients against the stand-in relay: the whole way from the invitation to
// both windows, and blocks both ways unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <thread>

#include "FakeAskEntries.h"
#include "NullDlgMsgNotify.h"
#include "NullMsgViewActions.h"
#include "PeerPacketDispatcher.h"
#include "PeerPacketWriter.h"
#include "WBCalls.h"
#include "base/HeadlessLoop.h"
#include "base/TestClock.h"
#include "interfaces/ILocalMcuMgr.h"
#include "interfaces/WBBlock.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinRelay.h"

namespace {

using sessiontest::FakeAsks;
using Log = std::vector<std::string>;

constexpr std::uint32_t kRelayIp = 0x0A000001;
constexpr std::uint32_t kStranger = 0x0B000001;

tagMCU_ITEM Mcu(std::uint32_t ip, std::uint16_t port)
{
    tagMCU_ITEM m;
    m.ip0 = ip;
    m.port = port;
    return m;
}

// A session client of the test: up, broken at the next check, or none.
enum class EClient { Up, Broken, None };

// A client that does nothing but report its state. Whether it is broken is fixed when it is made,
// while allDown is a reference to the side's flag, so setting that flag also breaks clients handed
// out earlier.
class CFakeClient : public IWBSessionClient {
public:
    CFakeClient(bool broken, const bool& allDown) : m_broken(broken), m_allDown(allDown) {}
    // The client deletes itself, so it must come from new and must not be touched after this call.
    void ReleaseConnections() override { delete this; }
    bool IsDisconnected() override { return m_broken || m_allDown; }

private:
    bool m_broken;
    const bool& m_allDown;
};

// What a board window received, from any thread.
struct CBoardLog {
    // Guards the blocks, which may be added on a transport thread. The two counters tell different
    // things: windows only grows with each opening, open falls again when a window is destroyed.
    std::mutex lock;
    std::vector<std::string> blocks;
    int windows = 0;
    int open = 0;
    std::size_t Count()
    {
        std::lock_guard<std::mutex> l(lock);
        return blocks.size();
    }
};

class CFakeBoardWindow : public IWBBoardWindow {
public:
    explicit CFakeBoardWindow(CBoardLog& log) : m_log(log)
    {
        ++m_log.windows;
        ++m_log.open;
    }
    ~CFakeBoardWindow() override { --m_log.open; }
    void OnWBData(const char* data, int length) override
    {
        std::lock_guard<std::mutex> l(m_log.lock);
        // Built with the length, so blocks holding zero bytes are kept whole.
        m_log.blocks.emplace_back(data, static_cast<std::size_t>(length));
    }

private:
    CBoardLog& m_log;
};

// One window's whole surroundings in a single object: host, call session, target of the peer's
// packets, client factory and view. The call control under test calls out through these roles, and
// what it does ends up in the log as lines starting with the side's name.
class CSide : public NullDlgMsgNotify,
              public IWBCallSession,
              public IPeerPacketTarget,
              public IWBClientFactory,
              public NullMsgViewActions {
public:
    // The asks and the control receive this object while it is still being built. They are
    // declared last, so the log, the rings and the board exist before them and are still there
    // when the control, destroyed first, closes its window.
    CSide(std::string name, PumpedWire& wire, IThreadLoop& loop)
        : m_name(std::move(name)), m_wire(wire), asks(fakeAsks, *this), control(*this, loop, *this, asks, *this)
    {
    }
    // Must be called before the wire is pumped, because the queued packets go to this peer.
    void Connect(CSide& peer) { m_peer = &peer; }

    // --- the conversation's links ---
    void HangupWhiteboard(bool tell) override { control.HangupWhiteboard(tell); }
    void AcceptWhiteboard() override { control.AcceptWhiteboard(); }

    // --- the host ---
    void SendPeerPacket(std::uint32_t, CCmdPacket& packet) override
    {
        // The log line is the message type, and for a relay address also its first address and
        // port, as in "send wb_sdp 167772161:4000".
        std::string line = packet.GetAttrib("msgtype");
        if (line == "wb_sdp")
            line += " " + packet.GetAttrib("ip0") + ":" + packet.GetAttrib("port");
        Note("send " + line);
        // The packet is copied into the queue, since the caller's own may be gone by the time the
        // wire is pumped. Nothing reaches the peer before that, which lets a test look at the
        // state between sending and arrival.
        m_wire.queue.push_back([packet, this] { DispatchPeerPacket(packet, *m_peer); });
    }
    int GetProxyType() override { return proxy.type; }
    void GetProxyInfo(std::string& h, std::uint16_t& p, std::string& u, std::string& w) override
    {
        h = proxy.host;
        p = proxy.port;
        u = proxy.user;
        w = proxy.password;
    }
    int GetDataTransMode() override { return mode; }
    int GetFirstSendMCU(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        return Ring(sendRing, 0, a, b, c, p);
    }
    int GetNextSendMCU(int i, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        // The caller passes the index it got last and receives the following entry; Ring wraps it,
        // so with two relays the one after index 1 is index 0 again.
        return Ring(sendRing, i + 1, a, b, c, p);
    }
    int GetFirstRecvMCU(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        return Ring(recvRing, 0, a, b, c, p);
    }
    int GetNextRecvMCU(int i, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        return Ring(recvRing, i + 1, a, b, c, p);
    }

    // --- the window ---
    std::uint32_t PeerId() override { return 7; }
    std::uint8_t PeerStatus() override { return peerStatus; }
    void ShowSystemText(const std::wstring& text) override { Note("text " + WCS2UTF8(text)); }
    void RingOnce() override { Note("ring"); }
    std::unique_ptr<IWBBoardWindow> OpenBoardWindow() override
    {
        Note("window");
        return std::make_unique<CFakeBoardWindow>(board);
    }
    void Trace(const std::string& line) override { traces.push_back(line); }

    // --- the peer's packets ---
    void OnWbPutCall(std::uint32_t id) override { control.OnWhiteboardCall(id); }
    void OnWbAccept() override { control.OnWbAccept(); }
    void OnWbHangup() override { control.OnWbHangup(); }
    void OnWbStart() override { control.OnWbStart(); }
    void OnWbAck() override { control.OnWbAck(); }
    void OnWbSdp(const tagMCU_ITEM& m) override { control.OnWbSdp(m); }

    // --- the session clients ---
    IWBSessionClient* CreateP2P(IWBSessionClientNotify& n, std::uint32_t c, std::uint32_t p) override
    {
        return Make("p2p", n, [&] { return WBClientFactory().CreateP2P(n, c, p); });
    }
    IWBSessionClient* CreateP2PTCP(IWBSessionClientNotify& n, std::uint32_t c, std::uint32_t p) override
    {
        return Make("p2ptcp", n, [&] { return WBClientFactory().CreateP2PTCP(n, c, p); });
    }
    IWBSessionClient* CreateUDP(IWBSessionClientNotify& n, std::uint32_t c, const tagMCU_ITEM& b,
                                const tagMCU_ITEM& o) override
    {
        // Both relay ports go into the line. On the invited side they are the inviter's relay and
        // one of its own receive ring, as in "udp 4000 5001"; on the inviter's side one of its
        // send ring and 0.
        return Make("udp " + std::to_string(b.port) + " " + std::to_string(o.port), n,
                    [&] { return WBClientFactory().CreateUDP(n, c, b, o); });
    }
    IWBSessionClient* CreateTCP(IWBSessionClientNotify& n, std::uint32_t c, const tagMCU_ITEM& b, const tagMCU_ITEM& o,
                                const tagAVProxy& p) override
    {
        return Make("tcp " + std::to_string(b.port) + " " + std::to_string(o.port) + (p.type ? " proxy" : ""), n,
                    [&] { return WBClientFactory().CreateTCP(n, c, b, o, p); });
    }

    // The board channel of the current call, an outgoing call before an incoming one, or null when
    // there is neither.
    CVodozadWB* OwnChannel() const
    {
        if (control.Outgoing())
            return control.Outgoing()->Channel();
        return control.Incoming() ? control.Incoming()->Channel() : nullptr;
    }
    void Note(const std::string& line) { log.push_back(m_name + ": " + line); }
    // Returns the lines that contain the given text anywhere and empties the whole log, so the
    // lines that do not match are dropped too. After Take("try") the sends noted up to then can no
    // longer be checked.
    Log Take(const std::string& prefix = {})
    {
        Log out;
        for (const std::string& line : std::exchange(log, {}))
            if (prefix.empty() || line.find(prefix) != std::string::npos)
                out.push_back(line);
        return out;
    }

    // The clients the test hands out, in turn (the last one repeats);
    // real: the media transport's own.
    std::vector<EClient> clients = {EClient::Broken};
    bool real = false;
    // Every client of the test breaks.
    bool allDown = false;
    // Counts the attempts over the life of the side and is not reset when a test assigns a new
    // client list, so set the list before the first attempt.
    std::size_t made = 0;
    // The notify of the latest attempt, also of one that got no client. Tests report a connection
    // through it, in place of a transport.
    IWBSessionClientNotify* lastNotify = nullptr;
    // Send ports start at 4000 and receive ports at 5000, so a log line shows which ring an
    // attempt used. Both sides hold the same values.
    std::vector<tagMCU_ITEM> sendRing = {Mcu(kRelayIp, 4000), Mcu(kRelayIp, 4001)};
    std::vector<tagMCU_ITEM> recvRing = {Mcu(kRelayIp, 5000), Mcu(kRelayIp, 5001)};
    // As the walk table below has it: 0 forces UDP, 1 forces TCP and 2 is automatic.
    int mode = 2;
    tagAVProxy proxy;
    std::uint8_t peerStatus = 1;
    Log log;
    Log traces;
    CBoardLog board;

private:
    // Fills in the entry at i modulo the ring's size and returns that reduced index, which the
    // caller hands back to ask for the next one. An empty ring gives -1 and leaves the outputs
    // alone.
    static int Ring(const std::vector<tagMCU_ITEM>& ring, int i, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c,
                    std::uint16_t& p)
    {
        if (ring.empty())
            return -1;
        const tagMCU_ITEM& m = ring[static_cast<std::size_t>(i) % ring.size()];
        a = m.ip0;
        b = m.ip1;
        c = m.ip2;
        p = m.port;
        return static_cast<int>(static_cast<std::size_t>(i) % ring.size());
    }
    template <class Real>
    IWBSessionClient* Make(const std::string& what, IWBSessionClientNotify& n, Real real)
    {
        // Noted before the client is made, so that attempts which yield none are in the log as
        // well.
        Note("try " + what);
        lastNotify = &n;
        // The parameter hides the member of the same name, hence the explicit this.
        if (this->real) {
            // One process holds both boards under one id: the local relay
            // is pointed at this side's before its client is made.
            if (CVodozadWB* own = OwnChannel())
                own->CWBChannel::Connect();
            return real();
        }
        // With {Broken, Broken, Up} the first two attempts break and the third and all later ones
        // are up. The list must not be empty, as the size minus one would wrap round.
        const EClient kind = clients[std::min(made++, clients.size() - 1)];
        return kind == EClient::None ? nullptr : new CFakeClient(kind == EClient::Broken, allDown);
    }

    std::string m_name;
    PumpedWire& m_wire;
    CSide* m_peer = nullptr;

public:
    // Keep this order: the asks are built on fakeAsks, and the control on the asks.
    FakeAsks fakeAsks;
    CMsgViewAsks asks;
    CWBCallControl control;
};

// Two connected sides on one loop with a clock the test moves by hand. The clock, the loop and its
// scope are declared before the sides and so are in place when these are built, and outlive them.
class WBCall : public ::testing::Test {
protected:
    WBCall() : scope(&loop)
    {
        a.Connect(b);
        b.Connect(a);
    }
    ~WBCall() override
    {
        // Ends calls a test left open while the wire, the loop and both sides still exist.
        a.control.HangupWhiteboard(false);
        b.control.HangupWhiteboard(false);
    }
    // One second of both windows' timers, and what the wire carries.
    void Tick(int seconds = 1)
    {
        // Goes second by second, so the timers get a pass of the loop for each one. The wire is
        // pumped before the timers for packets still waiting, and after them for what they sent,
        // so a tick ends with both sides up to date.
        for (int i = 0; i < seconds; ++i) {
            wire.Pump();
            clock.Advance(1000);
            loop.RunPending();
            wire.Pump();
        }
    }
    // A invites, B accepts; the wire carried both.
    void InviteAndAccept()
    {
        // The invitation has to be carried over before B can accept it, and the accept before A
        // knows of it; hence a pump after each step.
        a.control.OnWhiteboardButton();
        wire.Pump();
        b.control.AcceptWhiteboard();
        wire.Pump();
    }

    CTestClock clock;
    CHeadlessLoop loop;
    CScopedThreadLoop scope;
    PumpedWire wire;
    CSide a{"A", wire, loop};
    CSide b{"B", wire, loop};
};

TEST_F(WBCall, TheWayFromTheInvitationToBothWindows)
{
    // Direct over TCP and UDP fail, the relay answers.
    b.clients = {EClient::Broken, EClient::Broken, EClient::Up};
    a.clients = {EClient::Up};
    a.control.OnWhiteboardButton();
    wire.Pump();
    EXPECT_EQ(b.Take(), (Log{"B: ring"}));
    b.control.AcceptWhiteboard();
    wire.Pump();
    // The first direct try is made while accepting, even before the accept is sent.
    EXPECT_EQ(b.Take(), (Log{"B: try p2ptcp", "B: send wb_accept"}));
    Tick();
    // Each tick finds the current client broken and moves one step on: first to the direct UDP
    // way, then, with no direct way left, to the ack that asks the inviter for its relay.
    EXPECT_EQ(b.Take(), (Log{"B: try p2p"}));
    Tick();
    EXPECT_EQ(b.Take(), (Log{"B: send wb_ack"}));
    // The inviter's sender starts on its first relay; its report comes on
    // a transport thread and reaches the window thread as a post.
    EXPECT_EQ(a.Take(), (Log{"A: send wb_putcall", "A: try tcp 4000 0"}));
    // The report is made on a thread of its own, as a transport would, and joined, so the check
    // that follows cannot miss a line written there.
    std::thread([&] { a.lastNotify->OnWBSessionConnected(kRelayIp); }).join();
    EXPECT_TRUE(a.Take().empty()) << "nothing on the reporting thread";
    loop.RunPending();
    EXPECT_EQ(a.Take(), (Log{"A: text 通过TCP中转方式连接上对方的白板通道", "A: send wb_sdp 167772161:4000"}));
    wire.Pump();
    // B joins the inviter's relay on port 4000 and pairs it with the first of its own receive
    // ring, 5000.
    EXPECT_EQ(b.Take(), (Log{"B: try tcp 4000 5000"}));
    b.lastNotify->OnWBSessionConnected(kRelayIp);
    loop.RunPending();
    // Only the invited side's connection opens windows: B opens its own and sends wb_start, and
    // A's opens when that packet arrives, not when A's relay connected.
    EXPECT_EQ(b.Take(), (Log{"B: text TCP中转连接上对方的白板通道", "B: window", "B: send wb_start"}));
    wire.Pump();
    EXPECT_EQ(a.Take(), (Log{"A: window"}));
    EXPECT_EQ(a.board.open + b.board.open, 2);

    // Closing either window ends the call on both.
    a.control.OnWhiteboardClosed();
    wire.Pump();
    EXPECT_EQ(a.board.open + b.board.open, 0);
    EXPECT_FALSE(a.control.IsWhiteboardActive() || b.control.IsWhiteboardActive());
    EXPECT_EQ(a.Take(), (Log{"A: send wb_hangup"}));
    EXPECT_TRUE(b.Take("send").empty()) << "the peer's hang-up is not answered";
}

TEST_F(WBCall, ADirectWayOpensTheWindowsWithoutTheRelay)
{
    b.clients = {EClient::Up};
    InviteAndAccept();
    b.lastNotify->OnWBSessionConnected(0x7F000001);
    loop.RunPending();
    wire.Pump();
    EXPECT_EQ(b.Take(), (Log{"B: ring", "B: try p2ptcp", "B: send wb_accept", "B: text 连接上对方的白板通道",
                             "B: window", "B: send wb_start"}));
    // A has no attempt in its log: when the direct way works, the inviter opens its window without
    // ever starting a relay client.
    EXPECT_EQ(a.Take(), (Log{"A: send wb_putcall", "A: window"}));
    Tick(5);
    EXPECT_TRUE(a.Take().empty() && b.Take().empty()) << "a live client is kept";
}

// The order of attempts while every client fails, per transport mode and
// proxy: the invited side after its direct tries (relay 4000 is the
// inviter's), and the inviter's sender over its own ring.
struct tagWalkRow {
    const char* note;
    int mode;
    bool proxy;
    EClient failure;
    Log invited;
    Log inviter;
};

// GoogleTest finds this by argument-dependent lookup and names a row by its note instead of
// dumping its bytes.
void PrintTo(const tagWalkRow& row, std::ostream* os)
{
    *os << row.note;
}

// WBCall already brings the test base class, so only the parameter interface is added to make it
// usable with TEST_P.
class WBWalk : public WBCall, public ::testing::WithParamInterface<tagWalkRow> {};

TEST_P(WBWalk, OrderOfAttempts)
{
    const tagWalkRow& row = GetParam();
    for (CSide* s : {&a, &b}) {
        s->mode = row.mode;
        if (row.proxy) {
            s->proxy.type = 2;
            s->proxy.host = "127.0.0.1";
            s->proxy.port = 1080;
        }
        s->clients = {row.failure};
    }
    // The inviter's relay answers once so that its address is known, then
    // every client fails.
    a.clients = {EClient::Up, row.failure};
    InviteAndAccept();
    Tick(2);
    // A names its relay to B through this report, which gives B a first relay attempt of its own.
    a.lastNotify->OnWBSessionConnected(kRelayIp);
    loop.RunPending();
    wire.Pump();
    // Drops the first attempts of both sides, so the lists in the table start with the second. In
    // automatic mode B's "tcp 4000 5000" goes here and the row begins with "udp 4000 5001".
    b.Take();
    a.Take();
    // Also breaks the clients that were handed out as up, so both sides walk on from the next
    // tick.
    a.allDown = b.allDown = true;
    // One attempt a second on each side, so as many ticks as the row has entries; the inviter's
    // list must therefore be as long as the invited one.
    for (std::size_t i = 0; i < row.invited.size(); ++i)
        Tick();
    Log tries;
    // Cuts the seven characters of "A: try ", leaving the form used in the table.
    for (const std::string& line : a.Take("try"))
        tries.push_back(line.substr(7));
    Log invited;
    for (const std::string& line : b.Take("try"))
        invited.push_back(line.substr(7));
    EXPECT_EQ(invited, row.invited) << row.note;
    EXPECT_EQ(tries, row.inviter) << row.note;
}

// The invited side keeps the inviter's port 4000 and walks only its own ring, while the inviter
// walks its send ring with 0 as the second port. In automatic mode a failed TCP try moves on to
// UDP on the next relay, and a failed UDP try to TCP on the same one: after tcp 4000 come udp
// 4001, tcp 4001, udp 4000.
INSTANTIATE_TEST_SUITE_P(
    Modes, WBWalk,
    ::testing::Values(tagWalkRow{"automatic: TCP then UDP on the next relay",
                                 2,
                                 false,
                                 EClient::Broken,
                                 {"udp 4000 5001", "tcp 4000 5001", "udp 4000 5000", "tcp 4000 5000"},
                                 {"udp 4001 0", "tcp 4001 0", "udp 4000 0", "tcp 4000 0"}},
                      tagWalkRow{"forced UDP moves on after every failure",
                                 0,
                                 false,
                                 EClient::Broken,
                                 {"udp 4000 5001", "udp 4000 5000", "udp 4000 5001", "udp 4000 5000"},
                                 {"udp 4001 0", "udp 4000 0", "udp 4001 0", "udp 4000 0"}},
                      tagWalkRow{"forced TCP moves on after every failure",
                                 1,
                                 false,
                                 EClient::Broken,
                                 {"tcp 4000 5001", "tcp 4000 5000", "tcp 4000 5001", "tcp 4000 5000"},
                                 {"tcp 4001 0", "tcp 4000 0", "tcp 4001 0", "tcp 4000 0"}},
                      tagWalkRow{
                          "a proxy: TCP through it, the next relay after every second failure",
                          0,
                          true,
                          EClient::Broken,
                          {"tcp 4000 5001 proxy", "tcp 4000 5001 proxy", "tcp 4000 5000 proxy", "tcp 4000 5000 proxy"},
                          {"tcp 4001 0 proxy", "tcp 4001 0 proxy", "tcp 4000 0 proxy", "tcp 4000 0 proxy"}},
                      tagWalkRow{"a client the factory cannot make counts as a failure",
                                 2,
                                 false,
                                 EClient::None,
                                 {"udp 4000 5001", "tcp 4000 5001", "udp 4000 5000", "tcp 4000 5000"},
                                 {"udp 4001 0", "tcp 4001 0", "udp 4000 0", "tcp 4000 0"}}));

TEST_F(WBCall, DirectTriesThenTheAckWithNoClientAtAll)
{
    b.clients = {EClient::None};
    InviteAndAccept();
    Tick(2);
    // A factory that returns null must lead through the same steps as a client that breaks: both
    // direct ways and then the ack.
    EXPECT_EQ(b.Take(), (Log{"B: ring", "B: try p2ptcp", "B: send wb_accept", "B: try p2p", "B: send wb_ack"}));
    Tick(3);
    // A's clients all break, so it never reports a relay and B has no address to go to.
    EXPECT_TRUE(b.Take("try").empty()) << "no relay is tried before the inviter names one";
}

TEST_F(WBCall, TheInvitersRelayChangesTheWayOnlyWhenItChanges)
{
    b.clients = {EClient::Broken, EClient::Broken, EClient::Up};
    InviteAndAccept();
    // While the direct way is tried the relay is only stored...
    CCmdPacket sdp;
    // Written by hand because A's clients break in this test and A sends no relay address itself.
    WriteWbSdp(sdp, tagMCU_ITEM{kRelayIp, 0x7F000001, 0, 4000});
    DispatchPeerPacket(sdp, b);
    EXPECT_EQ(b.Take("try"), (Log{"B: try p2ptcp"}));
    EXPECT_TRUE(b.control.Incoming()->Transfer()->IsDirectMode());
    // ...and joined once the direct way has failed.
    Tick(2);
    // The first tick gives up direct TCP, the second direct UDP, and the stored relay is then
    // joined at once. This third client is up, so later attempts can only come from the packets
    // below.
    EXPECT_EQ(b.Take("try"), (Log{"B: try p2p", "B: try tcp 4000 5000"}));
    // The same addresses in another order and the same port change nothing.
    CCmdPacket permuted;
    // The first and third address are swapped. Comparing them place by place would take this for
    // another relay and drop a working client.
    WriteWbSdp(permuted, tagMCU_ITEM{0, 0x7F000001, kRelayIp, 4000});
    DispatchPeerPacket(permuted, b);
    EXPECT_TRUE(b.Take("try").empty());
    // Another port is another relay.
    CCmdPacket moved;
    WriteWbSdp(moved, tagMCU_ITEM{kRelayIp, 0x7F000001, 0, 4002});
    DispatchPeerPacket(moved, b);
    // Port 4002 is in neither ring and is still followed, because its address is a known one. B's
    // own relay stays at 5000: a new peer relay does not move the ring.
    EXPECT_EQ(b.Take("try"), (Log{"B: try tcp 4002 5000"}));
    // A relay the server never announced to this client is not followed.
    CCmdPacket stranger;
    WriteWbSdp(stranger, Mcu(kStranger, 4000));
    DispatchPeerPacket(stranger, b);
    EXPECT_TRUE(b.Take("try").empty());
    // The refused address must not be stored either, or a later failure would lead the walk to it.
    EXPECT_EQ(b.control.Incoming()->Transfer()->GetPeerAddress().port, 4002);
}

TEST_F(WBCall, StartTwiceOpensOneWindowAndPacketsWithoutACallChangeNothing)
{
    InviteAndAccept();
    a.Take();
    b.Take();
    CCmdPacket start;
    WriteWbStart(start);
    DispatchPeerPacket(start, a);
    DispatchPeerPacket(start, a);
    // Counts openings and not open windows, so a second window replacing the first would show up
    // here.
    EXPECT_EQ(a.board.windows, 1);
    // The invited side has no outgoing call: start, ack and accept do nothing.
    CCmdPacket ack, accept;
    WriteWbAck(ack);
    WriteWbAccept(accept);
    for (CCmdPacket* p : {&start, &ack, &accept})
        DispatchPeerPacket(*p, b);
    EXPECT_EQ(b.board.windows, 0);
    EXPECT_TRUE(b.Take().empty());
}

TEST_F(WBCall, TheCommandTwiceInvitesThenHangsUp)
{
    a.control.OnWhiteboardButton();
    // No pump between the two presses, so the invitation and its withdrawal reach B together, in
    // the order they were sent.
    a.control.OnWhiteboardButton();
    EXPECT_EQ(a.Take("send"), (Log{"A: send wb_putcall", "A: send wb_hangup"}));
    EXPECT_FALSE(a.control.IsWhiteboardActive());
    wire.Pump();
    EXPECT_FALSE(b.control.IsWhiteboardActive()) << "the invitation is withdrawn";
    EXPECT_TRUE(b.Take("send").empty());
    // Offline peers are not invited; a hang-up with nothing to end says
    // nothing.
    a.peerStatus = 4;
    a.control.OnWhiteboardButton();
    a.control.HangupWhiteboard(true);
    // One line for both calls: the offline text comes from the button, and the hang-up adds none.
    EXPECT_EQ(a.Take(), (Log{"A: text 对方不在线，无法进行电子白板共享。\n—\n"}));
}

TEST_F(WBCall, InvitationsTheInvitedSideRefuses)
{
    // Without a channel id: answered with a hang-up, nothing opened.
    CCmdPacket zero;
    WriteWbPutCall(zero, 0);
    DispatchPeerPacket(zero, b);
    // No ring either: the id is checked before the user hears of the invitation.
    EXPECT_EQ(b.Take(), (Log{"B: send wb_hangup"}));
    EXPECT_FALSE(b.control.IsWhiteboardActive());
    // While a call exists: that call ends and the peer is told.
    a.control.OnWhiteboardButton();
    wire.Pump();
    ASSERT_TRUE(b.control.IsWhiteboardActive());
    b.Take();
    CCmdPacket again;
    WriteWbPutCall(again, 99);
    DispatchPeerPacket(again, b);
    // The second invitation does not replace the first call; it only ends it, and B is left with
    // none.
    EXPECT_EQ(b.Take("send"), (Log{"B: send wb_hangup"}));
    EXPECT_FALSE(b.control.IsWhiteboardActive());
    // An accept after the invitation was withdrawn still answers.
    b.control.AcceptWhiteboard();
    EXPECT_EQ(b.Take("send"), (Log{"B: send wb_accept"}));
}

TEST_F(WBCall, AChannelIdAboveTwoToTheThirtyFirstReachesTheBoardWhole)
{
    CCmdPacket call;
    WriteWbPutCall(call, 0xC0000001u);
    // 0xC0000001 is 3221225473, and less 4294967296 it is -1073741823. The reading side has to
    // turn it back into the same unsigned id.
    EXPECT_EQ(call.GetAttrib("wbchannelid"), "-1073741823") << "written signed, as peers do";
    DispatchPeerPacket(call, b);
    ASSERT_NE(b.control.Incoming(), nullptr);
    EXPECT_EQ(b.control.Incoming()->Channel()->GetWBChannelID(), 0xC0000001u);
    EXPECT_EQ(b.Take(), (Log{"B: ring"}));
}

TEST_F(WBCall, AReportOfACallEndedMeanwhileSendsNothing)
{
    a.clients = {EClient::Up};
    InviteAndAccept();
    Tick(2);
    a.Take();
    // The report is now waiting in the loop, while the call it belongs to ends before the loop
    // runs.
    std::thread([&] { a.lastNotify->OnWBSessionConnected(kRelayIp); }).join();
    a.control.HangupWhiteboard(true);
    loop.RunPending();
    // No wb_sdp follows the hang-up: the late post must find its call gone and neither use it nor
    // offer the peer a relay.
    EXPECT_EQ(a.Take("send"), (Log{"A: send wb_hangup"}));
}

// --- over the media transport and the stand-in relay ---

class WBCallRelay : public ::testing::Test {
protected:
    WBCallRelay() : scope(&loop)
    {
        a.Connect(b);
        b.Connect(a);
    }
    void SetUp() override
    {
        local = CreateLocalMcuMgr(0);
        ASSERT_NE(local, nullptr);
        std::string error;
        ASSERT_TRUE(relay.Start(CRelaySettings(), error)) << error;
        const std::uint16_t portA = relay.OpenEndpoint(1, 1001), portB = relay.OpenEndpoint(2, 1002);
        ASSERT_TRUE(portA && portB);
        // The real clients are used, and mode 0 keeps them on UDP.
        for (CSide* s : {&a, &b}) {
            s->real = true;
            s->mode = 0;
        }
        // With a single relay in each ring the next entry is the same one again, so a retry stays
        // on the side's own endpoint.
        a.sendRing = a.recvRing = {Mcu(nettest::kLoopback, portA)};
        b.sendRing = b.recvRing = {Mcu(nettest::kLoopback, portB)};
    }
    void TearDown() override
    {
        // The calls go first, while the relay and the local manager their clients use still exist.
        // TearDown also runs after a failed SetUp, hence the null check on the manager.
        a.control.HangupWhiteboard(false);
        b.control.HangupWhiteboard(false);
        relay.Stop();
        if (local)
            local->ReleaseConnections();
    }
    // Pumps the wire each time the condition is checked, as nothing else carries the sides'
    // packets while the loop runs. There is no test clock in this fixture, so timers take real
    // time and the wait needs its limit.
    bool Run(const std::function<bool()>& until)
    {
        return loop.RunUntil(
            [&] {
                wire.Pump();
                return until();
            },
            15000);
    }

    CHeadlessLoop loop;
    CScopedThreadLoop scope;
    PumpedWire wire;
    CSide a{"A", wire, loop};
    CSide b{"B", wire, loop};
    ILocalMcuMgr* local = nullptr;
    CStandinRelay relay;
};

TEST_F(WBCallRelay, BothBoardsMeetThroughTheRelayAndBlocksPassUnchanged)
{
    a.control.OnWhiteboardButton();
    wire.Pump();
    b.control.AcceptWhiteboard();
    ASSERT_TRUE(Run([&] { return a.board.open == 1 && b.board.open == 1; }));
    const Log sent = a.Take("send");
    // Only the first packet is compared for A, while B's three must match exactly and in order.
    EXPECT_EQ(sent.front(), "A: send wb_putcall");
    EXPECT_EQ(b.Take("send wb_"), (Log{"B: send wb_accept", "B: send wb_ack", "B: send wb_start"}));

    // Pointer blocks, which the store relays as they are, small and large.
    std::string small = wbrecord::WriteBlock(kWBPointer, 0, 0, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    std::string large(30000, '\0');
    // A pattern that starts 7, 38, 69 and runs through all 256 byte values, since 31 is odd; text
    // handling that stops at a zero byte or a lost piece would change the block.
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 31 + 7);
    large = wbrecord::WriteBlock(kWBPointer, 0, 1, large.data(), large.size());
    a.control.SendWhiteboardData(small.data(), static_cast<int>(small.size()));
    b.control.SendWhiteboardData(large.data(), static_cast<int>(large.size()));
    a.control.SendWhiteboardData(large.data(), static_cast<int>(large.size()));
    // B is sent two blocks and A one. The transport delivers on its own time, so the test waits
    // for the counts before comparing.
    ASSERT_TRUE(Run([&] { return b.board.Count() >= 2 && a.board.Count() >= 1; }));
    {
        std::lock_guard<std::mutex> l(b.board.lock);
        // The blocks must arrive in the order they were sent, and neither board may get back a
        // block of its own.
        EXPECT_EQ(b.board.blocks, (std::vector<std::string>{small, large}));
    }
    {
        std::lock_guard<std::mutex> l(a.board.lock);
        EXPECT_EQ(a.board.blocks, (std::vector<std::string>{large}));
    }

    // Closing the invited side's window ends both.
    b.control.OnWhiteboardClosed();
    // Carries B's hang-up to A, whose window closes on receiving it.
    wire.Pump();
    EXPECT_EQ(a.board.open + b.board.open, 0);
    EXPECT_FALSE(a.control.IsWhiteboardActive());
}

}  // namespace
