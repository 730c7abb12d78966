// A 500-point stroke from one side of a whiteboard call to the other, through
// the session's call objects (the two boards' channels, the inviter's relay
// sender and the invited side's transfer, met in the stand-in relay over
// UDP): from the moment A's board announces the stroke to the moment B's
// board holds its record, each board answering as the whiteboard does
// (an announcement is asked for, a request answered from the board, on the
// window thread). The same stroke between two bare channels and session
// clients of the media transport on the same relay, in the same run, is the
// limit: the call's median at most 1.25 times the bare median + 2 ms.
// Exit status 1 when the limit is missed.
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>

#include "BenchFigures.h"
#include "FakeAskEntries.h"
#include "NullDlgMsgNotify.h"
#include "NullMsgViewActions.h"
#include "PeerPacketDispatcher.h"
#include "WBCalls.h"
#include "base/HeadlessLoop.h"
#include "interfaces/ILocalMcuMgr.h"
#include "interfaces/WBBlock.h"
#include "media/IWBSessionClient.h"
#include "media/WBChannel.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinRelay.h"

namespace {

constexpr int kPoints = 500;
constexpr int kStrokes = 40;

// A pen stroke's record: kind 1, its length, the point count and the points.
std::string Stroke(int n)
{
    std::string record(wbrecord::kPointsAt + 8 * kPoints, '\0');
    wbrecord::PutLe32(&record[0], 1);
    wbrecord::PutLe32(&record[wbrecord::kLengthAt], static_cast<std::uint32_t>(record.size()));
    wbrecord::PutLe32(&record[wbrecord::kPointCountAt], kPoints);
    for (int i = 0; i < kPoints; ++i) {
        wbrecord::PutLe32(&record[wbrecord::kPointsAt + 8 * i], static_cast<std::uint32_t>(i + n));
        wbrecord::PutLe32(&record[wbrecord::kPointsAt + 8 * i + 4], static_cast<std::uint32_t>(2 * i));
    }
    return record;
}

// A board as the whiteboard answers on its window thread: an announced
// object is asked for, a request answered with the held record, a record
// taken.
class CBoard {
public:
    CBoard(IThreadLoop& loop, std::function<void(const std::string&)> send) : m_loop(loop), m_send(std::move(send)) {}
    // Any thread.
    void OnBlock(const char* data, int length)
    {
        std::string block(data, static_cast<std::size_t>(length));
        m_loop.Post([this, block] { Apply(block); });
    }
    void Draw(std::uint32_t id, const std::string& record)
    {
        m_held[id] = record;
        m_send(wbrecord::WriteBlock(kWBObjectAdded, id, 0));
    }
    std::atomic<std::uint32_t> received{0};

private:
    void Apply(const std::string& block)
    {
        if (block.size() < kWBBlockHeadSize)
            return;
        const std::uint32_t command = wbrecord::GetLe32(&block[0]), id = wbrecord::GetLe32(&block[4]);
        if (command == kWBObjectAdded && !m_held.count(id)) {
            m_send(wbrecord::WriteBlock(kWBRequestObject, id, 0));
        } else if (command == kWBRequestObject && m_held.count(id)) {
            const std::string& r = m_held[id];
            m_send(wbrecord::WriteBlock(kWBObject, id, 0, r.data(), r.size()));
        } else if (command == kWBObject) {
            m_held[id] = block.substr(kWBBlockHeadSize);
            received = id;
        }
    }
    IThreadLoop& m_loop;
    std::function<void(const std::string&)> m_send;
    std::map<std::uint32_t, std::string> m_held;
};

// One side of the call: its host (relay ring of one entry, forced UDP), its
// window (the board above) and its peer packets over the wire.
class CSide : public NullDlgMsgNotify,
              public IWBCallSession,
              public IPeerPacketTarget,
              public IWBClientFactory,
              public NullMsgViewActions {
public:
    CSide(PumpedWire& wire, IThreadLoop& loop, std::uint16_t relayPort)
        : board(loop,
                [this](const std::string& b) { control.SendWhiteboardData(b.data(), static_cast<int>(b.size())); }),
          m_wire(wire),
          m_relay{nettest::kLoopback, 0, 0, relayPort},
          asks(m_asks, *this),
          control(*this, loop, *this, asks, *this)
    {
    }
    void Connect(CSide& peer) { m_peer = &peer; }

    void SendPeerPacket(std::uint32_t, CCmdPacket& packet) override
    {
        m_wire.queue.push_back([packet, this] { DispatchPeerPacket(packet, *m_peer); });
    }
    int GetDataTransMode() override { return 0; }
    int GetFirstSendMCU(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        a = m_relay.ip0;
        b = c = 0;
        p = m_relay.port;
        return 0;
    }
    int GetNextSendMCU(int, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        return GetFirstSendMCU(a, b, c, p);
    }
    int GetFirstRecvMCU(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        return GetFirstSendMCU(a, b, c, p);
    }
    int GetNextRecvMCU(int, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& p) override
    {
        return GetFirstSendMCU(a, b, c, p);
    }

    std::uint32_t PeerId() override { return 7; }
    std::uint8_t PeerStatus() override { return 1; }
    void ShowSystemText(const std::wstring&) override {}
    void RingOnce() override {}
    std::unique_ptr<IWBBoardWindow> OpenBoardWindow() override
    {
        struct CWindow : IWBBoardWindow {
            explicit CWindow(CBoard& b) : board(b) {}
            void OnWBData(const char* d, int n) override { board.OnBlock(d, n); }
            CBoard& board;
        };
        ++windows;
        return std::make_unique<CWindow>(board);
    }
    void Trace(const std::string&) override {}

    void OnWbPutCall(std::uint32_t id) override { control.OnWhiteboardCall(id); }
    void OnWbAccept() override { control.OnWbAccept(); }
    void OnWbHangup() override { control.OnWbHangup(); }
    void OnWbStart() override { control.OnWbStart(); }
    void OnWbAck() override { control.OnWbAck(); }
    void OnWbSdp(const tagMCU_ITEM& m) override { control.OnWbSdp(m); }

    // The transport's own clients; no peer-to-peer manager runs here, so the
    // direct way fails at once. One process holds both boards under one id:
    // the local relay is pointed at this side's board before its client is
    // made.
    IWBSessionClient* CreateP2P(IWBSessionClientNotify& n, std::uint32_t c, std::uint32_t p) override
    {
        Own();
        return WBClientFactory().CreateP2P(n, c, p);
    }
    IWBSessionClient* CreateP2PTCP(IWBSessionClientNotify& n, std::uint32_t c, std::uint32_t p) override
    {
        Own();
        return WBClientFactory().CreateP2PTCP(n, c, p);
    }
    IWBSessionClient* CreateUDP(IWBSessionClientNotify& n, std::uint32_t c, const tagMCU_ITEM& b,
                                const tagMCU_ITEM& o) override
    {
        Own();
        return WBClientFactory().CreateUDP(n, c, b, o);
    }
    IWBSessionClient* CreateTCP(IWBSessionClientNotify& n, std::uint32_t c, const tagMCU_ITEM& b, const tagMCU_ITEM& o,
                                const tagAVProxy& p) override
    {
        Own();
        return WBClientFactory().CreateTCP(n, c, b, o, p);
    }

    CBoard board;
    int windows = 0;

private:
    void Own()
    {
        CVodozadWB* own = control.Outgoing()   ? control.Outgoing()->Channel()
                          : control.Incoming() ? control.Incoming()->Channel()
                                               : nullptr;
        if (own)
            own->CWBChannel::Connect();
    }

    PumpedWire& m_wire;
    tagMCU_ITEM m_relay;
    CSide* m_peer = nullptr;
    sessiontest::FakeAsks m_asks;

public:
    CMsgViewAsks asks;
    CWBCallControl control;
};

// A bare board of the media transport: a channel whose participant 1 is
// the board.
class CBareChannel : public CWBChannel {
public:
    CBareChannel(std::uint32_t id, CBoard*& board) : CWBChannel(id), m_board(board) {}
    void SendWBCommand(std::uint32_t session, const char* data, int len) override
    {
        if (session == kvmedia::kWBOwnerSession) {
            if (m_board)
                m_board->OnBlock(data, len);
        } else {
            CWBChannel::SendWBCommand(session, data, len);
        }
    }
    using CWBChannel::SendWBCommand;

private:
    CBoard*& m_board;
};

class CConnected : public IWBSessionClientNotify {
public:
    void OnWBSessionConnected(std::uint32_t) override { up = true; }
    std::atomic<bool> up{false};
};

// Milliseconds from A's announcement to B holding each stroke.
std::vector<double> Strokes(CHeadlessLoop& loop, CBoard& a, CBoard& b, PumpedWire* wire, std::uint32_t base)
{
    std::vector<double> out;
    for (int i = 0; i < kStrokes; ++i) {
        const std::uint32_t id = base + static_cast<std::uint32_t>(i);
        const std::string record = Stroke(i);
        const auto start = bench::Clock::now();
        a.Draw(id, record);
        if (!loop.RunUntil(
                [&] {
                    if (wire)
                        wire->Pump();
                    return b.received.load() == id;
                },
                5000))
            break;
        out.push_back(bench::Ms(bench::Clock::now() - start));
    }
    return out;
}

}  // namespace

int main()
{
    CHeadlessLoop loop;
    CScopedThreadLoop scope(&loop);
    ILocalMcuMgr* local = CreateLocalMcuMgr(0);
    CStandinRelay relay;
    std::string error;
    if (!local || !relay.Start(CRelaySettings(), error)) {
        std::printf("the relays do not start: %s\n", error.c_str());
        return 1;
    }
    const std::uint16_t port = relay.OpenEndpoint(1, 1001);

    std::vector<double> call, bare;
    {
        PumpedWire wire;
        CSide a(wire, loop, port), b(wire, loop, port);
        a.Connect(b);
        b.Connect(a);
        a.control.OnWhiteboardButton();
        wire.Pump();
        b.control.AcceptWhiteboard();
        const bool up = loop.RunUntil(
            [&] {
                wire.Pump();
                return a.windows == 1 && b.windows == 1;
            },
            15000);
        bench::Check(up, "the call's boards meet in the relay");
        if (up)
            call = Strokes(loop, a.board, b.board, &wire, 1000);
        a.control.HangupWhiteboard(true);
        wire.Pump();
    }
    {
        CBoard* boardA = nullptr;
        CBoard* boardB = nullptr;
        CBareChannel channelA(91, boardA), channelB(91, boardB);
        CBoard a(loop, [&](const std::string& s) { channelA.OnWBData(1, s.data(), static_cast<int>(s.size())); });
        CBoard b(loop, [&](const std::string& s) { channelB.OnWBData(1, s.data(), static_cast<int>(s.size())); });
        boardA = &a;
        boardB = &b;
        CConnected upA, upB;
        channelA.Connect();
        channelA.AddSession(kvmedia::kWBOwnerSession);
        IWBSessionClient* clientA =
            CreateWBSessionClientUDP(upA, 91, nettest::kLoopback, 0, 0, port, 0, 0, 0, 0, false);
        channelB.Connect();
        channelB.AddSession(kvmedia::kWBOwnerSession);
        IWBSessionClient* clientB =
            CreateWBSessionClientUDP(upB, 91, nettest::kLoopback, 0, 0, port, nettest::kLoopback, 0, 0, port, false);
        const bool up = clientA && clientB && loop.RunUntil([&] { return upA.up && upB.up; }, 10000);
        bench::Check(up, "the bare boards meet in the relay");
        if (up)
            bare = Strokes(loop, a, b, nullptr, 5000);
        for (IWBSessionClient* c : {clientA, clientB})
            if (c)
                c->ReleaseConnections();
        boardA = boardB = nullptr;
        channelA.RemoveSession(kvmedia::kWBOwnerSession);
        channelB.RemoveSession(kvmedia::kWBOwnerSession);
        channelA.ReleaseConnections();
        channelB.ReleaseConnections();
    }
    relay.Stop();
    local->ReleaseConnections();

    const double c = bench::Percentile(call, 0.5), r = bench::Percentile(bare, 0.5);
    std::printf(
        "A 500-point stroke from board to board through the relay, %d strokes: the call's way median %.2f ms, p95 "
        "%.2f ms (%zu); the bare channels' median %.2f ms, p95 %.2f ms (%zu)\n",
        kStrokes, c, bench::Percentile(call, 0.95), call.size(), r, bench::Percentile(bare, 0.95), bare.size());
    bench::Check(call.size() == kStrokes && bare.size() == kStrokes, "every stroke reached the other board");
    bench::Check(c <= 1.25 * r + 2, "the call's median at most 1.25 times the bare median + 2 ms");
    return bench::Failures() ? 1 : 0;
}
