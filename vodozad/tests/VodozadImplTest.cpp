// The room engine driven as the host drives it: commands in, view calls and
// packets out, one table per kind of behaviour.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "vodozad/testing/FakeVodozadChannels.h"
#include "vodozad/testing/NotingRoomView.h"
#include "base/HeadlessLoop.h"
#include "base/testing/WaitUntil.h"
#include "vodozad/VodozadImpl.h"

namespace {

constexpr std::uint32_t kOwn = 1001;    // alice
constexpr std::uint32_t kBob = 1002;    // a member
constexpr std::uint32_t kCarol = 1003;  // a member, creator when the own user is not
// Enter does not bring this user in, so guards and dispatch see an id without a member record.
constexpr std::uint32_t kStranger = 1005;
constexpr std::uint32_t kRoom = 12;

// The role of the own user in a case. Unless that is Creator, carol is the creator, so Chair and
// Plain differ only in the chair flag.
enum class Role { Creator, Chair, Plain };

const char* RoleName(Role r)
{
    return r == Role::Creator ? "creator" : r == Role::Chair ? "chair" : "plain";
}

// Builds a command as the engine receives it. The attribute text is parsed first, and the command,
// sender and receiver are set over it. A receiver of 0 stands for the sender, so
// Command("OPEN_WB", 1001, "") is addressed to 1001.
CCmdPacket Command(const std::string& cmd, std::uint32_t from, const std::string& attrs, std::uint32_t to = 0)
{
    CCmdPacket p;
    p.SetString(attrs);
    p.SetVud("VUD_VODOZAD");
    p.SetCmd(cmd);
    p.SetFromUID(from);
    p.SetToUID(to ? to : from);
    // A case may name another room in its attributes; otherwise the packet belongs to the room the
    // engine was started for.
    if (p.GetAttrib("vodozadid").empty())
        p.PutAttribUL("vodozadid", kRoom);
    return p;
}

// "CMD[ subcmd] to N", the part of a sent packet a guard decides.
std::string Describe(const CCmdPacket& p)
{
    std::string out = p.GetCmd();
    // OPEN_WB gives "OPEN_WB to 1001", while a control command gives "USER_DATA CTL_WB to 0", so
    // two sub-commands of USER_DATA are not taken for the same packet.
    if (!p.GetAttrib("subcmd").empty())
        out += " " + p.GetAttrib("subcmd");
    return out + " to " + std::to_string(p.GetToUID());
}

// Holds one engine between a noting view and fake channels. Tests feed it commands through In, or
// call its operations, and then read what the view and the channel log noted. Work posted from
// other threads stays in the loop until a test pumps it.
class VodozadEngine : public ::testing::Test {
protected:
    void SetUp() override { Make(); }

    // Gives the case an engine with no members and no room state. The view, loop and channels are
    // kept, so a table that calls this for its rows also has to reset the view.
    void Make()
    {
        engine = std::make_unique<CVodozadImpl>(view, loop, channels);
        engine->Init(kOwn, kRoom);
    }

    // The command is handled before this returns, so what it causes on this thread can be checked
    // at once without pumping the loop.
    void In(const std::string& cmd, std::uint32_t from, const std::string& attrs = std::string(), std::uint32_t to = 0)
    {
        CCmdPacket p = Command(cmd, from, attrs, to);
        engine->OnCommand(p);
    }

    // bob and carol inside, the room state given, the own role set; then a
    // clean slate for the case.
    void Enter(Role role, const std::string& extraState = std::string())
    {
        In("JOIN_VODOZAD", kBob, "<memberid=1002>");
        In("JOIN_VODOZAD", kCarol, "<memberid=1003>");
        // In the other two roles carol is the creator, which gives commands sent from her the
        // creator's standing.
        const std::uint32_t creator = role == Role::Creator ? kOwn : kCarol;
        // The state comes from sender 0 and is addressed to the own user. The 250 is spelled out
        // because an absent scrn1tmtype would read as 0.
        In("ROOM_RUN_ITEM", 0, "<creatorid=" + std::to_string(creator) + "><scrn1tmtype=250>" + extraState, kOwn);
        // The chair is given by the same command a running room receives, so the flag is set by
        // the engine's own handling.
        if (role == Role::Chair)
            In("SET_HOST_MAN", kCarol, "<memberid=1001>");
        // Entering leaves notes of its own: a creator, for one, sends a data lock and a broadcast.
        // Without clearing, they would appear in the case's expected lists.
        view.Clear();
        channels.log.lines.clear();
    }

    // Keeps the order of sending, so comparing the list checks the order as well as the packets.
    std::vector<std::string> Sent()
    {
        std::vector<std::string> out;
        for (const CCmdPacket& p : view.sent)
            out.push_back(Describe(p));
        return out;
    }

    // Calls posted by media threads wait here until the test pumps the loop.
    CHeadlessLoop loop;
    // Makes the loop the current one of the test's thread. It takes the loop's address, so it is
    // declared after it and ends before it.
    CScopedThreadLoop current{&loop};
    CNotingRoomView view;
    CFakeVodozadChannels channels;
    // Declared last so that it is destroyed first: the engine was given references to the view,
    // the loop and the channels.
    std::unique_ptr<CVodozadImpl> engine;
};

using Lines = std::vector<std::string>;

// --- guards ------------------------------------------------------------------

struct GuardCase {
    const char* name;
    Role role;
    // Called on an engine that has just entered in the row's role; operations that return a result
    // are checked inside it.
    std::function<void(CVodozadImpl&)> op;
    // The full list of packets in the form Describe gives. An empty list means that the guard let
    // nothing out.
    Lines sent;
};

// Where a role decides, rows show both sides of the guard: OpenWB sends nothing for a plain member
// and "OPEN_WB to 1001" for the chair.
TEST_F(VodozadEngine, EachSendingOperationKeepsItsGuard)
{
    // The receiver is part of what is checked. A role change for bob goes to the own id 1001 and
    // names him inside, an answer to his floor request goes to 1002 alone, and a control
    // sub-command goes to 0.
    const GuardCase cases[] = {
        {"invite a member already inside", Role::Creator, [](CVodozadImpl& e) { e.InviteMember(kBob); }, {}},
        {"invite a user outside",
         Role::Plain,
         [](CVodozadImpl& e) { e.InviteMember(kStranger); },
         {"INVITE_MEMBER to 1005"}},
        {"whiteboard without a role", Role::Plain, [](CVodozadImpl& e) { e.OpenWB(); }, {}},
        {"whiteboard as chair", Role::Chair, [](CVodozadImpl& e) { e.OpenWB(); }, {"OPEN_WB to 1001"}},
        {"close a whiteboard that is not open", Role::Creator, [](CVodozadImpl& e) { e.CloseWB(); }, {}},
        {"desktop without a role", Role::Plain, [](CVodozadImpl& e) { e.OpenDesktop(); }, {}},
        {"desktop as creator", Role::Creator, [](CVodozadImpl& e) { e.OpenDesktop(); }, {"OPEN_DESKTOP to 1001"}},
        {"co-browsing without a role", Role::Plain, [](CVodozadImpl& e) { e.OpenIESync(); }, {}},
        {"co-browsing as chair", Role::Chair, [](CVodozadImpl& e) { e.CloseIESync(); }, {"CLOSE_IESYNC to 1001"}},
        {"co-browsing data without a role",
         Role::Plain,
         [](CVodozadImpl& e) {
             // An empty packet is enough, because the row expects the guard to stop it.
             CCmdPacket p;
             e.SendIESyncData(p);
         },
         {}},
        {"chair for a stranger", Role::Creator, [](CVodozadImpl& e) { e.SetHostMan(kStranger); }, {}},
        {"chair for a member", Role::Creator, [](CVodozadImpl& e) { e.SetHostMan(kBob); }, {"SET_HOST_MAN to 1001"}},
        {"chair given up", Role::Chair, [](CVodozadImpl& e) { e.StopHostMan(kOwn); }, {"STOP_HOST_MAN to 1001"}},
        {"floor asked by the creator", Role::Creator, [](CVodozadImpl& e) { e.ApplySpokenMan(); }, {}},
        {"floor asked by the chair", Role::Chair, [](CVodozadImpl& e) { e.ApplySpokenMan(); }, {}},
        {"floor asked without a role",
         Role::Plain,
         [](CVodozadImpl& e) { e.ApplySpokenMan(); },
         {"APPLY_SPOKEN_MAN to 1001"}},
        {"speaker who is no member", Role::Creator, [](CVodozadImpl& e) { e.SetSpokenMan(kStranger); }, {}},
        {"speaker gives up the floor",
         Role::Plain,
         [](CVodozadImpl& e) { e.StopSpokenMan(kOwn); },
         {"STOP_SPOKEN_MAN to 1001"}},
        {"floor granted without a role", Role::Plain, [](CVodozadImpl& e) { e.AcceptSpokenMan(kBob); }, {}},
        {"floor refused without a role", Role::Plain, [](CVodozadImpl& e) { e.RejectSpokenMan(kBob); }, {}},
        {"floor granted by the chair",
         Role::Chair,
         [](CVodozadImpl& e) { e.AcceptSpokenMan(kBob); },
         {"ACCEPT_SPOKEN_MAN to 1002"}},
        {"floor refused by the creator",
         Role::Creator,
         [](CVodozadImpl& e) { e.RejectSpokenMan(kBob); },
         {"REJECT_SPOKEN_MAN to 1002"}},
        {"entry granted without a role", Role::Plain, [](CVodozadImpl& e) { e.AcceptJoinVodozad(kStranger); }, {}},
        {"entry refused by the creator",
         Role::Creator,
         [](CVodozadImpl& e) { e.RejectJoinVodozad(kStranger, "busy"); },
         {"REJECT_JOIN_VODOZAD to 1005"}},
        {"broadcast of a stranger",
         Role::Creator,
         [](CVodozadImpl& e) { EXPECT_FALSE(e.BroadcastAudio(kStranger)); },
         {}},
        {"broadcast of a member",
         Role::Creator,
         [](CVodozadImpl& e) { EXPECT_TRUE(e.BroadcastVideo(kBob)); },
         {"BROCAST_VIDEO to 1001"}},
        {"room lock without a role", Role::Plain, [](CVodozadImpl& e) { e.ToggleRoomLock(); }, {}},
        {"discussion mode without a role", Role::Plain, [](CVodozadImpl& e) { e.ToggleChatMode(); }, {}},
        {"data lock without a role", Role::Plain, [](CVodozadImpl& e) { e.ToggleDataLock(); }, {}},
        {"layout without a role", Role::Plain, [](CVodozadImpl& e) { e.SetVodozadTMType(2); }, {}},
        {"layout as chair",
         Role::Chair,
         [](CVodozadImpl& e) { e.SetVodozadTMType(2); },
         {"SET_VODOZAD_TMTYPE to 1001"}},
        {"tab without a role", Role::Plain, [](CVodozadImpl& e) { e.SyncTabIndex(1, 2); }, {}},
        {"full layout without a role", Role::Plain, [](CVodozadImpl& e) { e.SetFullTM(1, true); }, {}},
        {"full screen as creator",
         Role::Creator,
         [](CVodozadImpl& e) { e.SetFullScrn(1, 3, true); },
         {"USER_DATA COMMAND_SET_FULL_SCRN to 0"}},
        {"counts always", Role::Plain, [](CVodozadImpl& e) { e.SendAudioCount(1); }, {"VODOZAD_AUDIO_COUNT to 1001"}},
        {"no channel record", Role::Plain, [](CVodozadImpl& e) { e.SendMemberRunItem(nullptr); }, {}},
        {"video setting for a stranger",
         Role::Creator,
         [](CVodozadImpl& e) { e.SendVideoSetting(kStranger, tagVideoSetting()); },
         {}},
        {"whiteboard control without a role", Role::Plain, [](CVodozadImpl& e) { e.ToggleWBControl(kBob); }, {}},
        {"co-browsing control without a role", Role::Plain, [](CVodozadImpl& e) { e.ToggleIEControl(kBob); }, {}},
        {"whiteboard control granted",
         Role::Creator,
         [](CVodozadImpl& e) { e.ToggleWBControl(kBob); },
         {"USER_DATA CTL_WB to 0"}},
        {"call without a whiteboard", Role::Creator, [](CVodozadImpl& e) { e.PutCall(kBob, 1); }, {}},
        {"address without a desktop", Role::Creator, [](CVodozadImpl& e) { e.SendDesktopAddress(kBob); }, {}},
    };
    for (const GuardCase& c : cases) {
        // The rows share their assertion, so the trace tells which row and role failed.
        SCOPED_TRACE(std::string(c.name) + " (" + RoleName(c.role) + ")");
        view.Reset();
        // Membership, flags and room state from the row before must not decide this one.
        Make();
        Enter(c.role);
        c.op(*engine);
        EXPECT_EQ(Sent(), c.sent);
    }
}

// The new values are taken from the state the room sent, and they are only requests: no reply
// comes back in this test, so the engine's own state is not at issue.
TEST_F(VodozadEngine, TogglesSendTheOtherValue)
{
    // Chat mode 5 is not free discussion, so the toggle asks for 1. The lock is 1 and turns to 0.
    // No data lock is given, which reads as 0, so that toggle asks for 1.
    Enter(Role::Creator, "<chatmode=5><lock=1>");
    engine->ToggleChatMode();
    engine->ToggleRoomLock();
    engine->ToggleDataLock();
    // Stops the test before the indexing below if a packet is missing.
    ASSERT_EQ(view.sent.size(), 3u);
    EXPECT_EQ(view.sent[0].GetAttrib("chatmode"), "1");
    // Chat mode is the command that goes without the room id; the writers' table has the same
    // form.
    EXPECT_EQ(view.sent[0].GetAttrib("vodozadid"), "");
    EXPECT_EQ(view.sent[1].GetAttrib("lock"), "0");
    EXPECT_EQ(view.sent[2].GetAttrib("lock"), "1");
}

// For another member the flag changes with the toggle itself, so a second toggle sends the
// opposite command without waiting for an answer. For the own user it changes only when the
// command is received.
TEST_F(VodozadEngine, ControlTogglesSetTheMemberFlagAtOnceAndTheOwnOnlyWhenItComesBack)
{
    Enter(Role::Creator);
    engine->ToggleWBControl(kBob);
    EXPECT_TRUE(engine->HasWBControl(kBob));
    engine->ToggleWBControl(kBob);
    EXPECT_FALSE(engine->HasWBControl(kBob));
    EXPECT_EQ(Sent(), (Lines{"USER_DATA CTL_WB to 0", "USER_DATA NO_CTL_WB to 0"}));
    engine->ToggleIEControl(kOwn);
    // The toggle has sent its command, but the own flag still waits for it to return.
    EXPECT_FALSE(engine->HasIEControl(kOwn));
    // The same command now arrives as a received one, naming the own user as the member, and this
    // sets the flag.
    In("USER_DATA", kOwn, "<memberid=1001><subcmd=CTL_IE>", 0);
    EXPECT_TRUE(engine->HasIEControl(kOwn));
}

// Both claims are sent although the user has no role here; what differs is that a password given
// with another member's id is left out of the packet.
TEST_F(VodozadEngine, ChairClaimCarriesThePasswordOnlyForOneself)
{
    Enter(Role::Plain);
    engine->SetHostMan(kOwn, "chair-demo");
    engine->SetHostMan(kBob, "chair-demo");
    ASSERT_EQ(view.sent.size(), 2u);
    EXPECT_EQ(view.sent[0].GetAttrib("hostpass"), "chair-demo");
    EXPECT_EQ(view.sent[1].GetAttrib("hostpass"), "");
}

// --- dispatch ----------------------------------------------------------------

struct DispatchCase {
    const char* name;
    Role role;
    const char* cmd;
    // A sender of 0 stands for the server, and the loop below then addresses the command to the
    // own user.
    std::uint32_t from;
    // The attribute text of the packet. Attributes left out read as 0 or empty, so a row without
    // an errcode is handled as a success.
    const char* attrs;
    // What the view must be asked for, in order. Packets sent in answer are not compared here.
    Lines lines;
};

// The view shows what the engine decided for a received command, so rows with an empty list are as
// telling as the others: they fix the senders, roles and values for which nothing may happen.
TEST_F(VodozadEngine, EachReceivedCommandAsksTheViewForItsRow)
{
    // Three things choose the result. The sender: a refused lock, errcode 14, is shown to the user
    // who asked and not to others. The member named: a broadcast of 1001 starts local sending,
    // while one of 1002 starts receiving from bob. The own role: a data lock closes the whiteboard
    // and co-browsing for a plain member but leaves the chair alone. Layout values that are no
    // template, such as 40 or 99, ask the view for nothing.
    const DispatchCase cases[] = {
        {"lock done", Role::Plain, "LOCK_VODOZAD", kCarol, "<errcode=12><lock=1>", {"ShowNotice 当前会议室已经被锁定"}},
        {"unlock done",
         Role::Plain,
         "LOCK_VODOZAD",
         kCarol,
         "<errcode=12><lock=0>",
         {"ShowNotice 当前会议室已经被解锁"}},
        {"own lock refused", Role::Plain, "LOCK_VODOZAD", kOwn, "<errcode=14><lock=1>", {"ShowSetFailure 14"}},
        {"another's lock refused", Role::Plain, "LOCK_VODOZAD", kCarol, "<errcode=14><lock=1>", {}},
        {"free discussion",
         Role::Plain,
         "SET_CHAT_MODE",
         kCarol,
         "<chatmode=1><errcode=15>",
         {"ShowNotice 会议讨论进入自由讨论模式"}},
        {"discussion closed",
         Role::Plain,
         "SET_CHAT_MODE",
         kCarol,
         "<chatmode=0><errcode=15>",
         {"ShowNotice 会议讨论退出自由讨论模式"}},
        {"own mode refused", Role::Plain, "SET_CHAT_MODE", kOwn, "<chatmode=1><errcode=17>", {"ShowSetFailure 17"}},
        {"another's mode refused", Role::Plain, "SET_CHAT_MODE", kBob, "<chatmode=1><errcode=17>", {}},
        {"data lock at a member without a role",
         Role::Plain,
         "LOCK_DATA_VODOZAD",
         kCarol,
         "<errcode=18><lock=1>",
         {"LockWhiteboard 1", "LockCoBrowse 1"}},
        {"data lock at the chair", Role::Chair, "LOCK_DATA_VODOZAD", kCarol, "<errcode=18><lock=1>", {}},
        {"own data lock refused",
         Role::Plain,
         "LOCK_DATA_VODOZAD",
         kOwn,
         "<errcode=20><lock=1>",
         {"ShowSetFailure 20"}},
        {"own broadcast",
         Role::Plain,
         "BROCAST_AUDIOVIDEO",
         kCarol,
         "<memberid=1001>",
         {"SetLocalAudioSending 1", "SetLocalVideoSending 1", "SortMembers"}},
        {"own video broadcast",
         Role::Plain,
         "BROCAST_VIDEO",
         kCarol,
         "<memberid=1001>",
         {"SetLocalVideoSending 1", "SortMembers"}},
        {"member's audio broadcast",
         Role::Plain,
         "BROCAST_AUDIO",
         kCarol,
         "<memberid=1002>",
         {"ReceiveMemberAudio 1002", "SortMembers"}},
        {"member's broadcast",
         Role::Plain,
         "BROCAST_AUDIOVIDEO",
         kCarol,
         "<memberid=1002>",
         {"ReceiveMemberAudioVideo 1002", "SortMembers"}},
        {"own broadcast ends", Role::Plain, "STOP_BROCAST", kCarol, "<memberid=1001>", {"SortMembers"}},
        {"member's broadcast ends",
         Role::Plain,
         "STOP_BROCAST",
         kCarol,
         "<memberid=1002>",
         {"CloseMemberAV 1002 0", "SortMembers"}},
        {"own chair", Role::Plain, "SET_HOST_MAN", kCarol, "<memberid=1001>", {"OnOwnChairChanged 1", "SortMembers"}},
        {"own chair ends",
         Role::Chair,
         "STOP_HOST_MAN",
         kCarol,
         "<memberid=1001>",
         {"OnOwnChairChanged 0", "SortMembers"}},
        {"member's chair", Role::Plain, "SET_HOST_MAN", kCarol, "<memberid=1002>", {"SortMembers"}},
        {"chair claim refused",
         Role::Plain,
         "SET_HOST_MAN",
         kOwn,
         "<errcode=1><memberid=1001>",
         {"ShowNotice 主持人密码错误。"}},
        {"speaker named",
         Role::Plain,
         "SET_SPOKEN_MAN",
         kCarol,
         "<memberid=1002>",
         {"ReceiveMemberAudioVideo 1002", "SortMembers"}},
        {"own floor granted",
         Role::Plain,
         "ACCEPT_SPOKEN_MAN",
         kCarol,
         "<memberid=1001>",
         {"SetLocalAudioSending 1", "SetLocalVideoSending 1", "SortMembers"}},
        {"speaker removed",
         Role::Plain,
         "STOP_SPOKEN_MAN",
         kCarol,
         "<memberid=1002>",
         {"CloseMemberAVs 1002", "SortMembers"}},
        {"floor asked of a manager", Role::Creator, "APPLY_SPOKEN_MAN", kBob, "", {"ShowRequest 0 1002"}},
        {"floor asked of a member without a role", Role::Plain, "APPLY_SPOKEN_MAN", kBob, "", {}},
        {"floor refused", Role::Plain, "REJECT_SPOKEN_MAN", kCarol, "", {"ShowNotice u1003拒绝了您的会议发言请求"}},
        {"invitation accepted", Role::Plain, "ACCEPT_INVITATION", kBob, "", {"ShowNotice u1002已经接受了您的会议邀请"}},
        {"invitation accepted by a stranger", Role::Plain, "ACCEPT_INVITATION", kStranger, "", {}},
        {"invitation refused by a stranger",
         Role::Plain,
         "REJECT_INVITATION",
         kStranger,
         "",
         {"ShowNotice u1005拒绝了您的会议邀请"}},
        {"announcement", Role::Plain, "AFFICHE", kCarol, "<color=255><text=hello>", {"ShowAnnouncement hello 255"}},
        {"layout from another", Role::Plain, "SET_VODOZAD_TMTYPE", kCarol, "<tmtype=9>", {"SetTMType 9"}},
        {"own layout echoed", Role::Chair, "SET_VODOZAD_TMTYPE", kOwn, "<tmtype=9>", {}},
        {"layout none chosen", Role::Plain, "SET_VODOZAD_TMTYPE", kCarol, "<tmtype=250>", {}},
        {"layout that is no template", Role::Plain, "SET_VODOZAD_TMTYPE", kCarol, "<tmtype=40>", {}},
        {"audio count", Role::Plain, "VODOZAD_AUDIO_COUNT", kBob, "<audiocount=3>", {"SetMemberAudioCount 1002 3"}},
        {"video count", Role::Plain, "VODOZAD_VIDEO_COUNT", kBob, "<videocount=2>", {"SetMemberVideoCount 1002 2"}},
        {"co-browsing opens", Role::Plain, "OPEN_IESYNC", kCarol, "", {"OpenCoBrowse"}},
        {"co-browsing closes", Role::Plain, "CLOSE_IESYNC", kCarol, "", {"CloseCoBrowse"}},
        {"chat line", Role::Plain, "VODOZAD_MESSAGE", kBob, "<msg=hi>", {"OnChatPacket 1002"}},
        {"newcomer", Role::Plain, "JOIN_VODOZAD", kStranger, "<memberid=1005>", {"SetChatMembers 1002 1003 1005"}},
        {"newcomer while creator",
         Role::Creator,
         "JOIN_VODOZAD",
         kStranger,
         "<memberid=1005>",
         {"SendLiveTo 1005", "SetChatMembers 1002 1003 1005"}},
        {"member already inside", Role::Plain, "JOIN_VODOZAD", kBob, "<memberid=1002>", {}},
        {"refused join of another", Role::Plain, "JOIN_VODOZAD", kStranger, "<errcode=6><memberid=1005>", {}},
        {"member leaves", Role::Plain, "LEAVE_VODOZAD", kBob, "", {"CloseMemberAVs 1002", "SetChatMembers 1003"}},
        {"media-file channel",
         Role::Plain,
         "MEMBER_RUN_ITEM",
         kBob,
         "<channelindex=10000><channeltype=1>",
         {"OpenMemberMedia 1002"}},
        {"capture channel", Role::Plain, "MEMBER_RUN_ITEM", kBob, "<channelindex=0><channeltype=0>", {}},
        {"channel of a stranger", Role::Plain, "MEMBER_RUN_ITEM", kStranger, "<channelindex=10000><channeltype=1>", {}},
        {"audio relay moved",
         Role::Plain,
         "AUDIO_ADDRESS_CHANGE",
         kBob,
         "<channelindex=0><ip0=9><port=5000>",
         {"SetMemberAudioAddress 1002 0 9:5000"}},
        {"video relay of a stranger",
         Role::Plain,
         "VIDEO_ADDRESS_CHANGE",
         kStranger,
         "<channelindex=0><ip0=9><port=5000>",
         {"SetMemberVideoAddress 1005 0 9:5000"}},
        {"channel withdrawn",
         Role::Plain,
         "DELETE_MEMBER_RUN_ITEM",
         kBob,
         "<channelindex=10000>",
         {"CloseMemberAV 1002 10000"}},
        {"channel of a stranger withdrawn", Role::Plain, "DELETE_MEMBER_RUN_ITEM", kStranger, "<channelindex=0>", {}},
        {"own whiteboard control",
         Role::Plain,
         "USER_DATA",
         kCarol,
         "<memberid=1001><subcmd=CTL_WB>",
         {"OnWhiteboardControl 1", "ShowNotice 您已经被授于会议白板控制权限。"}},
        {"own whiteboard control withdrawn",
         Role::Plain,
         "USER_DATA",
         kCarol,
         "<memberid=1001><subcmd=NO_CTL_WB>",
         {"OnWhiteboardControl 0", "ShowNotice 您已经被取消会议白板控制权限。"}},
        {"own co-browsing control",
         Role::Plain,
         "USER_DATA",
         kCarol,
         "<memberid=1001><subcmd=CTL_IE>",
         {"OnCoBrowseControl 1", "ShowNotice 您已经被授于协同浏览控制权限。"}},
        {"own co-browsing control withdrawn",
         Role::Plain,
         "USER_DATA",
         kCarol,
         "<memberid=1001><subcmd=NO_CTL_IE>",
         {"OnCoBrowseControl 0", "ShowNotice 您已经被取消协同浏览控制权限。"}},
        {"tab from another",
         Role::Plain,
         "USER_DATA",
         kCarol,
         "<subcmd=COMMAND_SYNC_TAB_INDEX><tabindex=1><wndindex=3>",
         {"SetTabIndex 3 1"}},
        {"own tab echoed",
         Role::Chair,
         "USER_DATA",
         kOwn,
         "<subcmd=COMMAND_SYNC_TAB_INDEX><tabindex=1><wndindex=3>",
         {}},
        {"co-browsing data", Role::Plain, "USER_DATA", kCarol, "<subcmd=COMMAND_IESYNC_DATA>", {"OnCoBrowsePacket"}},
        {"video setting from the creator",
         Role::Plain,
         "USER_DATA",
         kCarol,
         "<deinterlace=1><subcmd=COMMAND_VIDEO_SETTING><videocodec=3><videoframerate=2><videosize=5>",
         {"StoreVideoSetting 352010"}},
        {"video setting from a member without a role",
         Role::Plain,
         "USER_DATA",
         kBob,
         "<subcmd=COMMAND_VIDEO_SETTING><videocodec=3><videosize=5>",
         {}},
        {"video setting beyond the tables",
         Role::Plain,
         "USER_DATA",
         kCarol,
         "<subcmd=COMMAND_VIDEO_SETTING><videocodec=3><videosize=9>",
         {}},
        {"shown video setting",
         Role::Plain,
         "USER_DATA",
         kBob,
         "<subcmd=COMMAND_SEND_VIDEO_SETTING><videosize=4>",
         {"ShowMemberVideoSetting 1002 4"}},
        {"window's own sub-command",
         Role::Plain,
         "USER_DATA",
         kCarol,
         "<fulltm=1><subcmd=COMMAND_SET_FULL_TM>",
         {"OnUserData 1003 COMMAND_SET_FULL_TM"}},
        {"call of an unknown type", Role::Plain, "USER_DATA", kCarol, "<calltype=7><subcmd=PUT_CALL>", {}},
        {"unknown command", Role::Plain, "FLY_AWAY", kCarol, "<memberid=1001>", {}},
        {"room state of a running room",
         Role::Plain,
         "ROOM_RUN_ITEM",
         0,
         "<creatorid=1003><iesyncopen=1><scrn1tmtype=2><text=agenda><wbopen=1>",
         {"SetTMType 2", "OpenWhiteboard", "OpenCoBrowse", "ShowAnnouncement agenda 0", "ShowVodozadTitle",
          "OpenChatPane"}},
        {"room state naming no template",
         Role::Plain,
         "ROOM_RUN_ITEM",
         0,
         "<creatorid=1003><scrn1tmtype=99>",
         {"ShowVodozadTitle", "OpenChatPane"}},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " (" + RoleName(c.role) + ")");
        view.Reset();
        Make();
        Enter(c.role);
        // Left at 0, the receiver would be replaced by the sender, which is 0 as well for a room
        // state, so the own id is passed.
        In(c.cmd, c.from, c.attrs, c.from == 0 ? kOwn : 0);
        // Compares the whole list, so an extra view call or a changed order fails as well as a
        // missing one.
        EXPECT_EQ(view.Lines(), c.lines);
    }
}

// A reply names the value that was asked for even when it was refused, so the errcode has to be
// looked at before the value is stored.
TEST_F(VodozadEngine, RepliesChangeTheRoomStateOnlyWhenDone)
{
    Enter(Role::Plain);
    // Codes 13 and 16 are not the ones for done, so the lock and mode values beside them are not
    // taken over.
    In("LOCK_VODOZAD", kCarol, "<errcode=13><lock=1>");
    In("SET_CHAT_MODE", kCarol, "<chatmode=1><errcode=16>");
    EXPECT_FALSE(engine->IsLocked());
    EXPECT_FALSE(engine->CanChatPrivately());
    // Codes 12, 15 and 18 report the lock, the discussion mode and the data lock as done, each
    // with its own number.
    In("LOCK_VODOZAD", kCarol, "<errcode=12><lock=1>");
    In("SET_CHAT_MODE", kCarol, "<chatmode=1><errcode=15>");
    In("LOCK_DATA_VODOZAD", kCarol, "<errcode=18><lock=1>");
    EXPECT_TRUE(engine->IsLocked());
    EXPECT_TRUE(engine->IsFreeChatMode());
    // Follows from the free discussion mode; the same question was answered false while the mode
    // was still off.
    EXPECT_TRUE(engine->CanChatPrivately());
    EXPECT_TRUE(engine->IsDataLocked());
}

// The refusal names the own user as memberid just as the success does, so the errcode alone keeps
// the flag off.
TEST_F(VodozadEngine, RefusedChairClaimChangesNoFlag)
{
    Enter(Role::Plain);
    In("SET_HOST_MAN", kOwn, "<errcode=1><memberid=1001>");
    EXPECT_FALSE(engine->IsOwnHostMan());
    // Without an errcode the command counts as done.
    In("SET_HOST_MAN", kOwn, "<memberid=1001>");
    EXPECT_TRUE(engine->IsOwnHostMan());
}

// A chair would normally be shown the request. With the pop-up taken, the engine answers for the
// user, so the applicant is not left waiting.
TEST_F(VodozadEngine, FloorRequestWhileThePopUpIsBusyIsRefusedAtOnce)
{
    Enter(Role::Chair);
    view.requestFree = false;
    In("APPLY_SPOKEN_MAN", kBob);
    EXPECT_EQ(view.Lines(), Lines{});
    // The refusal goes to bob, who asked, and to nobody else.
    EXPECT_EQ(Sent(), Lines{"REJECT_SPOKEN_MAN to 1002"});
}

// --- entering ----------------------------------------------------------------

TEST_F(VodozadEngine, CreatorEntryLocksTheDataAreaOnlyWhenItIsOpen)
{
    // Sent without Enter, which would clear the very packets this test is about.
    In("ROOM_RUN_ITEM", 0, "<creatorid=1001><datalock=0>", kOwn);
    EXPECT_EQ(Sent(), (Lines{"LOCK_DATA_VODOZAD to 1001", "BROCAST_AUDIOVIDEO to 1001"}));
    // The creator finds the data area open, so it asks for the lock before it starts its own
    // broadcast.
    EXPECT_EQ(view.sent[0].GetAttrib("lock"), "1");
    EXPECT_EQ(view.sent[1].GetAttrib("memberid"), "1001");
    // Drops the first entry's packets, so the second list shows only what the next state causes.
    view.Clear();
    // A room the creator left locked stays locked at its next entry.
    In("ROOM_RUN_ITEM", 0, "<creatorid=1001><datalock=1>", kOwn);
    // With datalock=1 there is nothing to lock, and the broadcast is the one packet left.
    EXPECT_EQ(Sent(), (Lines{"BROCAST_AUDIOVIDEO to 1001"}));
}

// A room state can come more than once. The view is asked to open the chat pane both times, and
// the own user, who is not the creator, sends nothing.
TEST_F(VodozadEngine, SecondRoomStateLeavesTheDiscussionOpen)
{
    In("ROOM_RUN_ITEM", 0, "<creatorid=1003>", kOwn);
    In("ROOM_RUN_ITEM", 0, "<creatorid=1003>", kOwn);
    Lines lines = view.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "OpenChatPane"), 2);
    EXPECT_TRUE(view.sent.empty());
}

// Before the room state the creator is unknown. An id of 0 must not match that empty value, or a
// missing id would gain the creator's rights.
TEST_F(VodozadEngine, NobodyIsCreatorBeforeTheRoomState)
{
    EXPECT_FALSE(engine->IsCreatorUID(0));
    EXPECT_FALSE(engine->IsCreator());
    // Guards rely on the same check, so an early toggle sends nothing.
    engine->ToggleRoomLock();
    EXPECT_TRUE(view.sent.empty());
}

// --- members and channels ------------------------------------------------------

TEST_F(VodozadEngine, ChannelIsFiledUnderItsSenderAndReplacedWhole)
{
    Enter(Role::Plain);
    // The packet comes from bob but names 1003 as memberid. The sender decides, so the channel is
    // found under 1002 and not under carol.
    In("MEMBER_RUN_ITEM", kBob, "<channelindex=0><memberid=1003><natip=10.0.0.9><scrnindex=1><wndindex=2>");
    EXPECT_TRUE(engine->GetMemberChannel(kBob, 0).has_value());
    EXPECT_FALSE(engine->GetMemberChannel(kCarol, 0).has_value());
    // A new record for index 0 takes the place of the old one, so the positions 1 and 2 do not
    // linger. The 250s are written out because absent ones would read as 0.
    In("MEMBER_RUN_ITEM", kBob, "<channelindex=0><natip=10.0.0.10><scrnindex=250><wndindex=250>");
    auto channel = engine->GetMemberChannel(kBob, 0);
    ASSERT_TRUE(channel);
    EXPECT_EQ(channel->natip, "10.0.0.10");
    EXPECT_EQ(channel->scrnindex, 250);
    EXPECT_EQ(channel->wndindex, 250);

    // Here carol sends and memberid names whose channel is moved, unlike the channel record
    // itself, which belongs to its sender.
    In("SET_AVCHANNEL_POSITION", kCarol, "<channelindex=0><memberid=1002><scrnindex=0><wndindex=4>");
    EXPECT_EQ(engine->GetMemberChannel(kBob, 0)->wndindex, 4);
    // The address goes into the stored channel 0: ip2=7 becomes audiomcuip2 and the port becomes
    // audiomcuport.
    In("AUDIO_ADDRESS_CHANGE", kBob, "<channelindex=0><ip0=5><ip1=6><ip2=7><port=5004>");
    EXPECT_EQ(engine->GetMemberChannel(kBob, 0)->audiomcuport, 5004);
    EXPECT_EQ(engine->GetMemberChannel(kBob, 0)->audiomcuip2, 7u);
    // An address for a channel never announced is not kept.
    In("VIDEO_ADDRESS_CHANGE", kBob, "<channelindex=3><ip0=5><port=5004>");
    // The address alone must not create a channel record.
    EXPECT_FALSE(engine->GetMemberChannel(kBob, 3).has_value());
}

// A sender can announce as many channels as it likes, so the record has to bound itself. Forty are
// announced, index 35 is among those not kept, and the count stops at kMaxChannels.
TEST_F(VodozadEngine, RecordKeepsAtMostThirtyTwoChannels)
{
    Enter(Role::Plain);
    for (int i = 0; i < 40; ++i)
        In("MEMBER_RUN_ITEM", kBob, "<channelindex=" + std::to_string(i) + ">");
    // The pointer leads to the record the engine goes on using, so the later replacement of
    // channel 5 is visible through it.
    auto bob = engine->FindMember(kBob);
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->ChannelCount(), KVVodozadUser::kMaxChannels);
    EXPECT_FALSE(bob->FindChannel(35).has_value());
    // A known channel is still replaced when the table is full.
    In("MEMBER_RUN_ITEM", kBob, "<channelindex=5><natip=1.2.3.4>");
    EXPECT_EQ(bob->FindChannel(5)->natip, "1.2.3.4");
}

// Ending the own broadcast clears the flags and sorts the list again. The view is not told to stop
// local sending or to close a member's media, as it is for the broadcast of another member.
TEST_F(VodozadEngine, OwnBroadcastStopOnlyResetsTheOwnState)
{
    Enter(Role::Plain);
    In("BROCAST_AUDIO", kCarol, "<memberid=1001>");
    EXPECT_TRUE(engine->IsBroadcastingAudio(kOwn));
    // The start has noted its own lines, which would otherwise mix with those of the stop.
    view.Clear();
    In("STOP_BROCAST", kCarol, "<memberid=1001>");
    EXPECT_FALSE(engine->IsBroadcasting(kOwn));
    EXPECT_EQ(view.Lines(), Lines{"SortMembers"});
}

// The leave command is sent from the engine's own call, and the member table is empty as soon as
// it returns.
TEST_F(VodozadEngine, LeavingTheRoomSendsLeaveAndForgetsEveryone)
{
    Enter(Role::Plain);
    engine->LeaveRoom();
    EXPECT_EQ(Sent(), Lines{"LEAVE_VODOZAD to 1001"});
    EXPECT_TRUE(engine->GetMemberList().empty());
}

// --- whiteboard and desktop ------------------------------------------------------

TEST_F(VodozadEngine, OwnWhiteboardCallsEveryMemberAndEachLateJoinerOnce)
{
    // bob and carol are inside and are the two members to be called when the whiteboard opens.
    Enter(Role::Creator);
    // The sender is the own user, so this room command makes the own side the whiteboard's owner.
    // The repeat must neither create a second session nor call the members again.
    In("OPEN_WB", kOwn);
    In("OPEN_WB", kOwn);
    EXPECT_EQ(channels.log.lines, (Lines{"create wb 1001 77", "connect wb"}));
    EXPECT_EQ(Sent(), (Lines{"USER_DATA PUT_CALL to 1002", "USER_DATA PUT_CALL to 1003"}));
    // The call carries the id of the session just created, the 77 in the channel log.
    EXPECT_EQ(view.sent[0].GetAttrib("wbchannelid"), "77");
    view.Clear();
    In("JOIN_VODOZAD", kStranger, "<memberid=1005>");
    // The second join finds 1005 already inside, so only the first one leads to a call.
    In("JOIN_VODOZAD", kStranger, "<memberid=1005>");
    EXPECT_EQ(Sent(), (Lines{"USER_DATA PUT_CALL to 1005"}));

    // The session is not up: an acknowledgement starts it, and its connect
    // notice from a media thread answers every member on this thread.
    view.Clear();
    // bob's acknowledgement is addressed to the own user, who owns the session, and it makes the
    // engine start it.
    In("USER_DATA", kBob, "<subcmd=COMMAND_WB_ACK>", kOwn);
    EXPECT_EQ(channels.log.lines.back(), "start wb");
    // Stands in for the session's media thread: the call has to hand its work to the room's loop
    // and return.
    std::thread media([this] { engine->SendWBAddress(0); });
    media.join();
    // The media thread has finished, but the loop has not been pumped, so nothing may have reached
    // the view yet.
    EXPECT_TRUE(view.sent.empty());
    // The three are bob, carol and the late joiner 1005; the own user gets no address.
    ASSERT_TRUE(WaitUntil(loop, [&] { return view.SentCount() == 3; }));
    EXPECT_EQ(Sent(), (Lines{"USER_DATA COMMAND_WB_SDP to 1002", "USER_DATA COMMAND_WB_SDP to 1003",
                             "USER_DATA COMMAND_WB_SDP to 1005"}));
    EXPECT_EQ(view.sent[0].GetAttrib("port"), "6000");
}

TEST_F(VodozadEngine, MemberWhiteboardFollowsItsOwner)
{
    // The own user is plain and carol owns the whiteboard, so this is the receiving side of the
    // call.
    Enter(Role::Plain);
    In("USER_DATA", kCarol, "<calltype=1><subcmd=PUT_CALL><wbchannelid=41>", kOwn);
    // A second call while the whiteboard exists is ignored: the log shows channel 41 and no trace
    // of 42.
    In("USER_DATA", kCarol, "<calltype=1><subcmd=PUT_CALL><wbchannelid=42>", kOwn);
    In("USER_DATA", kCarol, "<ip0=1><port=6001><subcmd=COMMAND_WB_SDP>", kOwn);
    // The call is started towards its owner first, and the address that arrives later gives it
    // port 6001.
    EXPECT_EQ(channels.log.lines,
              (Lines{"create wb 1003 41", "connect wb", "start wb call 1003", "wb call 1003 to 6001"}));
    EXPECT_EQ(engine->GetWBOwner(), kCarol);
    channels.log.lines.clear();
    // The owner's leaving ends the whiteboard without a CLOSE_WB.
    In("LEAVE_VODOZAD", kCarol);
    EXPECT_FALSE(engine->HasRoomWB());
    // The call is released before the session it belongs to, and the session is deleted last.
    EXPECT_EQ(channels.log.lines, (Lines{"release wb call 1003", "release wb", "delete wb"}));
    // The member's media and the whiteboard are closed before the chat list is set to those who
    // remain, here bob alone.
    EXPECT_EQ(view.Lines(), (Lines{"CloseMemberAVs 1003", "CloseWhiteboard", "SetChatMembers 1002"}));
}

TEST_F(VodozadEngine, FailedCreationLeavesNoWhiteboardAndCallsNobody)
{
    // These channels create nothing. They are declared before the engine that refers to them, so
    // they outlive it.
    CNoVodozadChannels none;
    // A second engine on the same view; the fixture's own one gets no commands in this test and
    // adds no notes.
    CVodozadImpl bare(view, loop, none);
    bare.Init(kOwn, kRoom);
    // bob has to be inside, or the empty list of calls at the end would prove nothing.
    CCmdPacket join = Command("JOIN_VODOZAD", kBob, "<memberid=1002>");
    bare.OnCommand(join);
    // The own user becomes creator, and datalock=1 leaves no lock to ask for.
    CCmdPacket state = Command("ROOM_RUN_ITEM", 0, "<creatorid=1001><datalock=1>", kOwn);
    bare.OnCommand(state);
    view.Clear();
    CCmdPacket open = Command("OPEN_WB", kOwn, "");
    bare.OnCommand(open);
    EXPECT_FALSE(bare.HasRoomWB());
    // The pane is still opened for the command, although no session stands behind it.
    EXPECT_EQ(view.Lines(), Lines{"OpenWhiteboard"});
    EXPECT_TRUE(view.sent.empty());
}

// The first block of screen data travels inside the call, so a viewer has it before any desktop
// connection is up.
TEST_F(VodozadEngine, DesktopShareStartsOnceAndCarriesItsFirstData)
{
    Enter(Role::Creator);
    // The view hands this out as the share's first data; with an empty block no share is made, as
    // the next test shows.
    view.desktopBlock.assign(300, 'x');
    In("OPEN_DESKTOP", kOwn);
    // The repeat must not start a second server or call bob and carol twice.
    In("OPEN_DESKTOP", kOwn);
    EXPECT_EQ(Sent(), (Lines{"USER_DATA PUT_CALL to 1002", "USER_DATA PUT_CALL to 1003"}));
    std::uint32_t length = 0;
    view.sent[0].GetAttribDT(length);
    // The whole block of 300 bytes is in the call.
    EXPECT_EQ(length, 300u);
    EXPECT_EQ(view.Lines(), Lines{"StartDesktopServer"});
    view.Clear();
    In("CLOSE_DESKTOP", kOwn);
    EXPECT_FALSE(engine->HasRoomDesktop());
    EXPECT_EQ(view.Lines(), Lines{"StopDesktopServer"});
}

// The view has no first block here. The room state still records the desktop as open, since that
// is what the command says, but no share exists and nobody is called.
TEST_F(VodozadEngine, DesktopWithoutFirstDataSharesNothing)
{
    Enter(Role::Creator);
    In("OPEN_DESKTOP", kOwn);
    EXPECT_TRUE(engine->GetRoomState().desktopopen);
    EXPECT_FALSE(engine->HasRoomDesktop());
    EXPECT_TRUE(view.sent.empty());
}

TEST_F(VodozadEngine, ViewerCallMadeFromTheSharersBlock)
{
    Enter(Role::Plain);
    // Built by hand because In takes attribute text only, and the block has to be added as binary
    // data.
    CCmdPacket call = Command("USER_DATA", kCarol, "<calltype=2><desktopchannelid=51><subcmd=PUT_CALL>", kOwn);
    call.PutAttribDT("abcd", 4);
    engine->OnCommand(call);
    In("USER_DATA", kCarol, "<port=6002><subcmd=COMMAND_DESKTOP_SDP>", kOwn);
    // The block of 4 bytes is handed over before the call is started, and port 6002 from the later
    // address comes last.
    EXPECT_EQ(channels.log.lines, (Lines{"create desktop 1003 51", "connect desktop", "desktop block 4",
                                         "start desktop call 1003", "desktop call 1003 to 6002"}));
}

// --- threads -------------------------------------------------------------------

TEST_F(VodozadEngine, MediaThreadKeepsARecordItsMemberLeft)
{
    // A media thread may hold a member's record while the room thread removes that member. The two
    // promises force exactly this order instead of leaving it to chance.
    Enter(Role::Plain);
    In("MEMBER_RUN_ITEM", kBob, "<channelindex=0><natip=10.0.0.9>");
    std::promise<void> held;
    std::promise<void> left;
    std::string natip;
    std::thread media([&] {
        // The shared pointer keeps the record alive once the table has dropped it.
        std::shared_ptr<KVVodozadUser> bob = engine->FindMember(kBob);
        held.set_value();
        left.get_future().wait();
        // The member is gone from the table; the record is still whole.
        natip = bob->GetChannelNATIP(0).value_or("");
        // Writing must work on the removed record too; nobody reads this address afterwards.
        bob->SetAudioAddress(0, tagVodozadRelay{1, 2, 3, 4});
    });
    // Waits until the media thread has its pointer; if bob left first, FindMember would find
    // nothing.
    held.get_future().wait();
    In("LEAVE_VODOZAD", kBob);
    EXPECT_FALSE(engine->FindMember(kBob));
    left.set_value();
    // The text is written by the other thread, so it is read only after the join.
    media.join();
    EXPECT_EQ(natip, "10.0.0.9");
}

// The view belongs to the room's thread, so calls from another thread may only queue their work in
// its loop.
TEST_F(VodozadEngine, MediaThreadControlCallsRunOnTheRoomThread)
{
    Enter(Role::Plain);
    std::thread media([this] {
        engine->PostDesktopClosed();
        engine->SendCmdPacket(CVodozadCommand::UserData("COMMAND_DESKTOP_ACK", kOwn, kCarol, kRoom));
    });
    media.join();
    // The thread is done and the loop has not run, so both calls must still be waiting.
    EXPECT_TRUE(view.Lines().empty());
    EXPECT_EQ(view.SentCount(), 0u);
    // Waits for the packet, which was queued second; by then the notice of the closed desktop has
    // been noted as well.
    ASSERT_TRUE(WaitUntil(loop, [&] { return view.SentCount() == 1; }));
    EXPECT_EQ(view.Lines(), Lines{"OnDesktopClosed"});
}

// A queued call can outlast the engine it was meant for, and must then do nothing.
TEST_F(VodozadEngine, ControlCallsStillQueuedWhenTheRoomEndsAreDropped)
{
    Enter(Role::Plain);
    std::thread media([this] { engine->PostDesktopClosed(); });
    media.join();
    // The engine ends with the call still in the queue, before the loop has had a turn.
    engine.reset();
    // Runs what is queued; the view outlives the engine and would note a call that still got
    // through.
    loop.RunPending();
    EXPECT_TRUE(view.Lines().empty());
}

}  // namespace

namespace {

TEST_F(VodozadEngine, PublicAddressIsTheHostsDottedTextAsANumber)
{
    view.natip = "10.0.0.7";
    EXPECT_EQ(engine->GetNATIP(), 0x0A000007u);
    view.natip = "not an address";
    EXPECT_EQ(engine->GetNATIP(), 0u);
}

}  // namespace
