// Every received command: the notification it produces and the thread it
// arrives on (N: the select-loop thread that received the frame, U: the
// thread that called Connect), and what the client sends back by itself.
// Signed in as user 1001, with the group and department managers obtained.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RouterFixture.h"

namespace {

// One row of the table: a frame to feed in, and the most it may cause, which is one notification
// and one frame sent back. A second notification or a second reply fails the row, so each row
// describes the whole visible effect of its command.
struct DispatchCase {
    const char* received;      // text form; "vud" last as the server sorts it
    const char* notification;  // null: none
    // Compared only when notification is set. Rows without a notification still carry 'U', but
    // nothing looks at it.
    char thread;
    // Text form with the attributes in the order the packet writes them, since the test compares
    // whole strings.
    const char* sent;          // null: nothing sent back
};

// The rows run in order against one router and one session, so what an earlier row leaves behind
// is there for the later ones. The same cmd can mean different things under different vud values:
// DELETE_GROUP gives OnDeleteFriendGroup(3) under VUD_IM and OnGroupDeleted(7) under VUD_GROUP.
// Arguments stand in the order RecordingNotify prints them, not in packet order: the USER_ITEM row
// has acceptflag first in the frame and last in OnUserItem(1002,bob,3,1004,1). A value the client
// does not take over shows as its default, as with uid=77, which arrives as 0 in OnBulletin.
const DispatchCase kDispatchCases[] = {
    // Login, own record, relays (handled by the router itself).
    {"<cmd=LOGIN><fromuid=1001><ret=0><vud=VUD_IM>", "OnLogin(0,1001)", 'U', nullptr},
    {"<cmd=LOGIN><fromuid=1001><vud=VUD_IM>", "OnLogin(0,1001)", 'U', nullptr},  // no ret: success
    {"<cmd=REG><ret=ok><vud=VUD_IM>", "OnRegister(ok)", 'U', nullptr},
    {"<cmd=LOCAL_USER_INFO><userid=1001><username=alice><vud=VUD_IM>", "OnLocalUserInfo(1001,alice)", 'U', nullptr},
    {"<cmd=LOCAL_NAT_ADDR><natip=3232235778><natport=4000><vud=VUD_IM>", nullptr, 'U', nullptr},
    {"<cmd=MCU_ITEM><ip0=10.0.0.1><ip1=10.0.0.2><ip2=10.0.0.3><port=5000><vud=VUD_IM>", "OnMCUList()", 'U',
     nullptr},
    {"<cmd=SEARCH_FRIEND><userid=1002><username=bob><vud=VUD_IM>", "OnSearchFriend(1002,bob)", 'U', nullptr},
    {"<cmd=GET_PICTURE><userid=1002><vud=VUD_IM>", "OnPicture(1002,GET_PICTURE)", 'U', nullptr},

    // The IM command manager.
    {"<acceptflag=1><cmd=USER_ITEM><groupid=3><invitatorid=1004><userid=1002><username=bob><vud=VUD_IM>",
     "OnUserItem(1002,bob,3,1004,1)", 'N', nullptr},
    {"<cmd=DELETE_FRIEND><userid=1002><vud=VUD_IM>", "OnDeleteFriend(1002)", 'U', nullptr},
    {"<cmd=GROUP_ITEM><groupid=3><groupname=Friends><vud=VUD_IM>", "OnFriendGroupItem(3,Friends)", 'N', nullptr},
    {"<cmd=DELETE_GROUP><groupid=3><vud=VUD_IM>", "OnDeleteFriendGroup(3)", 'U', nullptr},
    {"<cmd=UPDATE_FRIEND_GROUP><groupid=3><userid=1002><vud=VUD_IM>", "OnUpdateFriendGroup(1002,3)", 'U', nullptr},
    {"<cmd=PUT_AVCALL><fromuid=1002><touid=1001><vud=VUD_IM>", "OnPutAVCall(1002)", 'U', nullptr},
    {"<cmd=ACCEPT_AVCALL><fromuid=1002><touid=1001><vud=VUD_IM>", "OnAcceptAVCall(1002)", 'U', nullptr},
    {"<cmd=REJECT_AVCALL><fromuid=1002><touid=1001><vud=VUD_IM>", "OnRejectAVCall(1002)", 'U', nullptr},
    {"<cmd=HANGUP_AVCALL><fromuid=1002><touid=1001><vud=VUD_IM>", "OnHangupAVCall(1002)", 'U', nullptr},
    {"<cmd=USER_DATA><fromuid=1002><subcmd=13><touid=1001><vud=VUD_IM>", "OnUserData(1002,13)", 'U', nullptr},
    {"<cmd=MESSAGE><fromuid=1002><text=hi><touid=1001><vud=VUD_IM>", "OnMessage(1002,hi)", 'U', nullptr},
    {"<cmd=SET_THEME><fromuid=1002><theme=away><vud=VUD_IM>", "OnSetTheme(1002,away)", 'U', nullptr},
    {"<cmd=UPDATE_USER_STATUS><fromuid=1002><status=3><vud=VUD_IM>", "OnUserStatus(1002,3)", 'U', nullptr},
    {"<cmd=FETCH_LEAVEWORD><fromuid=1002><msg=call me><time=1700000000><vud=VUD_IM>",
     "OnLeaveWord(1002,1700000000,call me)", 'U', nullptr},
    {"<cmd=HAS_BULLETIN><vud=VUD_IM>", nullptr, 'U', "<cmd=FETCH_BULLETIN><fromuid=1001><touid=1001><vud=VUD_IM>"},
    {"<cmd=FETCH_BULLETIN><fromuid=1002><fromusername=bob><groupid=0><msg=hello><time=5><touid=1001><type=1>"
     "<uid=77><vud=VUD_IM>",
     "OnBulletin(0,1002,bob,hello,1)", 'U', "<cmd=FETCH_BULLETIN><fromuid=1001><touid=1001><vud=VUD_IM>"},
    {"<cmd=TAB_ITEM><flag=1><tabfile=a.htm><tabname=News><taburl=http://x/><uid=4><vud=VUD_IM>",
     "OnTabItem(4,News,http://x/)", 'U', nullptr},
    {"<cmd=REQUEST_ASK><ret=2><userid=1002><vud=VUD_IM>", "OnRequestAsk(2,1002)", 'U', nullptr},
    {"<cmd=FETCH_FRIEND_END><vud=VUD_IM>", "OnFetchFriendEnd()", 'U', nullptr},
    {"<cmd=GET_IPINFO><fromuid=1002><ipinfo=Beijing><vud=VUD_IM>", "OnIPInfo(1002,Beijing)", 'U', nullptr},
    {"<cmd=GET_MEMO><muserid=1002><vud=VUD_IM>", "OnMemo(1002,GET_MEMO)", 'U', nullptr},
    {"<cmd=ADD_TEMP_FRIEND><friendid=1009><ret=success><vud=VUD_IM>", "OnAddTempFriend(success,1009)", 'U',
     nullptr},
    {"<cmd=GET_P2PFILE><count=0><searchid=7><startrow=0><vud=VUD_IM>", "OnP2PFileList(0)", 'U', nullptr},
    {"<cmd=GET_P2PSOURCE><filehash=h1><sourceid=1003><username=carol><vud=VUD_IM>", "OnP2PSource(1003,h1,carol)",
     'U', nullptr},
    {"<cmd=GET_P2PDIR_END><vud=VUD_IM>", "OnP2PDirEnd(GET_P2PDIR_END)", 'U', nullptr},
    {"<cmd=SEARCH_P2PFILE><vud=VUD_IM>", "OnSearchP2PFile(SEARCH_P2PFILE)", 'U', nullptr},
    {"<cmd=GET_P2PDIR><vud=VUD_IM>", "OnP2PDir(GET_P2PDIR)", 'U', nullptr},
    {"<cmd=GET_P2PUSER><filehash=h1><userid=1003><username=carol><vud=VUD_IM>", "OnP2PUser(h1,1003,carol)", 'U',
     nullptr},
    {"<cmd=LOCAL_PRIVILEGE><vud=VUD_IM>", "OnIMCommand(LOCAL_PRIVILEGE)", 'U', nullptr},

    // Vodozad rooms.
    {"<cmd=ADD_VODOZAD_MEMBER><errcode=0><memberid=1003><vodozadid=12><vud=VUD_VODOZAD>",
     "OnAddVodozadMember(0,12,1003)", 'U', nullptr},
    {"<cmd=ADD_VODOZAD><errcode=4><vud=VUD_VODOZAD>", "OnAddVodozad(4)", 'U', nullptr},
    {"<cmd=MODIFY_VODOZAD><errcode=0><fromuid=1003><vodozad=12><vodozadname=Weekly><vud=VUD_VODOZAD>",
     "OnModifyVodozad(0,1003,12,Weekly)", 'U', nullptr},
    {"<cmd=DELETE_VODOZAD><errcode=0><vodozadid=12><vud=VUD_VODOZAD>", "OnVodozadRemoved(0,12)", 'U', nullptr},
    {"<cmd=DELETE_VODOZAD_MEMBER><errcode=0><userid=1005><vodozadid=12><vud=VUD_VODOZAD>",
     "OnVodozadMemberRemoved(0,12,1005)", 'U', nullptr},
    {"<cmd=VODOZAD_BASE_ITEM_LIST><vodozad=12><vodozadname=Weekly><vud=VUD_VODOZAD>", "OnVodozadList(12,Weekly)",
     'U', nullptr},
    {"<cmd=MEMBER_BASE_ITEM_LIST><memberstatus=1><userid=1003><vodozadid=12><vud=VUD_VODOZAD>",
     "OnVodozadMemberList(1003,12,1)", 'U', nullptr},
    {"<cmd=JOIN_VODOZAD><errcode=0><memberid=1001><vodozadid=12><vud=VUD_VODOZAD>", "OnJoinVodozad(0,12)", 'U',
     nullptr},
    {"<cmd=JOIN_VODOZAD><errcode=0><memberid=1003><vodozadid=12><vud=VUD_VODOZAD>",
     "OnVodozadCommand(JOIN_VODOZAD)", 'U', nullptr},
    // The room record's key is "vodozad": a record keyed "vodozadid" has room 0.
    {"<cmd=VODOZAD_BASE_ITEM><vodozadid=12><vodozadname=Weekly><vud=VUD_VODOZAD>", "OnVodozadItem(0,Weekly)", 'U',
     nullptr},
    {"<cmd=MEMBER_BASE_ITEM><membertype=2><userid=1003><vodozadid=12><vud=VUD_VODOZAD>",
     "OnVodozadMemberItem(1003,12,2)", 'U', nullptr},
    {"<cmd=REJECT_JOIN_VODOZAD><errcode=busy><vud=VUD_VODOZAD>", "OnRejectJoinVodozad(busy)", 'U', nullptr},
    {"<cmd=CREATE_TEMP_VODOZAD><ret=success><vodozadid=30><vud=VUD_VODOZAD>", "OnCreateTempVodozad(success,30)",
     'U', nullptr},
    // A refused room names none, whatever the answer carries.
    {"<cmd=CREATE_TEMP_VODOZAD><ret=failed><vodozadid=30><vud=VUD_VODOZAD>", "OnCreateTempVodozad(failed,0)", 'U',
     nullptr},
    {"<cmd=CREATE_TEMP_VODOZAD><vud=VUD_VODOZAD>", "OnCreateTempVodozad(,0)", 'U', nullptr},
    {"<cmd=INVITE_MEMBER><fromuid=1003><vodozadid=12><vud=VUD_VODOZAD>", "OnVodozadInvite(12,1003)", 'U', nullptr},
    {"<cmd=APPLY_JOIN_VODOZAD><errcode=0><fromuid=1003><username=carol><vodozadid=12><vud=VUD_VODOZAD>",
     "OnApplyJoinVodozad(0,12,1003,carol)", 'U', nullptr},
    {"<cmd=ACCEPT_JOIN_VODOZAD><fromuid=1003><vodozadid=12><vud=VUD_VODOZAD>", "OnAcceptJoinVodozad(12,1003)", 'U',
     nullptr},
    {"<cmd=UPDATE_VODOZAD_STATUS><status=2><vodozadid=12><vud=VUD_VODOZAD>", "OnVodozadStatus(12,2)", 'U',
     nullptr},
    {"<cmd=UPDATE_MEMBER_STATUS><status=1><userid=1003><vodozadid=12><vud=VUD_VODOZAD>",
     "OnVodozadMemberStatus(12,1003,1)", 'U', nullptr},
    {"<cmd=VODOZAD_MESSAGE><vud=VUD_VODOZAD>", "OnVodozadCommand(VODOZAD_MESSAGE)", 'U', nullptr},

    // Work groups.
    {"<cmd=GROUP_ITEM><groupcreator=1001><groupid=7><groupmode=1><groupname=Dev><grouptype=4><vud=VUD_GROUP>",
     "OnGroupItem(7,Dev,1001,4,1)", 'N', nullptr},
    {"<cmd=GROUP_MEMBER_ITEM><groupid=7><membertype=manager><userid=1003><username=carol><vud=VUD_GROUP>",
     "OnGroupMemberItem(7,manager,1003,carol)", 'N', nullptr},
    {"<cmd=GROUP_MSG><groupid=7><text=hi><vud=VUD_GROUP>", "OnGroupMessage(7,hi)", 'U', nullptr},
    {"<cmd=UPDATE_MEMBER_STATUS><fromuid=1003><groupid=7><status=1><vud=VUD_GROUP>", "OnGroupMemberStatus(7,1003,1)",
     'U', nullptr},
    {"<cmd=GROUP_FILE_ITEM><fileid=9><filelength=100><filename=a.doc><filetype=1><groupid=7><memberid=1003>"
     "<parentid=2><vud=VUD_GROUP>",
     "OnGroupFileItem(9,a.doc,100,1003,7,2,1)", 'U', nullptr},
    {"<cmd=GROUP_TYPE_ITEM><parentid=0><typeid=4><typename=Sales><vud=VUD_GROUP>", "OnGroupTypeItem(4,Sales,0)",
     'U', nullptr},
    {"<cmd=DELETE_GROUP><groupid=7><vud=VUD_GROUP>", "OnGroupDeleted(7)", 'U', nullptr},
    {"<cmd=DELETE_GROUP_MEMBER><groupid=7><memberid=1003><vud=VUD_GROUP>", "OnGroupMemberRemoved(7,1003)", 'U',
     nullptr},
    {"<cmd=EXIT_GROUP><fromuid=1005><groupid=7><vud=VUD_GROUP>", "OnGroupMemberRemoved(7,1005)", 'U', nullptr},
    {"<cmd=SET_MEMBER_TYPE><groupid=7><memberid=1003><membertype=manager><vud=VUD_GROUP>",
     "OnGroupMemberType(7,1003,manager)", 'U', nullptr},
    {"<cmd=DELETE_FILE_ITEM><fileid=9><groupid=7><vud=VUD_GROUP>", "OnGroupFileDeleted(7,9)", 'U', nullptr},
    {"<cmd=CREATE_TEMP_GROUP><groupid=0><ret=failed><vud=VUD_GROUP>", "OnTempGroupCreated(failed,0)", 'U', nullptr},
    {"<cmd=SOUND_GROUP_CMD><groupid=7><vud=VUD_GROUP>", "OnGroupSoundCommand(7,SOUND_GROUP_CMD)", 'U', nullptr},
    {"<cmd=SEARCH_GROUP><groupid=8><groupname=QA><vud=VUD_GROUP>", "OnGroupSearchResult(8,QA)", 'U', nullptr},
    {"<cmd=HAS_BULLETIN><vud=VUD_GROUP>", nullptr, 'U',
     "<cmd=FETCH_BULLETIN><fromuid=1001><touid=1001><vud=VUD_GROUP>"},
    {"<cmd=BULLETIN_ITEM><fromuid=1003><groupid=7><msg=join?><type=4><vud=VUD_GROUP>",
     "OnGroupBulletinItem(1003,join?,7)", 'U', "<cmd=FETCH_BULLETIN><fromuid=1001><touid=1001><vud=VUD_GROUP>"},
    {"<cmd=GET_OFFLINE_FILE><vud=VUD_GROUP>", "OnGroupCommand(GET_OFFLINE_FILE)", 'U', nullptr},

    // Departments: all on the select-loop thread.
    {"<cmd=DEPART_ITEM><departid=12><departname=R&D><parentid=0><vud=VUD_DEPART>", "OnDepartItem(12,R&D,0,0)", 'N',
     nullptr},
    {"<cmd=DEPART_MEMBER_ITEM><departid=12><userid=1002><username=bob><vud=VUD_DEPART>",
     "OnDepartMemberItem(12,1002,bob)", 'N', nullptr},
    {"<cmd=UPDATE_MEMBER_STATUS><departid=12><fromuid=1002><status=1><vud=VUD_DEPART>",
     "OnDepartMemberStatus(1002,1,12)", 'N', nullptr},
    {"<cmd=GET_DEPART_LIST><vud=VUD_DEPART>", "OnDepartCommand(GET_DEPART_LIST)", 'N', nullptr},

    // File transfers, monitoring, broadcasts.
    {"<cmd=FILE_LIST><groupid=7><vud=VUD_FS>", "OnGroupFileShareCommand(7,FILE_LIST)", 'N', nullptr},
    {"<cmd=REQUEST_FILE><vud=VUD_FS_IM>", "OnFileShareIMCommand(REQUEST_FILE)", 'N', nullptr},
    {"<cmd=LIST_DIR><vud=VUD_FS_UF>", "OnUserFileCommand(VUD_FS_UF,LIST_DIR)", 'N', nullptr},
    {"<cmd=LIST_DIR><vud=VUD_IM_UF>", "OnUserFileCommand(VUD_IM_UF,LIST_DIR)", 'N', nullptr},
    {"<cmd=CHANNEL_LIST><vud=VUD_MC>", "OnMCCommand(CHANNEL_LIST)", 'U', nullptr},
    {"<cmd=PROGRAM_LIST><vud=VUD_LIVE>", "OnLiveCommand(VUD_LIVE,PROGRAM_LIST)", 'U', nullptr},
    {"<cmd=PROGRAM_LIST><vud=VUD_VOD>", "OnLiveCommand(VUD_VOD,PROGRAM_LIST)", 'U', nullptr},

    // Dropped.
    {"<cmd=PROBE><vud=VUD_P2P>", nullptr, 'U', nullptr},
    {"<cmd=CONNECT><errcode=ok><vud=VUD_C2N>", nullptr, 'U', nullptr},
    {"<cmd=MESSAGE>", nullptr, 'U', nullptr},
};

// Adds nothing to RouterTest, which supplies router, notify, net and the helper steps. It exists
// to give these tests a suite name of their own.
class DispatchTable : public RouterTest {};

// Feeds each row through the router and checks the notification, its thread and the reply. Both
// recorders are emptied before a row, so what is found afterwards belongs to that row alone.
TEST_F(DispatchTable, EveryReceivedCommand)
{
    // Has to come first: net.Command() is the second connection made and is null until the router
    // has created it, and the loop dereferences it for every row.
    ReachCommandServer();
    // The signed-in id decides some rows. JOIN_VODOZAD with memberid 1001 gives
    // OnJoinVodozad(0,12), while the same command with memberid 1003 gives only the general
    // OnVodozadCommand. The bulletin replies also carry 1001 as both fromuid and touid.
    SignIn();
    // Without this call the group rows, and the VUD_FS row too, would produce nothing, as the next
    // test shows. The same notify object serves the router and both managers, so all notifications
    // land in one list.
    router->GetGroupMgr(notify);
    // Needed in the same way for the VUD_DEPART rows.
    router->GetDepartMgr(notify);
    for (const DispatchCase& c : kDispatchCases) {
        // Puts the received text into any failure message; the assertions below are the same lines
        // for every row and would not tell which one failed.
        SCOPED_TRACE(c.received);
        // Drops what signing in or the previous row recorded, since the size check below counts
        // everything in the list.
        notify.Clear();
        // The same for frames: the requests sent while signing in, or the reply of the row before,
        // must not be taken for this row's reply.
        net.Command()->ClearSent();
        Receive(c.received);
        // Comes before the results are read, so that notifications of both threads, 'N' and 'U',
        // are in the list when it is copied.
        Pump();
        // One copy serves all the checks, so the size and the element looked at belong to the same
        // state of the list.
        const std::vector<NotifyCall> calls = notify.Calls();
        if (c.notification) {
            // ASSERT rather than EXPECT, because calls[0] below would be out of range on an empty
            // list. A failure here leaves the whole test, so the rows after it are not run.
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].text, c.notification);
            // The thread is part of the contract: a host may touch its windows directly only in
            // notifications that arrive on its own thread, so moving a command from 'U' to 'N'
            // changes what its handler may do.
            EXPECT_EQ(calls[0].thread, c.thread);
        } else {
            // The streamed text is evaluated only when the check fails, which means the list has
            // an element, so calls[0] is valid there.
            EXPECT_TRUE(calls.empty()) << calls[0].text;
        }
        // Each frame was decoded from the bytes handed to Send and turned back into text, which
        // makes it comparable with the row's string.
        const std::vector<std::string> sent = net.Command()->Sent();
        // Comparing whole vectors demands exactly one frame: a missing reply and a repeated one
        // both fail.
        if (c.sent)
            EXPECT_EQ(sent, std::vector<std::string>{c.sent});
        else
            EXPECT_TRUE(sent.empty());
    }
    // Nothing of the table ended the session.
    Tick();
    // The prefix matches any reason number. Each row cleared the list first, so this looks at the
    // last row and the Tick; a disconnection during an earlier row would already have failed that
    // row as an unexpected call.
    EXPECT_EQ(notify.Count("OnDisconnected"), 0u);
}

// The counterpart of the table: the same kinds of commands, but neither GetGroupMgr nor
// GetDepartMgr has been called, so nobody is there to take them.
TEST_F(DispatchTable, ManagersThatDoNotExistDropTheirCommands)
{
    ReachCommandServer();
    SignIn();
    // In the table GROUP_ITEM arrives on 'N' and GROUP_MSG on 'U', so this pair covers the drop on
    // both delivery paths.
    Receive("<cmd=GROUP_ITEM><groupid=7><vud=VUD_GROUP>");
    Receive("<cmd=GROUP_MSG><groupid=7><vud=VUD_GROUP>");
    // VUD_FS belongs here because its notification, OnGroupFileShareCommand, is one of the group
    // manager's.
    Receive("<cmd=FILE_LIST><groupid=7><vud=VUD_FS>");
    Receive("<cmd=DEPART_ITEM><departid=12><vud=VUD_DEPART>");
    // Gives anything queued for the test's thread the chance to arrive; without it a late
    // notification would go unnoticed.
    Pump();
    // No Clear precedes this check, so it also relies on SignIn leaving the list empty.
    EXPECT_TRUE(notify.Calls().empty());
}

// Covers the two lengths below the minimum, 0 and 1. Neither can come from a CCmdPacket helper, so
// the bytes are handed over raw.
TEST_F(DispatchTable, FramesShorterThanTwoBytesAreDropped)
{
    ReachCommandServer();
    SignIn();
    // Delivered from a second thread, as frames are in real use. The thread is joined before the
    // call returns, so both frames have been handled before Pump.
    OnNetworkThread([&] {
        // Length 0 with a valid pointer, since data() of an empty std::string is not null.
        net.Command()->ReceiveRaw("");
        // The count is given explicitly: std::string("\0") would stop at the terminator and yield
        // length 0, repeating the case above.
        net.Command()->ReceiveRaw(std::string(1, '\0'));
    });
    Pump();
    EXPECT_TRUE(notify.Calls().empty());
}

}  // namespace
