// Every notification of the server client, into recording fakes: which
// receiver gets it, in which order, and on which thread it arrives.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "HostFakes.h"
#include "NotifierFakes.h"
#include "base/HeadlessLoop.h"
#include "shell/host/ServerNotifyDispatch.h"
#include "shell/host/VodozadResults.h"

namespace {

// Has to be the user id that FakeWindow starts with. The fixture does not set it, and the tests
// for the user's own membership depend on the two being equal.
constexpr std::uint32_t kOwn = 100;

// The real dispatcher and the real notifier core run here between recording fakes. The log comes
// first because the fakes refer to it, and sharing one log makes the order between receivers
// visible. The client keeps a list of its own, so requests to the server are checked in
// client.calls and not in log.
struct DispatchFixture : ::testing::Test {
    CallLog log;
    FakeSession session{log};
    FakeWindow window{log};
    FakeContacts contacts{log};
    FakeVodozad vodozad{log};
    FakeP2P p2p{log};
    FakeMc mc{log};
    FakeCast cast{log};
    FakeWorkLog workLog{log};
    FakeSysMsg sysMsg{log};
    FakeBandWidth bandWidth{log};
    FakeFileShare fileShare{log};
    CPluginSet plugins;
    CRecordingClient client;
    CHeadlessLoop loop;
    FakeNotifierView view;
    CServerNotifyDispatch dispatch{session, window, contacts, vodozad, plugins};
    CVodozadNotifierCore notifier{loop, dispatch, view};

    DispatchFixture()
    {
        plugins.p2p = &p2p;
        plugins.mc = &mc;
        plugins.cast = &cast;
        plugins.workLog = &workLog;
        plugins.sysMsg = &sysMsg;
        plugins.bandWidth = &bandWidth;
        contacts.fileShare = &fileShare;
        window.client = &client;
        // The size decides what a click means. On a skin 200 wide and 100 high the tests use (183,
        // 5), near the top right corner, for the close box, and points such as (100, 50) for the
        // body.
        notifier.SetSkinSize(200, 100);
        // The notifier is built on the dispatcher and the dispatcher needs the notifier, so one
        // direction has to be joined up after both exist. It must be done before the first
        // OnVodozadInvite.
        dispatch.SetNotifier(&notifier);
    }
};

// The sender inside the packet is 7, while the tests pass 9 as the separate user argument. An
// expected entry with 9 therefore proves that the argument was used and not the packet's own
// field.
CCmdPacket Packet(const std::string& vud, const std::string& cmd)
{
    return CCmdPacket(vud, cmd, 7, kOwn);
}

// One notification and the complete log it should leave. The call gets the fixture by reference,
// because the table is built outside the test and has to work on the objects of the running one.
struct SlotRow {
    int slot;
    const char* name;
    char thread;  // 'U' user-interface thread, 'N' network thread
    std::function<void(DispatchFixture&)> call;
    // Compared with the whole log, so a missing, an additional or a reordered entry fails the row.
    std::vector<std::string> expected;
};

std::vector<SlotRow> SlotTable()
{
    using F = DispatchFixture;
    // The rows run one after another on the same fixture. Only the log is cleared between them, so
    // what a row puts into the fakes, such as a room in the tree or a relay address, is still
    // there for the later rows.
    std::vector<SlotRow> rows = {
        {0, "OnConnected", 'U', [](F& f) { f.dispatch.OnConnected(); }, {"session.OnConnected"}},
        {1, "OnDisconnected", 'U', [](F& f) { f.dispatch.OnDisconnected(2); }, {"session.OnDisconnected 2"}},
        {2, "OnLogin", 'U', [](F& f) { f.dispatch.OnLogin(0, kOwn); }, {"session.OnLogin 0 100"}},
        {3, "OnLocalUserInfo", 'U',
         [](F& f) {
             tagUserInfo i;
             i.userid = kOwn;
             f.dispatch.OnLocalUserInfo(i);
         },
         {"session.OnLocalUserInfo 100"}},
        {4, "OnVodozadMemberStatus", 'U', [](F& f) { f.dispatch.OnVodozadMemberStatus(5, 9, 1); },
         {"vodozad.UpdateMemberStatus 5 9 1", "vodozad.OnVodozadMemberStatus 5 9 1"}},
        {6, "OnPicture", 'U',
         [](F& f) {
             auto p = Packet("VUD_IM", "GET_PICTURE");
             f.dispatch.OnPicture(9, p);
         },
         {"contacts.OnPicture 9"}},
        {7, "OnRegister", 'U', [](F& f) { f.dispatch.OnRegister("ok"); }, {"session.OnRegister ok"}},
        {8, "OnVodozadList", 'U',
         [](F& f) {
             tagVodozadBaseItem i;
             i.vodozadid = 5;
             f.dispatch.OnVodozadList(i);
         },
         {"vodozad.TreeAddOrUpdateRoom 5"}},
        {9, "OnVodozadMemberList", 'U',
         [](F& f) {
             tagVodozadMemberItem i;
             i.userid = 9;
             f.dispatch.OnVodozadMemberList(i);
         },
         {"vodozad.TreeAddOrUpdateMember 9"}},
        {10, "OnAddVodozad", 'U', [](F& f) { f.dispatch.OnAddVodozad(31); }, {"window.ShowTaskbarNotice"}},
        {11, "OnAddVodozadMember", 'U', [](F& f) { f.dispatch.OnAddVodozadMember(33, 5, 9); },
         {"window.ShowTaskbarNotice"}},
        {12, "OnSearchFriend", 'U',
         [](F& f) {
             tagUserInfo i;
             i.userid = 9;
             f.dispatch.OnSearchFriend(i);
         },
         {"window.AddSearchResult 9"}},
        {13, "OnVodozadCommand", 'U',
         [](F& f) {
             auto p = Packet("VUD_VODOZAD", "X");
             f.dispatch.OnVodozadCommand(p);
         },
         {"vodozad.OnVodozadCommand X"}},
        {14, "OnJoinVodozad", 'U', [](F& f) { f.dispatch.OnJoinVodozad(0, 5); }, {"vodozad.OpenVodozadRoom 5"}},
        {15, "OnModifyVodozad", 'U',
         [](F& f) {
             tagVodozadBaseItem i;
             i.vodozadid = 5;
             // Code 8 reports a successful change. The tree is updated first, and the notice
             // follows because the change was made by the own user; RoomAnswersShowTheirNotices
             // has the case of another user, with no notice.
             f.dispatch.OnModifyVodozad(8, kOwn, i);
         },
         {"vodozad.TreeAddOrUpdateRoom 5", "window.ShowTaskbarNotice"}},
        {16, "OnVodozadRemoved", 'U', [](F& f) { f.dispatch.OnVodozadRemoved(21, 5); }, {"vodozad.TreeRemoveRoom 5"}},
        {17, "OnVodozadMemberRemoved", 'U', [](F& f) { f.dispatch.OnVodozadMemberRemoved(26, 5, 9); },
         {"vodozad.TreeRemoveMember 5 9"}},
        {18, "OnVodozadItem", 'U',
         [](F& f) {
             tagVodozadBaseItem i;
             i.vodozadid = 5;
             f.dispatch.OnVodozadItem(i);
         },
         {"vodozad.OnVodozadItem 5"}},
        {19, "OnVodozadMemberItem", 'U',
         [](F& f) {
             tagVodozadMemberItem i;
             i.userid = 9;
             f.dispatch.OnVodozadMemberItem(i);
         },
         {"vodozad.OnVodozadMemberItem 9"}},
        {20, "OnApplyJoinVodozad", 'U', [](F& f) { f.dispatch.OnApplyJoinVodozad(38, 5, 9, "bob"); },
         {"vodozad.OnApplyJoinVodozad 5 9 bob"}},
        {21, "OnAcceptJoinVodozad", 'U',
         [](F& f) {
             tagVodozadBaseItem room;
             room.vodozadid = 5;
             room.pass = "pw";
             // The accepted user joins with the password kept in the tree, so the room must be
             // there first. It stays for the later rows, and the temporary room in row 46, also
             // number 5, is still expected to be joined with an empty password.
             f.vodozad.tree[5] = room;
             f.dispatch.OnAcceptJoinVodozad(5, 9);
         },
         {"window.JoinVodozad 5 pw"}},
        {22, "OnRejectJoinVodozad", 'U', [](F& f) { f.dispatch.OnRejectJoinVodozad("busy"); },
         {"window.ShowTaskbarNotice"}},
        {23, "OnMCUList", 'U',
         [](F& f) {
             f.client.hasMcu = true;
             f.client.mcu[0] = 0x0A000001;
             f.client.mcuPort = 9000;
             f.dispatch.OnMCUList();
         },
         {"p2p.SetNATServer 167772161 9000", "vodozad.OnMCUList", "bandwidth.SetServer 10.0.0.1 9000"}},
        {24, "OnVodozadStatus", 'U', [](F& f) { f.dispatch.OnVodozadStatus(5, 2); },
         {"vodozad.TreeSetRoomStatus 5 2", "vodozad.OnVodozadStatus 5 2"}},
        {25, "OnUserItem", 'N',
         [](F& f) {
             tagUSER_ITEM i;
             i.userid = 9;
             // Group 0 is the default group. Only its friends are also added to the window's list;
             // NonDefaultGroupFriendIsNotListed shows the same call with group 4.
             i.groupid = 0;
             f.dispatch.OnUserItem(i);
         },
         {"contacts.OnUserItem 9", "window.AddDefaultGroupFriend 9"}},
        {26, "OnDeleteFriend", 'U', [](F& f) { f.dispatch.OnDeleteFriend(9); }, {"contacts.OnDeleteFriend 9"}},
        {27, "OnFriendGroupItem", 'N',
         [](F& f) {
             tagContactGroupItem i;
             f.dispatch.OnFriendGroupItem(i);
         },
         {"contacts.OnFriendGroupItem"}},
        {28, "OnDeleteFriendGroup", 'U', [](F& f) { f.dispatch.OnDeleteFriendGroup(3); },
         {"contacts.OnDeleteFriendGroup 3"}},
        {29, "OnUpdateFriendGroup", 'U', [](F& f) { f.dispatch.OnUpdateFriendGroup(9, 3); },
         {"contacts.OnUpdateFriendGroup 9 3"}},
        {30, "OnPutAVCall", 'U', [](F& f) { f.dispatch.OnPutAVCall(9); }, {"contacts.OnPutAVCall 9"}},
        {31, "OnAcceptAVCall", 'U', [](F& f) { f.dispatch.OnAcceptAVCall(9); }, {"contacts.OnAcceptAVCall 9"}},
        {32, "OnRejectAVCall", 'U', [](F& f) { f.dispatch.OnRejectAVCall(9); }, {"contacts.OnRejectAVCall 9"}},
        {33, "OnHangupAVCall", 'U', [](F& f) { f.dispatch.OnHangupAVCall(9); }, {"contacts.OnHangupAVCall 9"}},
        {34, "OnUserData", 'U',
         [](F& f) {
             auto p = Packet("VUD_IM", "USER_DATA");
             // The sub-command decides the receiver: 4 is left to the contacts, while 13 would go
             // to the peer-to-peer plug-in.
             p.PutAttribUL("subcmd", 4);
             f.dispatch.OnUserData(9, p);
         },
         {"contacts.OnUserData 9"}},
        {35, "OnMessage", 'U',
         [](F& f) {
             auto p = Packet("VUD_IM", "MESSAGE");
             p.PutAttrib("msg", "hello");
             f.dispatch.OnMessage(9, p);
         },
         {"contacts.OnMessage 9"}},
        {36, "OnSetTheme", 'U', [](F& f) { f.dispatch.OnSetTheme(9, "t"); }, {"contacts.OnSetTheme 9 t"}},
        {37, "OnUserStatus", 'U', [](F& f) { f.dispatch.OnUserStatus(9, 1); }, {"contacts.OnUserStatus 9 1"}},
        {38, "OnLeaveWord", 'U', [](F& f) { f.dispatch.OnLeaveWord(9, 0, "later"); }, {"contacts.OnLeaveWord 9"}},
        {39, "OnBulletin", 'U',
         [](F& f) {
             tagBULLETIN_ITEM i;
             f.dispatch.OnBulletin(i);
         },
         {"contacts.OnBulletin"}},
        {40, "OnTabItem", 'U',
         [](F& f) {
             tagTAB_ITEM i;
             f.dispatch.OnTabItem(i);
         },
         {"contacts.OnTabItem"}},
        {41, "OnRequestAsk", 'U', [](F& f) { f.dispatch.OnRequestAsk(1, 9); }, {"contacts.OnRequestAsk 1 9"}},
        {42, "OnFetchFriendEnd", 'U',
         [](F& f) {
             // A user to open a conversation with once the friends are loaded. The contacts are
             // told of the end of the list first and asked to open the session after that.
             f.window.handoverUser = 9;
             f.dispatch.OnFetchFriendEnd();
         },
         {"contacts.OnFetchFriendEnd", "contacts.OpenSessionById 9"}},
        {43, "OnIPInfo", 'U', [](F& f) { f.dispatch.OnIPInfo(9, "x"); }, {"contacts.OnIPInfo 9"}},
        {44, "OnMemo", 'U',
         [](F& f) {
             auto p = Packet("VUD_IM", "GET_MEMO");
             f.dispatch.OnMemo(9, p);
         },
         {"contacts.OnMemo 9"}},
        {45, "OnAddTempFriend", 'U', [](F& f) { f.dispatch.OnAddTempFriend("success", 9); },
         {"contacts.OnAddTempFriend success 9"}},
        {46, "OnCreateTempVodozad", 'U', [](F& f) { f.dispatch.OnCreateTempVodozad("success", 5); },
         {"window.JoinVodozad 5 "}},
        {47, "OnCheckVersion", 'N', [](F& f) { EXPECT_FALSE(f.dispatch.OnCheckVersion("2.0")); },
         {"session.OnCheckVersion 2.0"}},
        {48, "OnP2PFileList", 'U',
         [](F& f) {
             std::list<tagP2P_FILE_ITEM> l(2);
             // The result depends on the file-sharing object: true with one present, false
             // without, as AbsentPluginsAndClientMakeSlotsDoNothing checks.
             EXPECT_TRUE(f.dispatch.OnP2PFileList(l));
         },
         {"fileshare.OnP2PFileList 2"}},
        {49, "OnP2PSource", 'U', [](F& f) { f.dispatch.OnP2PSource(3, "h", "bob"); },
         {"fileshare.OnP2PSource 3 h bob"}},
        {50, "OnLogText", 'U', [](F& f) { f.dispatch.OnLogText(L"x", true); }, {"session.OnLogText 1"}},
        {51, "OnP2PDirEnd", 'U',
         [](F& f) {
             auto p = Packet("VUD_P2P", "X");
             f.dispatch.OnP2PDirEnd(p);
         },
         {"fileshare.OnP2PDirEnd"}},
        {52, "OnSearchP2PFile", 'U',
         [](F& f) {
             auto p = Packet("VUD_P2P", "X");
             f.dispatch.OnSearchP2PFile(p);
         },
         {"fileshare.OnSearchResult"}},
        {53, "OnP2PDir", 'U',
         [](F& f) {
             auto p = Packet("VUD_P2P", "X");
             f.dispatch.OnP2PDir(p);
         },
         {"fileshare.OnP2PDir"}},
        {54, "OnP2PUser", 'U',
         [](F& f) {
             tagUserInfo u;
             u.userid = 9;
             f.dispatch.OnP2PUser("h", u);
         },
         {"fileshare.OnP2PUser h 9"}},
        {55, "OnIMCommand", 'U',
         [](F& f) {
             // A command that no plug-in claims ends up with the contacts.
             auto p = Packet("VUD_IM", "SOMETHING");
             f.dispatch.OnIMCommand(p);
         },
         {"contacts.OnIMCommand SOMETHING"}},
        {56, "OnFileShareIMCommand", 'N',
         [](F& f) {
             auto p = Packet("VUD_IM", "X");
             f.dispatch.OnFileShareIMCommand(p);
         },
         {"contacts.OnFileShareIMCommand"}},
        {57, "OnUserFileCommand", 'N',
         [](F& f) {
             auto p = Packet("VUD_IM", "X");
             f.dispatch.OnUserFileCommand(p);
         },
         {"contacts.OnUserFileCommand"}},
        {58, "OnMCCommand", 'U',
         [](F& f) {
             auto p = Packet("VUD_MC", "MC_LIST");
             f.dispatch.OnMCCommand(p);
         },
         {"mc.OnPacket MC_LIST"}},
        {59, "OnLiveCommand", 'U',
         [](F& f) {
             auto p = Packet("VUD_LIVE", "X");
             // Both receivers get the same packet, the broadcast centre before the room.
             f.dispatch.OnLiveCommand(p);
         },
         {"cast.OnServerCommand VUD_LIVE", "vodozad.OnLiveCommand VUD_LIVE"}},
        {60, "OnC2SServer", 'U', [](F& f) { f.dispatch.OnC2SServer("1.2.3.4", 80); },
         {"session.OnC2SServer 1.2.3.4 80"}},
    };
    return rows;
}

}  // namespace

TEST_F(DispatchFixture, EverySlotReachesItsReceiver)
{
    // Slot 5, the invitation, has its own tests below; every other slot of
    // the notify interface is one row.
    const auto rows = SlotTable();
    std::vector<int> slots;
    for (const auto& row : rows)
        slots.push_back(row.slot);
    std::vector<int> all;
    // Builds 0 to 60 without 5, which is 60 numbers. The table has to give exactly these in this
    // order, so a row that is missing, doubled or out of place stops the test before any
    // notification is made.
    for (int slot = 0; slot <= 60; ++slot) {
        if (slot != 5)
            all.push_back(slot);
    }
    ASSERT_EQ(slots, all);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.slot) + " " + row.name);
        log.clear();
        row.call(*this);
        EXPECT_EQ(log, row.expected);
        if (row.thread == 'N') {
            // Network-thread slots touch no window; the default-group list is
            // the one shared structure they may append to.
            for (const auto& entry : log) {
                if (entry.rfind("window.", 0) == 0) {
                    // A result of 0 means that the entry begins with this text. Any other window
                    // call from the network thread fails here.
                    EXPECT_EQ(entry.rfind("window.AddDefaultGroupFriend", 0), 0u) << entry;
                }
            }
        }
    }
}

TEST_F(DispatchFixture, AbsentPluginsAndClientMakeSlotsDoNothing)
{
    plugins = CPluginSet{};
    contacts.fileShare = nullptr;
    window.client = nullptr;
    auto p = Packet("VUD_LIVE", "X");
    dispatch.OnMCCommand(p);
    dispatch.OnLiveCommand(p);
    // The broadcast centre is missing, but the room still gets its share of the live command.
    EXPECT_EQ(log, (CallLog{"vodozad.OnLiveCommand VUD_LIVE"}));
    log.clear();
    std::list<tagP2P_FILE_ITEM> l;
    EXPECT_FALSE(dispatch.OnP2PFileList(l));
    dispatch.OnP2PDir(p);
    dispatch.OnMCUList();
    auto data = Packet("VUD_IM", "USER_DATA");
    // Peer signalling without a peer-to-peer plug-in is dropped. It must not fall back to the
    // contacts, who would take it for ordinary user data.
    data.PutAttribUL("subcmd", 13);
    dispatch.OnUserData(9, data);
    EXPECT_TRUE(log.empty());
}

TEST_F(DispatchFixture, PeerSignallingNeverReachesContacts)
{
    auto p = Packet("VUD_IM", "USER_DATA");
    p.PutAttribUL("subcmd", 13);
    dispatch.OnUserData(9, p);
    EXPECT_EQ(log, (CallLog{"p2p.OnP2PCommand USER_DATA"}));
}

TEST_F(DispatchFixture, OfflineStatusReachesContactsTwiceAndPeerManagerOnce)
{
    // Status 0 means offline and brings two more calls after the normal one. Row 37 of the slot
    // table sends status 1 and expects the first call alone.
    dispatch.OnUserStatus(9, 0);
    EXPECT_EQ(log, (CallLog{"contacts.OnUserStatus 9 0", "contacts.OnUserOffline 9", "p2p.OnUserOffline 9"}));
}

TEST_F(DispatchFixture, ErpNoticesCarryTheirSenderAndGoNowhereElse)
{
    struct Row {
        std::string text;
        bool erp;
        std::string payload;
    };
    // The mark is the percent sign followed by the back quote, at the very start. "%`order 42"
    // leaves "order 42" as payload, and the mark alone is still a notice with an empty payload.
    // One character of it, or the two in reverse, makes an ordinary message.
    const Row rows[] = {
        {"%`order 42", true, "order 42"},
        {"%`", true, ""},
        {"%", false, ""},
        {"`%x", false, ""},
        {"plain", false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Slot 35 is a message to a user who is online and slot 38 one left for later. Both have
        // to follow the same rule.
        for (int slot : {35, 38}) {
            log.clear();
            // The fake collects the texts of all rows, so without this the check for exactly one
            // text would fail from the second notice on.
            window.erpTexts.clear();
            if (slot == 35) {
                auto p = Packet("VUD_IM", "MESSAGE");
                p.PutAttrib("msg", row.text);
                dispatch.OnMessage(9, p);
            } else {
                dispatch.OnLeaveWord(9, 0, row.text);
            }
            if (row.erp) {
                EXPECT_EQ(log, (CallLog{"window.ShowErpNotice 9 " + row.payload}));
                ASSERT_EQ(window.erpTexts.size(), 1u);
                // Notices carry a text that begins with the fixed sentence and also names the
                // sender, here user 9.
                EXPECT_NE(window.erpTexts[0].find(L"用户9"), std::wstring::npos);
                EXPECT_EQ(window.erpTexts[0].rfind(L"有Erp信息，请点击获取", 0), 0u);
            } else {
                EXPECT_EQ(log, (CallLog{slot == 35 ? "contacts.OnMessage 9" : "contacts.OnLeaveWord 9"}));
            }
        }
    }
}

TEST_F(DispatchFixture, ImCommandsGoToTheirPlugins)
{
    struct Row {
        const char* cmd;
        std::string expected;
    };
    // The match is on the full command name. The first two belong to the work log, the next two to
    // the system messages, and the rest goes to the contacts.
    const Row rows[] = {
        {"GET_WORKLOG", "worklog.OnPacket GET_WORKLOG"},
        {"WORK_LOG", "worklog.OnPacket WORK_LOG"},
        {"GET_SYSMSG_LIST", "sysmsg.OnPacket GET_SYSMSG_LIST"},
        {"GET_SYSMSG", "sysmsg.OnPacket GET_SYSMSG"},
        {"OTHER", "contacts.OnIMCommand OTHER"},
    };
    for (const auto& row : rows) {
        log.clear();
        auto p = Packet("VUD_IM", row.cmd);
        dispatch.OnIMCommand(p);
        EXPECT_EQ(log, (CallLog{row.expected})) << row.cmd;
    }
    log.clear();
    // The dispatcher handles this one itself: it writes the privilege into the window's user
    // record and passes the two counts on, 4 and 1 in that order. No other receiver sees it.
    auto p = Packet("VUD_IM", "LOCAL_PRIVILEGE");
    p.PutAttrib("privilege", "admin");
    p.PutAttribUL("nicely", 4);
    p.PutAttribUL("badly", 1);
    dispatch.OnIMCommand(p);
    EXPECT_EQ(window.localUser.privilege, "admin");
    EXPECT_EQ(log, (CallLog{"window.SetPairCounts 4 1"}));
}

// Null means that there is no fixed text for the code. That covers silent successes such as 0 and
// 26, numbers outside the table such as 65535, and 33, whose notice names the user and is made by
// OnAddVodozadMember. Success is not silent throughout: 8 and 31 have texts.
TEST(VodozadResultTexts, CodesToTextsSuccessSilent)
{
    struct Row {
        std::uint16_t code;
        const wchar_t* text;  // null: nothing shown
    };
    const Row rows[] = {
        {0, nullptr},
        {1, L"由于未知原因，无法进入该会议室"},
        {5, L"您已经在该会议室中"},
        {7, L"不能同时进入多个会议室"},
        {8, L"会议室信息更新成功"},
        {11, L"您不是该会议室创建者，更新会议室信息失败"},
        {12, nullptr},
        {21, nullptr},
        {22, L"由于未知原因，删除会议室失败"},
        {25, L"该会议室正在使用中，请先关闭该会议室"},
        {26, nullptr},
        {29, L"不能删除自己"},
        {31, L"创建会议室成功，请您等待管理员审核..."},
        {33, nullptr},
        {36, L"添加的用户已经是会议室成员"},
        {38, nullptr},
        {41, L"该会议室不是开放会议室"},
        {44, L"您已经在该会议室中"},
        {45, nullptr},
        {65535, nullptr},
    };
    for (const auto& row : rows) {
        const wchar_t* got = VodozadResultText(row.code);
        if (row.text == nullptr) {
            EXPECT_EQ(got, nullptr) << row.code;
        } else {
            // A wide string must not be made from a null pointer, so a missing text is replaced by
            // a readable mark and the row fails cleanly.
            EXPECT_EQ(std::wstring(got ? got : L"(none)"), row.text) << row.code;
        }
    }
    // The rows above are only samples. Counting the codes from 0 to 60 that have a text also
    // catches one that was added or lost between them.
    int shown = 0;
    for (int code = 0; code <= 60; ++code)
        shown += VodozadResultText(static_cast<std::uint16_t>(code)) != nullptr;
    EXPECT_EQ(shown, 31);  // every row of the result table, and nothing else
}

TEST_F(DispatchFixture, RoomAnswersShowTheirNotices)
{
    struct Row {
        const char* what;
        std::function<void(DispatchFixture&)> call;
        // An empty list states that no notice may appear.
        std::vector<std::wstring> notices;
    };
    const std::vector<Row> rows = {
        {"member added: own user", [](DispatchFixture& f) { f.dispatch.OnAddVodozadMember(33, 5, kOwn); },
         {L"您已经被添加为会议室成员"}},
        {"member added: other", [](DispatchFixture& f) { f.dispatch.OnAddVodozadMember(33, 5, 9); },
         {L"用户9已经被添加为会议室成员"}},
        {"member already in", [](DispatchFixture& f) { f.dispatch.OnAddVodozadMember(36, 5, 9); },
         {L"添加的用户已经是会议室成员"}},
        {"reject", [](DispatchFixture& f) { f.dispatch.OnRejectJoinVodozad("reject"); }, {L"您的加入会议室申请被拒绝"}},
        {"wait", [](DispatchFixture& f) { f.dispatch.OnRejectJoinVodozad("wait"); }, {L"你已提出申请，等待对方回应"}},
        {"busy", [](DispatchFixture& f) { f.dispatch.OnRejectJoinVodozad("busy"); }, {L"对方忙，请稍后再试"}},
        {"unknown rejection", [](DispatchFixture& f) { f.dispatch.OnRejectJoinVodozad("??"); },
         {L"您的加入会议室申请未被接受"}},
        {"failed temporary room", [](DispatchFixture& f) { f.dispatch.OnCreateTempVodozad("failed", 0); },
         {L"由于未知原因，创建临时会议室失败"}},
        {"modified by another", [](DispatchFixture& f) {
             tagVodozadBaseItem i;
             // The code is the success code 8 again, but user 9 made the change, so the own user
             // is told nothing.
             f.dispatch.OnModifyVodozad(8, 9, i);
         },
         {}},
        {"join refused", [](DispatchFixture& f) { f.dispatch.OnJoinVodozad(6, 5); }, {L"该会议室被锁定"}},
        {"join refused for its password", [](DispatchFixture& f) {
             // The window reports that it has dealt with the refusal as a password matter. Code 1
             // has a text of its own, and showing that as well would tell the user twice.
             f.window.refusalIsPassword = true;
             f.dispatch.OnJoinVodozad(1, 5);
         },
         {}},
        {"second room", [](DispatchFixture& f) {
             // The server's answer is success, yet the user is already in a room, so the
             // dispatcher shows the text that belongs to code 7.
             f.vodozad.inVodozad = true;
             f.dispatch.OnJoinVodozad(0, 5);
         },
         {L"不能同时进入多个会议室"}},
        {"apply refused", [](DispatchFixture& f) { f.dispatch.OnApplyJoinVodozad(41, 5, 9, "x"); },
         {L"该会议室不是开放会议室"}},
        {"remove refused", [](DispatchFixture& f) { f.dispatch.OnVodozadRemoved(24, 5); },
         {L"您不是该会议室创建者，不能删除该会议室"}},
    };
    for (const auto& row : rows) {
        // Rows change these flags, so they are put back before each one. A leftover inVodozad or
        // refusalIsPassword would alter the answer of a later row.
        window.notices.clear();
        window.refusalIsPassword = false;
        vodozad.inVodozad = false;
        row.call(*this);
        EXPECT_EQ(window.notices, row.notices) << row.what;
    }
}

TEST_F(DispatchFixture, OwnRemovalFromOpenRoomLeavesItAndDropsTheRoom)
{
    vodozad.inVodozad = true;
    vodozad.openId = 5;
    // Room 5 is open, so the user first leaves it and then the whole room goes from the tree. When
    // another member is removed, as in row 17, only that member's entry goes.
    dispatch.OnVodozadMemberRemoved(26, 5, kOwn);
    EXPECT_EQ(log, (CallLog{"window.ExitVodozadRoom", "vodozad.TreeRemoveRoom 5"}));
    log.clear();
    // Room 6 is not the open one, so there is nothing to leave and only the tree changes.
    dispatch.OnVodozadMemberRemoved(26, 6, kOwn);
    EXPECT_EQ(log, (CallLog{"vodozad.TreeRemoveRoom 6"}));
}

TEST_F(DispatchFixture, FailedRoomOpenIsReleased)
{
    vodozad.openResult = false;
    dispatch.OnJoinVodozad(0, 5);
    // A room that failed to open is still closed, so that whatever the attempt had set up is given
    // back.
    EXPECT_EQ(log, (CallLog{"vodozad.OpenVodozadRoom 5", "vodozad.CloseVodozadRoom"}));
}

TEST_F(DispatchFixture, AcceptedJoinWithoutTreeRoomUsesEmptyPassword)
{
    dispatch.OnAcceptJoinVodozad(77, 9);
    // The blank at the end of the entry is the separator before the password, which is empty
    // because room 77 is not in the tree.
    EXPECT_EQ(log, (CallLog{"window.JoinVodozad 77 "}));
}

TEST_F(DispatchFixture, NonDefaultGroupFriendIsNotListed)
{
    tagUSER_ITEM i;
    i.userid = 9;
    i.groupid = 4;
    dispatch.OnUserItem(i);
    EXPECT_EQ(log, (CallLog{"contacts.OnUserItem 9"}));
}

TEST_F(DispatchFixture, EmptyRelayRingChangesNothing)
{
    // GetFirstMCU now returns -1 and leaves the address unset. The dispatcher has to stop at once,
    // or the plug-ins and the room would be given an address that means nothing.
    client.hasMcu = false;
    dispatch.OnMCUList();
    EXPECT_TRUE(log.empty());
}

// --- the invitation road ---

TEST_F(DispatchFixture, InvitationWhileInRoomIsRefusedUnseen)
{
    // The dispatcher answers the inviter by itself. The notifier stays idle and no window is
    // placed, so the user in the room is not disturbed.
    vodozad.inVodozad = true;
    dispatch.OnVodozadInvite(5, 9);
    EXPECT_EQ(client.calls, (std::vector<std::string>{"RejectInvitation 5 9"}));
    EXPECT_TRUE(notifier.IsIdle());
    EXPECT_TRUE(view.placed.empty());
}

TEST_F(DispatchFixture, InvitationShowsTheNotifierAndClickAccepts)
{
    dispatch.OnVodozadInvite(5, 9);
    EXPECT_FALSE(notifier.IsIdle());
    EXPECT_EQ(notifier.GetText(), L"    用户9邀请您参加会议室，请点击此处参加该会议室。");
    EXPECT_EQ(notifier.GetTitle(), L"会议室邀请");
    // A click on the body, away from the close box, accepts. The answer carries the room and
    // inviter of the shown invitation, and the notifier is idle again straight after it.
    notifier.OnLeftButtonUp(100, 50);
    EXPECT_EQ(client.calls, (std::vector<std::string>{"AcceptInvitation 5 9"}));
    EXPECT_TRUE(notifier.IsIdle());
}

TEST_F(DispatchFixture, AcceptWhileInRoomOrWithoutClientSendsNothing)
{
    dispatch.OnVodozadInvite(5, 9);
    // The user enters a room after the invitation came up, so the state has to be checked again at
    // the click and not only on arrival. Neither an acceptance nor a refusal is sent.
    vodozad.inVodozad = true;
    notifier.OnLeftButtonUp(100, 50);
    EXPECT_TRUE(client.calls.empty());
    // Needed for the second half: with the flag still set, the next invitation would be refused on
    // arrival and not shown.
    vodozad.inVodozad = false;
    dispatch.OnVodozadInvite(6, 9);
    window.client = nullptr;
    // The close box normally sends a refusal. With no client there is nowhere to send it, but the
    // notifier must still close and become idle.
    notifier.OnLeftButtonUp(183, 5);
    EXPECT_TRUE(client.calls.empty());
    EXPECT_TRUE(notifier.IsIdle());
}

TEST_F(DispatchFixture, SecondInvitationQueuesBehindTheShownOne)
{
    dispatch.OnVodozadInvite(5, 9);
    dispatch.OnVodozadInvite(6, 10);
    EXPECT_TRUE(client.calls.empty());
    // The shown invitation does not count as queued, so two invitations leave one waiting.
    EXPECT_EQ(notifier.QueuedCount(), 1u);
    notifier.OnLeftButtonUp(183, 5);  // the close box declines the first
    EXPECT_EQ(client.calls, (std::vector<std::string>{"RejectInvitation 5 9"}));
    // Declining the first brings up the second at once, with its own room, inviter and text. The
    // next click must therefore answer for 6 and 10 and not for the earlier pair.
    EXPECT_EQ(notifier.GetVodozadId(), 6u);
    EXPECT_EQ(notifier.GetText(), L"    用户10邀请您参加会议室，请点击此处参加该会议室。");
    notifier.OnLeftButtonUp(50, 30);
    EXPECT_EQ(client.calls.back(), "AcceptInvitation 6 10");
}

TEST_F(DispatchFixture, FullQueueRefusesTheNewInvitation)
{
    dispatch.OnVodozadInvite(1, 9);
    // The first invitation is on show, so ids from 2 up to kMaxQueued + 1 fill exactly the waiting
    // places, and none of them is refused.
    for (std::uint32_t id = 2; id < 2 + CVodozadNotifierCore::kMaxQueued; ++id)
        dispatch.OnVodozadInvite(id, 9);
    EXPECT_TRUE(client.calls.empty());
    // One too many. The new invitation is the one turned away, by a refusal to its inviter, and
    // those already waiting keep their places.
    dispatch.OnVodozadInvite(99, 9);
    EXPECT_EQ(client.calls, (std::vector<std::string>{"RejectInvitation 99 9"}));
}
