// Call control between two windows' engines through a server of the test
// that carries the AV-call commands, the voice sub-commands and the peer
// packets from one side to the other: every path of the state machine as
// one table of scenarios, the menu rows, and what bad input from the peer
// does.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <sstream>

#include "CallControl.h"
#include "FakeAskEntries.h"
#include "NullDlgMsgNotify.h"
#include "PeerPacketDispatcher.h"
#include "PeerPacketWriter.h"

namespace {

using sessiontest::FakeAsks;
using Log = std::vector<std::string>;

constexpr std::uint32_t kRelay = 0x0A000001;
constexpr std::uint32_t kStranger = 0x0B000001;

class CSide;

// Carries what one side's host sends to the other, in order, when pumped.
struct CWire {
    std::deque<std::function<void()>> queue;
    void Pump()
    {
        while (!queue.empty()) {
            auto call = std::move(queue.front());
            queue.pop_front();
            call();
        }
    }
};

// The links of the conversation other than the calls'.
class CNoActions : public IMsgViewActions {
public:
    void CancelFileOffer(std::uint32_t) override {}
    void SendFileToCabinet(std::uint32_t) override {}
    void AcceptFile(std::uint32_t) override {}
    void RejectFile(std::uint32_t) override {}
    bool AcceptFileAs(std::uint32_t) override { return false; }
    void HangupDesktop(bool) override {}
    void AcceptDesktop() override {}
    void HangupWhiteboard(bool) override {}
    void AcceptWhiteboard() override {}
    void OpenReceivedPath(const std::wstring&) override {}
    void ShowUserFileMgr() override {}
    void SendOrgFile() override {}
    void RecordVoiceMail() override {}
};

class CSide : public NullDlgMsgNotify,
              public ICallPanes,
              public ICallSession,
              public IPeerPacketTarget,
              public CNoActions {
public:
    // --- the call links of the conversation ---
    void CancelVideoCall() override { call.CancelVideoCall(); }
    void AcceptVideoCall() override { call.AcceptVideoCall(); }
    void RejectVideoCall() override { call.RejectVideoCall(); }
    void CancelAudioCall() override { call.CancelAudioCall(); }
    void AcceptAudioCall() override { call.AcceptAudioCall(); }
    void RejectAudioCall() override { call.RejectAudioCall(); }

    CSide(std::string name, CWire& wire) : m_name(std::move(name)), m_wire(wire) {}
    void Connect(CSide& peer) { m_peer = &peer; }

    // --- the host: the server carries it to the peer ---
    bool PutVideoCall(std::uint32_t) override
    {
        return Send("PUT_AVCALL", [](CSide& p) { p.call.OnVideoCallInvite(); });
    }
    void AcceptVideoCall(std::uint32_t) override
    {
        Send("ACCEPT_AVCALL", [](CSide& p) { p.call.OnVideoCallAccept(); });
    }
    void RejectVideoCall(std::uint32_t) override
    {
        Send("REJECT_AVCALL", [](CSide& p) { p.call.OnVideoCallReject(); });
    }
    bool HangupVideoCall(std::uint32_t) override
    {
        return Send("HANGUP_AVCALL", [](CSide& p) { p.call.OnVideoCallHangup(); });
    }
    bool PutAudioCall(std::uint32_t) override
    {
        return Send("sub 8", [](CSide& p) { p.call.OnAudioCallInvite(); });
    }
    void AcceptAudioCall(std::uint32_t) override
    {
        Send("sub 9", [](CSide& p) { p.call.OnAudioCallAccept(); });
    }
    void RejectAudioCall(std::uint32_t) override
    {
        Send("sub 10", [](CSide& p) { p.call.OnAudioCallReject(); });
    }
    bool HangupAudioCall(std::uint32_t) override
    {
        return Send("sub 11", [](CSide& p) { p.call.OnAudioCallHangup(); });
    }
    void SendPeerPacket(std::uint32_t, CCmdPacket& packet) override
    {
        Send(packet.GetAttrib("msgtype"), [packet](CSide& p) { DispatchPeerPacket(packet, p); });
    }
    int GetFirstSendMCU(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& port) override
    {
        a = kRelay;
        b = c = 0;
        port = 4000;
        return 0;
    }
    int GetNextSendMCU(int, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& port) override
    {
        return GetFirstSendMCU(a, b, c, port);
    }

    // --- the panes ---
    bool HasRemote() override { return paneType != 0; }
    bool IsVideoCall() override { return paneType == 1; }
    bool IsAudioCall() override { return paneType == 2; }
    void OpenCallPanes(std::uint8_t t) override
    {
        paneType = t;
        Note("pane " + std::to_string(t));
    }
    void CloseCallPanes() override
    {
        if (paneType)
            Note("pane closed");
        paneType = 0;
        receiving = false;
    }
    bool GetAVChannelItem(tagAVChannelItem& item) override
    {
        if (!ownPane)
            return false;
        item.audiochannelid = 100;
        item.videochannelid = 101;
        return true;
    }
    void SwitchAudio(bool on) override { Note(std::string("mic ") + (on ? "on" : "off")); }
    void SwitchVideo(bool on) override { Note(std::string("camera ") + (on ? "on" : "off")); }
    bool IsReceiving() override { return receiving; }
    void OpenRemote(std::uint8_t t, const tagAVChannelItem& item) override
    {
        receiving = true;
        Note("receive " + std::to_string(t) + " audio relay " + std::to_string(item.audiomcuip0));
    }
    void SetRemoteAudioMCU(std::uint32_t, const tagMCU_ITEM& m) override
    {
        Note("audio relay " + std::to_string(m.ip0));
    }
    void SetRemoteVideoMCU(std::uint32_t, const tagMCU_ITEM& m) override
    {
        Note("video relay " + std::to_string(m.ip0));
    }

    // --- the session ---
    std::uint32_t PeerId() override { return 2; }
    std::uint8_t PeerStatus() override { return peerStatus; }
    void ShowSystemText(const std::wstring& text) override { Note("text " + WCS2UTF8(text.substr(0, 6))); }
    void PlaySoundLooped(const std::wstring& path) override
    {
        sound = WCS2UTF8(path);
        Note("ring " + sound);
    }
    void StopSound() override { sound.clear(); }
    void Trace(const std::string&) override {}
    bool PickMediaFile(std::wstring& path) override
    {
        Note("pick media");
        path = mediaPick;
        return !mediaPick.empty();
    }

    // --- peer packets ---
    void OnRunItem(const tagRunItem& r) override { call.OnRunItem(r); }
    void OnVideoMCUChange(const tagMCUChange& c) override { call.OnVideoMCUChange(c); }
    void OnAudioMCUChange(const tagMCUChange& c) override { call.OnAudioMCUChange(c); }

    std::string Asks() const
    {
        std::string out;
        for (const auto& [type, param] : asks.open)
            out += (out.empty() ? "" : ",") + std::to_string(type);
        return out;
    }

    FakeAsks asks;
    CMsgViewAsks view{asks, *this};
    CCallControl call{*this, view, *this, *this, L"call.wav", L"ringin.wav"};
    int paneType = 0;
    bool receiving = false;
    bool ownPane = true;
    std::uint8_t peerStatus = 1;
    std::wstring mediaPick;
    std::string sound;
    Log log;

private:
    void Note(const std::string& what) { log.push_back(what); }
    bool Send(const std::string& what, std::function<void(CSide&)> at)
    {
        Note("sends " + what);
        CSide* peer = m_peer;
        m_wire.queue.push_back([peer, at] { at(*peer); });
        return true;
    }
    std::string m_name;
    CWire& m_wire;
    CSide* m_peer = nullptr;
};

struct CPair {
    CWire wire;
    CSide a{"A", wire};
    CSide b{"B", wire};
    CPair()
    {
        a.Connect(b);
        b.Connect(a);
    }
    CSide& Side(char c) { return c == 'A' ? a : b; }
    // One step: "<side> <action>".
    void Do(const std::string& step)
    {
        CSide& s = Side(step[0]);
        const std::string act = step.substr(2);
        static const std::map<std::string, std::function<void(CSide&)>> actions = {
            {"video", [](CSide& x) { x.call.OnCallMenu(CCallControl::ID_CALL_VIDEO); }},
            {"voice", [](CSide& x) { x.call.OnCallMenu(CCallControl::ID_CALL_AUDIO); }},
            {"media", [](CSide& x) { x.call.OnCallMenu(CCallControl::ID_CALL_MEDIA_FILE); }},
            // The links of the asks: type x 10 + link.
            {"accept video", [](CSide& x) { x.view.OnLinkClick(121, 0, L""); }},
            {"accept voice", [](CSide& x) { x.view.OnLinkClick(321, 0, L""); }},
            {"refuse video", [](CSide& x) { x.view.OnLinkClick(122, 0, L""); }},
            {"refuse voice", [](CSide& x) { x.view.OnLinkClick(322, 0, L""); }},
            {"cancel video", [](CSide& x) { x.view.OnLinkClick(111, 0, L""); }},
            {"cancel voice", [](CSide& x) { x.view.OnLinkClick(311, 0, L""); }},
            {"peer offline", [](CSide& x) { x.call.OnPeerOffline(); }},
            {"sees peer offline", [](CSide& x) { x.peerStatus = 4; }},
            {"has no own pane", [](CSide& x) { x.ownPane = false; }},
            {"picks a clip", [](CSide& x) { x.mediaPick = L"/tmp/a clip.mpg"; }},
            {"gets accept video", [](CSide& x) { x.call.OnVideoCallAccept(); }},
            {"gets accept voice", [](CSide& x) { x.call.OnAudioCallAccept(); }},
            {"gets invite video", [](CSide& x) { x.call.OnVideoCallInvite(); }},
        };
        actions.at(act)(s);
        wire.Pump();
    }
};

bool Has(const Log& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

struct tagScenario {
    const char* name;
    std::vector<std::string> steps;
    // Final state: panes of A and B (0 none, 1 video, 2 voice), open asks.
    int paneA, paneB;
    const char* asksA;
    const char* asksB;
    // Lines each side's log must hold, and lines it must not.
    Log inA, inB, notInA, notInB;
};

TEST(CallControl, Scenarios)
{
    const std::vector<tagScenario> rows = {
        {"video: invite, ring, accept; each side one description, reception on both",
         {"A video", "B accept video"},
         1,
         1,
         "",
         "",
         {"sends PUT_AVCALL", "pane 1", "sends run_item", "mic on", "camera on", "receive 1 audio relay 0"},
         {"ring call.wav", "sends ACCEPT_AVCALL", "pane 1", "sends run_item", "camera on", "receive 1 audio relay 0"},
         {},
         {}},
        {"voice: the camera stays off",
         {"B voice", "A accept voice"},
         2,
         2,
         "",
         "",
         {"ring ringin.wav", "sends sub 9", "camera off", "receive 2 audio relay 0"},
         {"sends sub 8", "camera off", "receive 2 audio relay 0"},
         {},
         {}},
        {"refused", {"A video", "B refuse video"}, 0, 0, "", "", {}, {"sends REJECT_AVCALL"}, {"pane 1"}, {"pane 1"}},
        {"withdrawn: the callee's ring and ask go",
         {"A voice", "A cancel voice"},
         0,
         0,
         "",
         "",
         {"sends sub 11"},
         {"ring ringin.wav"},
         {},
         {}},
        {"peer offline when inviting: a text, nothing sent",
         {"A sees peer offline", "A video"},
         0,
         0,
         "",
         "",
         {"text 对方不在线，"},
         {},
         {"sends PUT_AVCALL"},
         {}},
        {"hang-up in a call from the menu closes both panes",
         {"A video", "B accept video", "B video"},
         0,
         0,
         "",
         "",
         {"pane closed"},
         {"sends HANGUP_AVCALL", "pane closed"},
         {},
         {}},
        {"the peer going offline (or the window's release) in a voice call",
         {"A voice", "B accept voice", "A peer offline"},
         0,
         0,
         "",
         "",
         {"sends sub 11"},
         {"pane closed"},
         {},
         {}},
        {"the peer going offline closes an invitation, so a later one goes out",
         {"A video", "A peer offline", "A video"},
         0,
         0,
         "11",
         "12",
         {"sends HANGUP_AVCALL"},
         {"ring call.wav"},
         {},
         {}},
        {"a second invitation while one is pending does nothing",
         {"A voice", "A video", "B video"},
         0,
         0,
         "31",
         "32",
         {},
         {},
         {"sends PUT_AVCALL"},
         {"sends PUT_AVCALL"}},
        {"an accept nobody asked for starts nothing",
         {"A gets accept video", "A gets accept voice"},
         0,
         0,
         "",
         "",
         {},
         {},
         {"pane 1", "pane 2", "mic on"},
         {}},
        {"an invitation during a call is refused and rings nothing",
         {"A voice", "B accept voice", "A gets invite video"},
         2,
         2,
         "",
         "",
         {"sends REJECT_AVCALL"},
         {},
         {"ring call.wav"},
         {}},
        {"no own call pane at the start: hung up, the peer told",
         {"B has no own pane", "A video", "B accept video"},
         0,
         0,
         "",
         "",
         {"pane closed"},
         {"sends HANGUP_AVCALL", "text 无法打开通话"},
         {},
         {"mic on", "sends run_item"}},
        {"voice menu item during a video call does nothing",
         {"A video", "B accept video", "A voice"},
         1,
         1,
         "",
         "",
         {},
         {},
         {"sends HANGUP_AVCALL", "sends sub 8"},
         {}},
        {"media-file item during a voice call only sets the mode",
         {"A voice", "B accept voice", "A media"},
         2,
         2,
         "",
         "",
         {},
         {},
         {"sends sub 11"},
         {}},
        {"media-file item without a call: the chosen file goes in a video call",
         {"A picks a clip", "A media", "B accept video"},
         1,
         1,
         "",
         "",
         {"pick media", "sends PUT_AVCALL", "pane 1", "camera on"},
         {},
         {},
         {}},
        {"media-file item without a call, the choice cancelled: no call",
         {"A media"},
         0,
         0,
         "",
         "",
         {"pick media"},
         {},
         {"sends PUT_AVCALL"},
         {}},
        {"media-file item during a video call hangs it up, picks nothing",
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
        SCOPED_TRACE(row.name);
        CPair pair;
        for (const std::string& step : row.steps)
            pair.Do(step);
        EXPECT_EQ(pair.a.paneType, row.paneA);
        EXPECT_EQ(pair.b.paneType, row.paneB);
        EXPECT_EQ(pair.a.Asks(), row.asksA);
        EXPECT_EQ(pair.b.Asks(), row.asksB);
        EXPECT_TRUE(pair.a.sound.empty() || row.paneA == 0) << pair.a.sound;
        for (const std::string& line : row.inA)
            EXPECT_TRUE(Has(pair.a.log, line)) << "A lacks " << line;
        for (const std::string& line : row.inB)
            EXPECT_TRUE(Has(pair.b.log, line)) << "B lacks " << line;
        for (const std::string& line : row.notInA)
            EXPECT_FALSE(Has(pair.a.log, line)) << "A has " << line;
        for (const std::string& line : row.notInB)
            EXPECT_FALSE(Has(pair.b.log, line)) << "B has " << line;
    }
}

TEST(CallControl, RingStopsWhenAnsweredOrWithdrawn)
{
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
    pair.Do("A voice");
    pair.Do("A video");
    pair.Do("B accept video");
    EXPECT_EQ(checks(), "-x-");
    pair.a.call.SetMediaFileMode(true);
    EXPECT_EQ(checks(), "--x");
    pair.a.call.OnCallMenu(CCallControl::ID_CALL_VIDEO);
    EXPECT_FALSE(pair.a.call.IsMediaFileMode());
}

TEST(CallControl, MediaFileChoiceKeepsThePathWhole)
{
    CPair pair;
    pair.Do("A picks a clip");
    pair.Do("A media");
    EXPECT_TRUE(pair.a.call.IsMediaFileMode());
    EXPECT_EQ(pair.a.call.GetMediaFilePath(), L"/tmp/a clip.mpg");
}

// A call description and relay changes from the peer, delivered to A while
// A's call pane is open.
TEST(CallControl, PeerDescriptionsAndRelaysAreChecked)
{
    CPair pair;
    pair.Do("A voice");
    pair.Do("B accept voice");
    CSide& a = pair.a;
    a.receiving = false;
    a.log.clear();
    auto run = [&a](std::uint8_t type, std::uint32_t audioId, std::uint32_t videoId, std::uint32_t relay) {
        tagRunItem r;
        r.calltype = type;
        r.item.audiochannelid = audioId;
        r.item.videochannelid = videoId;
        r.item.audiomcuip0 = relay;
        r.item.audiomcuport = 4000;
        a.call.OnRunItem(r);
    };
    run(3, 1, 2, kRelay);
    run(1, 0, 0, kRelay);
    EXPECT_TRUE(a.log.empty());
    run(2, 1, 2, kStranger);
    EXPECT_EQ(a.log, (Log{"receive 2 audio relay 0"}));
    run(2, 1, 2, kRelay);  // a second description opens nothing new
    EXPECT_EQ(a.log.size(), 1u);

    a.log.clear();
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
    a.log.clear();
    run(2, 1, 2, kRelay);
    tagMCUChange change;
    change.mcu.ip0 = kRelay;
    change.mcu.port = 1;
    a.call.OnAudioMCUChange(change);
    EXPECT_EQ(a.log, Log{});
}

}  // namespace
