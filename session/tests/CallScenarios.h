/*
 * Plays written scenarios between two call cores, A and B, each a call control whose panes and
 * session only keep state and write to that core's log. Act turns a step's text into a menu
 * choice, a link click or a direct call; what the control does in answer comes back as pane, sound
 * and host calls. CheckScenario settles the pair after each step, then compares the end state and
 * searches the logs. The pair type supplies the hosts, so the same rows can run over different
 * wiring.
 */
#pragma once
// The call control of one session window with the call panes replaced by a
// log, and the table of call scenarios between two of them. The host the
// control talks to is handed in: a wire of the test that carries each
// command straight to the peer's control, or the session manager with the
// real server client against the stand-in servers. Every command the
// control gives its host is noted as "sends <what>" before it goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CallControl.h"
#include "FakeAskEntries.h"
#include "NullDlgMsgNotify.h"
#include "NullMsgViewActions.h"
#include "PeerPacketDispatcher.h"

namespace calltest {

using Log = std::vector<std::string>;

// A relay no server announced to anybody.
constexpr std::uint32_t kStranger = 0x0B000001;

// Compares whole lines, so a row must spell a line exactly as it was noted. Neither order nor
// repetition counts: one match anywhere is enough.
inline bool Has(const Log& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

// Notes the call commands and hands everything the control asks on to next.
class CNotingHost : public NullDlgMsgNotify {
public:
    // Both arguments are kept as references, so the log and the next host must outlive this
    // object.
    CNotingHost(Log& log, IDlgMsgNotify& next) : m_log(log), m_next(next) {}

    bool PutVideoCall(std::uint32_t p) override
    {
        // Noted before the call goes on because a host may run the peer's reaction inside that
        // call. Noting afterwards would put the lines of the reaction ahead of the command that
        // caused them.
        Note("PUT_AVCALL");
        return m_next.PutVideoCall(p);
    }
    void AcceptVideoCall(std::uint32_t p) override
    {
        Note("ACCEPT_AVCALL");
        m_next.AcceptVideoCall(p);
    }
    void RejectVideoCall(std::uint32_t p) override
    {
        Note("REJECT_AVCALL");
        m_next.RejectVideoCall(p);
    }
    bool HangupVideoCall(std::uint32_t p) override
    {
        Note("HANGUP_AVCALL");
        return m_next.HangupVideoCall(p);
    }
    bool PutAudioCall(std::uint32_t p) override
    {
        // The voice commands are logged by number: 8 invites, 9 accepts, 10 refuses, 11 hangs up.
        // The rows search for exactly this spelling, so "sends sub 11" is a voice hang-up.
        Note("sub 8");
        return m_next.PutAudioCall(p);
    }
    void AcceptAudioCall(std::uint32_t p) override
    {
        Note("sub 9");
        m_next.AcceptAudioCall(p);
    }
    void RejectAudioCall(std::uint32_t p) override
    {
        Note("sub 10");
        m_next.RejectAudioCall(p);
    }
    bool HangupAudioCall(std::uint32_t p) override
    {
        Note("sub 11");
        return m_next.HangupAudioCall(p);
    }
    void SendPeerPacket(std::uint32_t p, CCmdPacket& packet) override
    {
        // The line takes its name from the packet itself, so rows such as "sends run_item" depend
        // on the msgtype the control wrote. It is read before forwarding, as the next host gets
        // the packet by non-const reference.
        Note(packet.GetAttrib("msgtype"));
        m_next.SendPeerPacket(p, packet);
    }
    int GetFirstRecvMCU(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& port) override
    {
        // Relay queries are answered by the next host and leave no line, since they tell the peer
        // nothing.
        return m_next.GetFirstRecvMCU(a, b, c, port);
    }
    int GetNextRecvMCU(int i, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& port) override
    {
        return m_next.GetNextRecvMCU(i, a, b, c, port);
    }
    int GetFirstSendMCU(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& port) override
    {
        return m_next.GetFirstSendMCU(a, b, c, port);
    }
    int GetNextSendMCU(int i, std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint16_t& port) override
    {
        return m_next.GetNextSendMCU(i, a, b, c, port);
    }

private:
    // The prefix keeps commands apart from the pane and session lines that share the same log.
    void Note(const std::string& what) { m_log.push_back("sends " + what); }
    Log& m_log;
    IDlgMsgNotify& m_next;
};

// One side of a call, playing every partner the control needs. A link click goes from the view to
// the link methods here and on to the control; the control answers through the pane and session
// methods, and peer packets enter through the last three overrides.
class CCallCore : public ICallPanes, public ICallSession, public IPeerPacketTarget, public NullMsgViewActions {
public:
    // The noting host is given this core's own log, so commands and pane changes of one side stand
    // in one sequence.
    CCallCore(IDlgMsgNotify& next, std::uint32_t peer) : host(log, next), m_peer(peer) {}

    // --- the call links of the conversation ---
    void CancelVideoCall() override { call.CancelVideoCall(); }
    void AcceptVideoCall() override { call.AcceptVideoCall(); }
    void RejectVideoCall() override { call.RejectVideoCall(); }
    void CancelAudioCall() override { call.CancelAudioCall(); }
    void AcceptAudioCall() override { call.AcceptAudioCall(); }
    void RejectAudioCall() override { call.RejectAudioCall(); }

    // --- the panes ---
    bool HasRemote() override { return paneType != 0; }
    bool IsVideoCall() override { return paneType == 1; }
    bool IsAudioCall() override { return paneType == 2; }
    void OpenCallPanes(std::uint8_t t) override
    {
        // The type is stored as it comes, 1 for video and 2 for voice, and is what the paneA and
        // paneB columns are compared with.
        paneType = t;
        Note("pane " + std::to_string(t));
    }
    void CloseCallPanes() override
    {
        // Closing with no pane open leaves no line, so "pane closed" in a log proves that one had
        // been open. The state is cleared either way.
        if (paneType)
            Note("pane closed");
        paneType = 0;
        receiving = false;
    }
    bool GetAVChannelItem(tagAVChannelItem& item) override
    {
        // A false answer plays the case where this side has no call pane of its own; the item is
        // then left untouched.
        if (!ownPane)
            return false;
        item.audiochannelid = 100;
        item.videochannelid = 101;
        return true;
    }
    // As the real panes: in media-file mode the file's sound and pictures
    // go instead of the microphone's and the camera's.
    void SwitchAudio(bool on) override
    {
        // In media-file mode the line is the same for on and off, so a row cannot tell from it
        // which was asked.
        if (call.IsMediaFileMode())
            Note("file sound");
        else
            Note(std::string("mic ") + (on ? "on" : "off"));
    }
    void SwitchVideo(bool on) override
    {
        // Unlike the sound, only switching on is noted as file pictures. Switching off gives
        // "camera off" in both modes.
        if (call.IsMediaFileMode() && on)
            Note("file pictures");
        else
            Note(std::string("camera ") + (on ? "on" : "off"));
    }
    bool IsReceiving() override { return receiving; }
    void OpenRemote(std::uint8_t t, const tagAVChannelItem& item) override
    {
        // Stays set until CloseCallPanes clears it, so the control can ask IsReceiving whether the
        // remote side was already opened.
        receiving = true;
        Note("receive " + std::to_string(t) + " audio relay " + std::to_string(item.audiomcuip0));
    }
    void SetRemoteAudioMCU(std::uint32_t, const tagMCU_ITEM& m) override
    {
        // The address is written as a decimal number, so the text that replaces "{relay}" must be
        // decimal too. The stranger's 0x0B000001 would appear as 184549377.
        Note("audio relay " + std::to_string(m.ip0));
    }
    void SetRemoteVideoMCU(std::uint32_t, const tagMCU_ITEM& m) override
    {
        Note("video relay " + std::to_string(m.ip0));
    }

    // The own senders reached the host's current sending relay, or (when
    // stranger) a relay nobody announced: the peer is told.
    void ReachRelay(bool stranger)
    {
        // Asks through the noting host, so both sides of the test see the relay the control itself
        // would be given first for sending.
        tagMCU_ITEM mcu;
        host.GetFirstSendMCU(mcu.ip0, mcu.ip1, mcu.ip2, mcu.port);
        // Replaces the whole item, address and port, so nothing of the announced relay is left in
        // what the peer is told.
        if (stranger)
            mcu = {kStranger, 0, 0, 4000};
        call.SendAudioMCUChange(0, mcu);
        call.SendVideoMCUChange(0, mcu);
    }

    // --- the session ---
    std::uint32_t PeerId() override { return m_peer; }
    std::uint8_t PeerStatus() override { return peerStatus; }
    // Only the first six characters are kept, which is why the rows hold cut texts such as "text
    // 无法打开通话". A change within those six breaks a row, one after them does not.
    void ShowSystemText(const std::wstring& text) override { Note("text " + WCS2UTF8(text.substr(0, 6))); }
    void PlaySoundLooped(const std::wstring& path) override
    {
        // Remembers what is ringing until StopSound, so that CheckScenario can find a ring that
        // was left on.
        sound = WCS2UTF8(path);
        Note("ring " + sound);
    }
    // Leaves no log line; the emptied sound is the only trace of the stop.
    void StopSound() override { sound.clear(); }
    void Trace(const std::string&) override {}
    bool PickMediaFile(std::wstring& path) override
    {
        Note("pick media");
        path = mediaPick;
        // An empty pick counts as a cancelled dialog. That is the state until the step "picks a
        // clip" sets a path.
        return !mediaPick.empty();
    }

    // --- peer packets ---
    void OnRunItem(const tagRunItem& r) override { call.OnRunItem(r); }
    void OnVideoMCUChange(const tagMCUChange& c) override { call.OnVideoMCUChange(c); }
    void OnAudioMCUChange(const tagMCUChange& c) override { call.OnAudioMCUChange(c); }

    // Lists the types of the open asks, joined by commas: one open ask of type 31 gives "31", none
    // gives an empty string. The parameter is dropped, so asks are told apart by type alone.
    std::string Asks() const
    {
        std::string out;
        for (const auto& [type, param] : asks.open)
            out += (out.empty() ? "" : ",") + std::to_string(type);
        return out;
    }

    // The order of these members matters. The host takes the log, the view takes the asks, and the
    // control takes host and view, so each must stand below what it uses. The plain state fields
    // come after the control and are not yet set while its constructor runs, so that constructor
    // must not ask this object for them.
    Log log;
    CNotingHost host;
    sessiontest::FakeAsks asks;
    CMsgViewAsks view{asks, *this};
    CCallControl call{host, view, *this, *this, L"call.wav", L"ringin.wav"};
    int paneType = 0;
    bool receiving = false;
    bool ownPane = true;
    // Starts as 1, with which invitations go out; the step "sees peer offline" sets 4, which makes
    // the control show a text instead.
    std::uint8_t peerStatus = 1;
    std::wstring mediaPick;
    std::string sound;

private:
    void Note(const std::string& what) { log.push_back(what); }
    std::uint32_t m_peer;
};

// One step of a scenario on one side: what the user does, or what reaches
// the side besides its host.
inline void Act(CCallCore& x, const std::string& action)
{
    // Built once, on the first step, and shared by all scenarios. The entries capture nothing and
    // work only on the core they are given, so no state passes from one row to the next.
    static const std::map<std::string, std::function<void(CCallCore&)>> actions = {
        {"video", [](CCallCore& c) { c.call.OnCallMenu(CCallControl::ID_CALL_VIDEO); }},
        {"voice", [](CCallCore& c) { c.call.OnCallMenu(CCallControl::ID_CALL_AUDIO); }},
        {"media", [](CCallCore& c) { c.call.OnCallMenu(CCallControl::ID_CALL_MEDIA_FILE); }},
        // The links of the asks: type x 10 + link.
        {"accept video", [](CCallCore& c) { c.view.OnLinkClick(121, 0, L""); }},
        {"accept voice", [](CCallCore& c) { c.view.OnLinkClick(321, 0, L""); }},
        {"refuse video", [](CCallCore& c) { c.view.OnLinkClick(122, 0, L""); }},
        {"refuse voice", [](CCallCore& c) { c.view.OnLinkClick(322, 0, L""); }},
        {"cancel video", [](CCallCore& c) { c.view.OnLinkClick(111, 0, L""); }},
        {"cancel voice", [](CCallCore& c) { c.view.OnLinkClick(311, 0, L""); }},
        {"peer offline", [](CCallCore& c) { c.call.OnPeerOffline(); }},
        {"sees peer offline", [](CCallCore& c) { c.peerStatus = 4; }},
        {"has no own pane", [](CCallCore& c) { c.ownPane = false; }},
        {"picks a clip", [](CCallCore& c) { c.mediaPick = L"/tmp/a clip.mpg"; }},
        {"reaches relay", [](CCallCore& c) { c.ReachRelay(false); }},
        {"names stranger relay", [](CCallCore& c) { c.ReachRelay(true); }},
        {"gets accept video", [](CCallCore& c) { c.call.OnVideoCallAccept(); }},
        {"gets accept voice", [](CCallCore& c) { c.call.OnAudioCallAccept(); }},
        {"gets invite video", [](CCallCore& c) { c.call.OnVideoCallInvite(); }},
    };
    // An unknown action makes at() throw, so a misspelt step fails the test instead of being
    // skipped.
    actions.at(action)(x);
}

// The rows fill these fields by position. A new field belongs at the end, or each row has to be
// changed with it.
struct tagScenario {
    const char* name;
    // "<side> <action>", side A or B.
    std::vector<std::string> steps;
    // Final state: panes of A and B (0 none, 1 video, 2 voice), open asks.
    int paneA, paneB;
    // Compared exactly with Asks(), so an empty string demands that no ask is left open. 11 and 31
    // are the caller's video and voice asks, 12 and 32 the callee's.
    const char* asksA;
    const char* asksB;
    // Lines each side's log must hold, and lines it must not; "{relay}"
    // stands for the address of the relay the server announced.
    Log inA, inB, notInA, notInB;
};

// The table lives until the program ends, so a test may keep references to its rows.
inline const std::vector<tagScenario>& Scenarios()
{
    // As an example, take the invitation closed by the peer going offline. A's first "video" opens
    // ask 11, "peer offline" ends it and sends the hang-up, and the second "video" opens it again.
    // The row therefore ends with "11" on A, "12" on B and no pane, although an invitation was
    // withdrawn in between.
    static const std::vector<tagScenario> rows = {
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
        {"relay changes of both senders in a call: the announced relay is followed",
         {"A video", "B accept video", "A reaches relay", "B reaches relay"},
         1,
         1,
         "",
         "",
         {"sends audio_mcu_change", "sends video_mcu_change", "audio relay {relay}", "video relay {relay}"},
         {"sends audio_mcu_change", "audio relay {relay}", "video relay {relay}"},
         {},
         {}},
        {"a relay change naming a relay nobody announced is not followed",
         {"A voice", "B accept voice", "A names stranger relay"},
         2,
         2,
         "",
         "",
         {"sends audio_mcu_change"},
         {},
         {},
         {"audio relay " + std::to_string(kStranger), "video relay " + std::to_string(kStranger)}},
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
    };
    return rows;
}

// Runs one scenario on a pair: Core('A'), Core('B'), Settle() (everything
// sent so far has been handled by both sides) and the announced relay's
// text for "{relay}".
template <class Pair>
void CheckScenario(Pair& pair, const tagScenario& row, const std::string& relay)
{
    // Adds the row's name to each failure reported below, as many rows run through this same code.
    SCOPED_TRACE(row.name);
    for (const std::string& step : row.steps) {
        // "A video" splits into side 'A' and action "video"; the character between them is skipped
        // unread.
        Act(pair.Core(step[0]), step.substr(2));
        // The next step relies on what the peer has handled by now: "B accept video" clicks a link
        // that exists only once A's invitation has arrived.
        pair.Settle();
    }
    CCallCore& a = pair.Core('A');
    CCallCore& b = pair.Core('B');
    EXPECT_EQ(a.paneType, row.paneA);
    EXPECT_EQ(b.paneType, row.paneB);
    EXPECT_EQ(a.Asks(), row.asksA);
    EXPECT_EQ(b.Asks(), row.asksB);
    // Where A ends in a call its ring must have stopped. With no pane expected this passes in any
    // case, since an invitation may still be open and ringing.
    EXPECT_TRUE(a.sound.empty() || row.paneA == 0) << a.sound;
    // Works on a copy, so the shared rows keep their placeholder for the next pair. The 7 is the
    // length of "{relay}"; only the first one in a line is replaced, and other lines come back as
    // they are.
    auto line = [&relay](std::string text) {
        const std::size_t at = text.find("{relay}");
        if (at != std::string::npos)
            text.replace(at, 7, relay);
        return text;
    };
    // Expectations rather than assertions, so one run reports all lines that are missing, not just
    // the first.
    for (const std::string& l : row.inA)
        EXPECT_TRUE(Has(a.log, line(l))) << "A lacks " << line(l);
    for (const std::string& l : row.inB)
        EXPECT_TRUE(Has(b.log, line(l))) << "B lacks " << line(l);
    // An empty list checks nothing, so a row forbids only what it names.
    for (const std::string& l : row.notInA)
        EXPECT_FALSE(Has(a.log, line(l))) << "A has " << line(l);
    for (const std::string& l : row.notInB)
        EXPECT_FALSE(Has(b.log, line(l))) << "B has " << line(l);
}

}  // namespace calltest
