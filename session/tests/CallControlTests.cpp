// Call control between two windows' engines through a server of the test
// that carries the AV-call commands, the voice sub-commands and the peer
// packets from one side to the other: every path of the state machine as
// one table of scenarios, the menu rows, and what bad input from the peer
// does.
#include <gtest/gtest.h>

#include <functional>

#include "CallScenarios.h"
#include "NullMsgViewActions.h"
#include "PeerPacketWriter.h"

namespace {

using namespace calltest;

// The one relay both hosts announce. The scenarios get it as decimal text, the form in which
// relays appear in the call logs.
constexpr std::uint32_t kRelay = 0x0A000001;

// The server as the test's wire: each command reaches the peer's control.
class CWireHost : public NullDlgMsgNotify {
public:
    // Keeps a reference, so the wire must outlive the host.
    explicit CWireHost(PumpedWire& wire) : m_wire(wire) {}
    // Has to run before the first command, because Send takes the pointer as it stands at that
    // moment and the queued step dereferences it.
    void Connect(CCallCore& peer) { m_peer = &peer; }

    // True only means that the command was queued. The peer sees the invitation when the wire is
    // pumped.
    bool PutVideoCall(std::uint32_t) override
    {
        return Send([](CCallCore& p) { p.call.OnVideoCallInvite(); });
    }
    void AcceptVideoCall(std::uint32_t) override
    {
        Send([](CCallCore& p) { p.call.OnVideoCallAccept(); });
    }
    void RejectVideoCall(std::uint32_t) override
    {
        Send([](CCallCore& p) { p.call.OnVideoCallReject(); });
    }
    bool HangupVideoCall(std::uint32_t) override
    {
        return Send([](CCallCore& p) { p.call.OnVideoCallHangup(); });
    }
    bool PutAudioCall(std::uint32_t) override
    {
        return Send([](CCallCore& p) { p.call.OnAudioCallInvite(); });
    }
    void AcceptAudioCall(std::uint32_t) override
    {
        Send([](CCallCore& p) { p.call.OnAudioCallAccept(); });
    }
    void RejectAudioCall(std::uint32_t) override
    {
        Send([](CCallCore& p) { p.call.OnAudioCallReject(); });
    }
    bool HangupAudioCall(std::uint32_t) override
    {
        return Send([](CCallCore& p) { p.call.OnAudioCallHangup(); });
    }
    // The lambda holds its own copy of the packet, since the caller's may be gone by the time the
    // wire delivers it.
    void SendPeerPacket(std::uint32_t, CCmdPacket& packet) override
    {
        Send([packet](CCallCore& p) { DispatchPeerPacket(packet, p); });
    }
    // Only the first address is set. The returned 0 is the entry's index, which a caller can hand
    // to GetNextSendMCU.
    int GetFirstSendMCU(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& port) override
    {
        a = kRelay;
        b = c = 0;
        port = 4000;
        return 0;
    }
    // A ring of one: the next relay is the first again, whatever index is given.
    int GetNextSendMCU(int, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& port) override
    {
        return GetFirstSendMCU(a, b, c, port);
    }

private:
    // Queues the step instead of calling the peer. A direct call would run the peer's handler, and
    // an answer it sends back, inside the sender's own unfinished change of state.
    bool Send(std::function<void(CCallCore&)> at)
    {
        CCallCore* peer = m_peer;
        m_wire.queue.push_back([peer, at] { at(*peer); });
        return true;
    }
    PumpedWire& m_wire;
    CCallCore* m_peer = nullptr;
};

// The member order matters: the hosts refer to the wire and the cores to the hosts, so
// construction runs in this order and destruction in reverse. The numbers 2 and 1 are the peer's
// user id as each side sees it.
struct CPair {
    PumpedWire wire;
    CWireHost hostA{wire};
    CWireHost hostB{wire};
    CCallCore a{hostA, 2};
    CCallCore b{hostB, 1};
    // The hosts can be joined only here, when both cores exist.
    CPair()
    {
        hostA.Connect(b);
        hostB.Connect(a);
    }
    // Any letter other than 'A' means side B.
    CCallCore& Core(char c) { return c == 'A' ? a : b; }
    void Settle() { wire.Pump(); }
    // One step: "<side> <action>".
    void Do(const std::string& step)
    {
        // "B accept video" gives the side 'B' and the action "accept video". The wire is pumped
        // after it, so the next step starts from the delivered result.
        Act(Core(step[0]), step.substr(2));
        Settle();
    }
};

TEST(CallControl, Scenarios)
{
    for (const tagScenario& row : Scenarios()) {
        // A fresh pair for each row, so that no call or log line carries over.
        CPair pair;
        CheckScenario(pair, row, std::to_string(kRelay));
    }
}

TEST(CallControl, RingStopsWhenAnsweredOrWithdrawn)
{
    // Two endings are B's own action, the third reaches B over the wire. The ring must stop for
    // each.
    for (const char* last : {"B accept video", "B refuse video", "A cancel video"}) {
        SCOPED_TRACE(last);
        CPair pair;
        pair.Do("A video");
        EXPECT_EQ(pair.b.sound, "call.wav");
        pair.Do(last);
        EXPECT_EQ(pair.b.sound, "");
    }
}

TEST(CallControl, MenuRows)
{
    CPair pair;
    // One character per menu row: x for checked, a dash for enabled, a dot for disabled. A checked
    // row shows x whether or not it is enabled.
    auto checks = [&pair] {
        std::string out;
        for (const auto& item : pair.a.call.CallMenu())
            out += item.checked ? "x" : (item.enabled ? "-" : ".");
        return out;
    };
    EXPECT_EQ(checks(), "---");
    pair.Do("A voice");
    pair.Do("B accept voice");
    EXPECT_EQ(checks(), "x--");
    // The same item a second time hangs up, which leaves A free to start the video call.
    pair.Do("A voice");
    pair.Do("A video");
    pair.Do("B accept video");
    EXPECT_EQ(checks(), "-x-");
    // The pane stays a video call, but the mark moves from the video row to the media-file row.
    pair.a.call.SetMediaFileMode(true);
    EXPECT_EQ(checks(), "--x");
    // Choosing the plain video row during a clip's call also ends the media-file mode.
    pair.a.call.OnCallMenu(CCallControl::ID_CALL_VIDEO);
    EXPECT_FALSE(pair.a.call.IsMediaFileMode());
}

// The media-file item: a file chosen outside a call starts a video call
// with it; a cancelled choice starts nothing; during a video call the item
// hangs up and picks nothing.
TEST(CallControl, MediaFileItem)
{
    // The two numbers after the steps are the panes the sides end with: 1 video, 2 voice, 0 none.
    // The lists that follow hold log lines that must appear and lines that must not.
    const std::vector<tagScenario> rows = {
        {"without a call: the chosen file goes in a video call",
         {"A picks a clip", "A media", "B accept video"},
         1,
         1,
         "",
         "",
         {"pick media", "sends PUT_AVCALL", "pane 1", "file sound", "file pictures"},
         {},
         {"mic on", "camera on"},
         {}},
        {"without a call, the choice cancelled: no call",
         {"A media"},
         0,
         0,
         "",
         "",
         {"pick media"},
         {},
         {"sends PUT_AVCALL"},
         {}},
        {"during a video call: the hang-up, no choice",
         {"A picks a clip", "A video", "B accept video", "A media"},
         0,
         0,
         "",
         "",
         {"sends HANGUP_AVCALL"},
         {},
         {"pick media"},
         {}},
    };
    for (const tagScenario& row : rows) {
        CPair pair;
        CheckScenario(pair, row, std::to_string(kRelay));
    }
    // B has not answered here: the mode and the path are set as soon as the clip's call is
    // started, not when the pane opens.
    CPair pair;
    pair.Do("A picks a clip");
    pair.Do("A media");
    EXPECT_TRUE(pair.a.call.IsMediaFileMode());
    EXPECT_EQ(pair.a.call.GetMediaFilePath(), L"/tmp/a clip.mpg");
}

// The media-file mode lasts for the call it starts: a cancelled choice, or
// the end of the clip's call however it ends, gives the window's next call
// its microphone and camera.
TEST(CallControl, MediaFileModeLastsOneCall)
{
    // Where the clip did play, its "file pictures" line stays in the log, so those rows ask for
    // "mic on" and "camera on" besides it. Where it never played, the file lines are ruled out
    // instead.
    const std::vector<tagScenario> rows = {
        {"a cancelled choice, then a voice call: the microphone",
         {"A media", "A voice", "B accept voice"},
         2,
         2,
         "",
         "",
         {"pick media", "mic on", "camera off"},
         {},
         {"file sound"},
         {}},
        {"a cancelled choice, then a video call: microphone and camera",
         {"A media", "A video", "B accept video"},
         1,
         1,
         "",
         "",
         {"mic on", "camera on"},
         {},
         {"file sound", "file pictures"},
         {}},
        {"a clip's call the peer hung up, then a video call",
         {"A picks a clip", "A media", "B accept video", "B video", "A video", "B accept video"},
         1,
         1,
         "",
         "",
         {"file pictures", "pane closed", "mic on", "camera on"},
         {},
         {},
         {}},
        {"a clip's call hung up from the menu, then a video call",
         {"A picks a clip", "A media", "B accept video", "A media", "A video", "B accept video"},
         1,
         1,
         "",
         "",
         {"file pictures", "sends HANGUP_AVCALL", "mic on", "camera on"},
         {},
         {},
         {}},
        {"a clip's call refused, then a video call",
         {"A picks a clip", "A media", "B refuse video", "A video", "B accept video"},
         1,
         1,
         "",
         "",
         {"mic on", "camera on"},
         {},
         {"file sound"},
         {}},
        {"a clip's call ended by the peer going off line, then a video call",
         {"A picks a clip", "A media", "B accept video", "A peer offline", "A video", "B accept video"},
         1,
         1,
         "",
         "",
         {"file pictures", "mic on", "camera on"},
         {},
         {},
         {}},
        {"the item during a voice call, then after it a video call",
         {"B voice", "A accept voice", "A media", "A voice", "A video", "B accept video"},
         1,
         1,
         "",
         "",
         {"sends sub 11", "mic on", "camera on"},
         {},
         {"file pictures"},
         {}},
    };
    for (const tagScenario& row : rows) {
        CPair pair;
        CheckScenario(pair, row, std::to_string(kRelay));
        // Checked while the later call is still open: neither the mode nor the path may be left
        // from the earlier choice.
        EXPECT_FALSE(pair.a.call.IsMediaFileMode()) << row.name;
        EXPECT_TRUE(pair.a.call.GetMediaFilePath().empty()) << row.name;
    }
}

// A call description and relay changes from the peer, delivered to A while
// A's call pane is open.
TEST(CallControl, PeerDescriptionsAndRelaysAreChecked)
{
    CPair pair;
    pair.Do("A voice");
    pair.Do("B accept voice");
    CCallCore& a = pair.a;
    // Makes A take the next description as the first of the call, and the cleared log then holds
    // only what these descriptions cause.
    a.receiving = false;
    a.log.clear();
    // The relay goes into the first audio address only, while the relay changes further down use
    // the second.
    auto run = [&a](std::uint8_t type, std::uint32_t audioId, std::uint32_t videoId, std::uint32_t relay) {
        tagRunItem r;
        r.calltype = type;
        r.item.audiochannelid = audioId;
        r.item.videochannelid = videoId;
        r.item.audiomcuip0 = relay;
        r.item.audiomcuport = 4000;
        a.call.OnRunItem(r);
    };
    // Neither a call type of 3 nor a description with both channel ids 0 may open a receiver.
    run(3, 1, 2, kRelay);
    run(1, 0, 0, kRelay);
    EXPECT_TRUE(a.log.empty());
    // The receivers do open for a relay A does not know, but with relay 0 in place of the
    // stranger's address.
    run(2, 1, 2, kStranger);
    EXPECT_EQ(a.log, (Log{"receive 2 audio relay 0"}));
    run(2, 1, 2, kRelay);  // a second description opens nothing new
    EXPECT_EQ(a.log.size(), 1u);

    a.log.clear();
    // Only the third round is followed, so one audio and one video line remain. They read 0
    // because the log shows the first address, and the known one sits in the second.
    for (std::uint32_t relay : {kStranger, 0u, kRelay}) {
        tagMCUChange change;
        change.mcu.ip0 = 0;
        change.mcu.ip1 = relay;  // any of the three addresses may be the known one
        change.mcu.port = 4001;
        a.call.OnAudioMCUChange(change);
        a.call.OnVideoMCUChange(change);
    }
    EXPECT_EQ(a.log, (Log{"audio relay 0", "video relay 0"}));

    // Without a call pane nothing is followed.
    pair.Do("A voice");
    // Drops the lines of the hang-up itself, so that the log shows only what comes after the pane
    // closed.
    a.log.clear();
    // The same known relay was acceptable with the pane open, so it is the missing pane alone that
    // stops it here.
    run(2, 1, 2, kRelay);
    tagMCUChange change;
    change.mcu.ip0 = kRelay;
    change.mcu.port = 1;
    a.call.OnAudioMCUChange(change);
    EXPECT_EQ(a.log, Log{});
}

}  // namespace
