// Every sending operation of the server client, its group manager and its
// department manager, with the text form of the one packet it puts on the
// command connection. Signed in as user 1001.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>

#include "RouterFixture.h"

namespace {

// Checks the wire text of client requests with a table of rows, where a row pairs a lambda calling
// one operation with the exact packet text it must put on the command connection. One loop runs
// the rows in order over a single signed-in session and clears the recorded sends before each, so
// the rows share the session's state but not its output. Expected texts list their attributes in
// alphabetical order, whatever order the caller filled them in. The remaining tests cover what the
// table takes for granted: when sending starts at all, and which record sets the sender id.
struct SendCase {
    const char* name;
    std::function<void(IKVMTC2S&, IGroupMgrC&, IDepartMgrC&)> op;
    const char* expected;
};

// The numbers all differ from one another and so do the texts, so two swapped fields would show up
// in the ModifyVodozad row. Only creatorid equals the signed-in id 1001; the AddVodozad row, with
// creatorid=0 beside fromuid=1001, shows that it comes from the record and not from the session.
tagVodozadBaseItem Weekly()
{
    tagVodozadBaseItem item;
    // Travels as vodozad=12 in the add and modify requests, while the join, invitation and delete
    // requests name the same id vodozadid. The two spellings are part of the expected text and
    // cannot be unified here alone.
    item.vodozadid = 12;
    item.vodozadname = "Weekly";
    item.vodozadtitle = "Status";
    item.vodozadmode = 1;
    item.creatorid = 1001;
    item.creatornickname = "Alice";
    item.userlectureid = 1003;
    item.vodozadtype = 2;
    item.vodozadstatus = 3;
    item.vodozadnumber = 20;
    item.starttime = 100;
    item.endtime = 200;
    item.pass = "room";
    item.hostpass = "chair";
    item.reserved = 99;  // never travels
    return item;
}

// Used by AddGroup and ModifyGroup, whose requests differ in one attribute besides cmd: groupid=7
// appears only in the modify text, so an id set on a record to be added is left out.
tagGROUP_ITEM Dev()
{
    tagGROUP_ITEM item;
    item.groupid = 7;
    item.groupname = "Dev";
    item.grouptype = 4;
    item.groupbulletin = "b";
    item.grouptheme = "t";
    item.groupcreator = 1001;  // not part of the requests
    return item;
}

// Makes the argument for operations that take a packet from the caller. Most texts passed here
// leave out cmd, fromuid and vud, so the expected text shows what the operation adds. The two PING
// rows bring their own cmd because those operations pass a packet through as it is.
CCmdPacket Built(const std::string& text)
{
    return Packet(text);
}

// The whole text is compared, so a new attribute in a request breaks its row until it is added at
// its sorted place. Look at touid when adding a row: many requests carry the own id there and name
// the other user in userid, while others put the other user's id straight into touid.
const SendCase kSendCases[] = {
    {"Login", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.Login("alice", "secret", "demo", "2.0.1", ""); },
     "<cmd=LOGIN><domain=demo><fromuid=0><random=><touid=0><username=alice><userpass=secret><version=2.0.1>"
     "<vud=VUD_IM>"},
    {"Register",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) {
         // Fields left at their defaults still travel, as empty text or 0. Both ids are expected
         // as 0 here and in the Login row although the session is already signed in, and the rows
         // that follow expect 1001 again, so neither call may disturb the stored id.
         tagUserInfo info;
         info.username = "bob";
         info.nickname = "Bob";
         info.password = "pw";
         info.domain = "demo";
         info.privilege = "admin";  // the host's own field never travels
         c.Register(info);
     },
     "<birthday=><cmd=REG><depart=><domain=demo><education=><email=><fromuid=0><gender=><ipinfo=><job=><mobile=>"
     "<nickname=Bob><onlinedays=0><onlinetoday=0><password=pw><postalcode=><province=><region=><showemail=0>"
     "<status=0><streetaddr=><telephone=><theme=><title=><touid=0><userid=0><username=bob><version=><vud=VUD_IM>"},
    {"UploadPicture",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) {
         // The caller supplies only imgmd5; cmd, both ids and vud are added to the same packet.
         CCmdPacket p = Built("<imgmd5=abc>");
         // These three bytes do not show in the expected text, so the row says nothing about
         // whether they were sent.
         p.PutAttribDT("PNG", 3);
         c.UploadPicture(p);
     },
     "<cmd=UPLOAD_PICTURE><fromuid=1001><imgmd5=abc><touid=1001><vud=VUD_IM>"},
    {"DeletePicture", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.DeletePicture(); },
     "<cmd=DELETE_PICTURE><fromuid=1001><touid=1001><vud=VUD_IM>"},
    {"GetPicture", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.GetPicture(1002, "abc"); },
     "<cmd=GET_PICTURE><fromuid=1001><imgmd5=abc><touid=1001><userid=1002><vud=VUD_IM>"},
    {"AddVodozadMember", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.AddVodozadMember(12, 1003, 2); },
     "<cmd=ADD_VODOZAD_MEMBER><fromuid=1001><membertype=2><touid=1003><vodozadid=12><vud=VUD_VODOZAD>"},
    {"GetVodozadList", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.GetVodozadList(); },
     "<cmd=GET_VODOZAD_LIST><fromuid=1001><touid=1001><vud=VUD_VODOZAD>"},
    {"AddVodozad default record",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.AddVodozad(tagVodozadBaseItem()); },
     "<cmd=ADD_VODOZAD><creatorid=0><creatornickname=><endtime=0><fromuid=1001><hostpass=><pass=><starttime=0>"
     "<touid=1001><userlectureid=0><vodozad=0><vodozadmode=0><vodozadname=><vodozadnumber=0><vodozadstatus=1>"
     "<vodozadtitle=><vodozadtype=0><vud=VUD_VODOZAD>"},
    {"ModifyVodozad", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.ModifyVodozad(Weekly()); },
     "<cmd=MODIFY_VODOZAD><creatorid=1001><creatornickname=Alice><endtime=200><fromuid=1001><hostpass=chair>"
     "<pass=room><starttime=100><touid=1001><userlectureid=1003><vodozad=12><vodozadmode=1><vodozadname=Weekly>"
     "<vodozadnumber=20><vodozadstatus=3><vodozadtitle=Status><vodozadtype=2><vud=VUD_VODOZAD>"},
    {"SendPacket unchanged",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) {
         // 5 is not the signed-in id and touid is absent. The same text must come out, which shows
         // that SendPacket neither corrects the sender nor fills in a recipient; the caller has to
         // do both.
         CCmdPacket p = Built("<cmd=PING><fromuid=5><vud=VUD_MC>");
         c.SendPacket(p);
     },
     "<cmd=PING><fromuid=5><vud=VUD_MC>"},
    {"SearchFriend",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) {
         // The caller gives just the search terms. The own id is added as touid, which the group
         // manager's SearchGroup does not do.
         CCmdPacket p = Built("<username=bob>");
         c.SearchFriend(p);
     },
     "<cmd=SEARCH_FRIEND><fromuid=1001><touid=1001><username=bob><vud=VUD_IM>"},
    {"JoinVodozad", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.JoinVodozad(12); },
     "<cmd=JOIN_VODOZAD><fromuid=1001><touid=1001><vodozadid=12><vud=VUD_VODOZAD>"},
    {"JoinVodozad (typed password, blanks and case kept)",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.JoinVodozad(12, "Room pass"); },
     "<cmd=JOIN_VODOZAD><fromuid=1001><pass=Room pass><touid=1001><vodozadid=12><vud=VUD_VODOZAD>"},
    {"AcceptInvitation", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.AcceptInvitation(12, 1003); },
     "<cmd=ACCEPT_INVITATION><fromuid=1001><touid=1003><vodozadid=12><vud=VUD_VODOZAD>"},
    {"RejectInvitation", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.RejectInvitation(12, 1003); },
     "<cmd=REJECT_INVITATION><fromuid=1001><touid=1003><vodozadid=12><vud=VUD_VODOZAD>"},
    {"DropVodozad", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.DropVodozad(12); },
     "<cmd=DELETE_VODOZAD><fromuid=1001><touid=1001><vodozadid=12><vud=VUD_VODOZAD>"},
    {"DropVodozadMember", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.DropVodozadMember(12, 1005); },
     "<cmd=DELETE_VODOZAD_MEMBER><fromuid=1001><touid=1001><userid=1005><vodozadid=12><vud=VUD_VODOZAD>"},
    {"ApplyJoinVodozad", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.ApplyJoinVodozad(12, "alice"); },
     "<cmd=APPLY_JOIN_VODOZAD><fromuid=1001><touid=1001><username=alice><vodozadid=12><vud=VUD_VODOZAD>"},
    {"AddFriend", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.AddFriend(1002, 3, "hello"); },
     "<cmd=ADD_FRIEND><fromuid=1001><groupid=3><message=hello><touid=1002><vud=VUD_IM>"},
    {"AcceptFriend (message before group)",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.AcceptFriend(1002, "hello", 3); },
     "<cmd=ACCEPT_FRIEND><fromuid=1001><groupid=3><message=hello><touid=1002><vud=VUD_IM>"},
    {"RejectFriend", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.RejectFriend(1002, "no"); },
     "<cmd=REJECT_FRIEND><fromuid=1001><message=no><touid=1002><vud=VUD_IM>"},
    {"DeleteFriend", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.DeleteFriend(1002); },
     "<cmd=DELETE_FRIEND><fromuid=1001><touid=1002><vud=VUD_IM>"},
    {"FetchFriendList", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.FetchFriendList(); },
     "<cmd=FETCH_FRIEND_LIST><fromuid=1001><touid=1001><vud=VUD_IM>"},
    {"AddFriendGroup", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.AddFriendGroup("Work"); },
     "<cmd=ADD_GROUP><fromuid=1001><groupname=Work><touid=1001><vud=VUD_IM>"},
    {"FetchFriendGroupList", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.FetchFriendGroupList(); },
     "<cmd=FETCH_GROUP_LIST><fromuid=1001><touid=1001><vud=VUD_IM>"},
    {"DeleteFriendGroup", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.DeleteFriendGroup(3); },
     "<cmd=DELETE_GROUP><fromuid=1001><groupid=3><touid=1001><vud=VUD_IM>"},
    {"UpdateFriendGroup", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.UpdateFriendGroup(1002, 3); },
     "<cmd=UPDATE_FRIEND_GROUP><fromuid=1001><groupid=3><touid=1001><userid=1002><vud=VUD_IM>"},
    {"PutAVCall", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.PutAVCall(1002); },
     "<cmd=PUT_AVCALL><fromuid=1001><touid=1002><vud=VUD_IM>"},
    {"AcceptAVCall", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.AcceptAVCall(1002); },
     "<cmd=ACCEPT_AVCALL><fromuid=1001><touid=1002><vud=VUD_IM>"},
    {"RejectAVCall", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.RejectAVCall(1002); },
     "<cmd=REJECT_AVCALL><fromuid=1001><touid=1002><vud=VUD_IM>"},
    {"HangupAVCall", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.HangupAVCall(1002); },
     "<cmd=HANGUP_AVCALL><fromuid=1001><touid=1002><vud=VUD_IM>"},
    {"SendUserData",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) {
         // The touid=0 in the caller's text must give way to the uid argument: one touid goes out,
         // with the value 1002. The subcmd is left as the caller wrote it.
         CCmdPacket p = Built("<subcmd=13><touid=0>");
         c.SendUserData(1002, p);
     },
     "<cmd=USER_DATA><fromuid=1001><subcmd=13><touid=1002><vud=VUD_IM>"},
    {"SendMessage to a packet built with touid 0",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) {
         CCmdPacket p;
         // The value contains the character that closes an attribute. It goes out as the three
         // characters /:} so that a>b becomes a/:}b, and the only bare > in the text are the ones
         // that end attributes.
         p.PutAttrib("text", "a>b");
         // Sets a recipient explicitly, so the row tells replacing from merely filling in:
         // SendMessage must put 1002 over it. The group manager's SendGroupMessage, in contrast,
         // adds no touid of its own.
         p.SetToUID(0);
         c.SendMessage(1002, p);
     },
     "<cmd=MESSAGE><fromuid=1001><text=a/:}b><touid=1002><vud=VUD_IM>"},
    {"SetTheme", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.SetTheme("busy day"); },
     "<cmd=SET_THEME><fromuid=1001><theme=busy day><touid=1001><vud=VUD_IM>"},
    {"UpdateUserStatus", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.UpdateUserStatus(2); },
     "<cmd=UPDATE_USER_STATUS><fromuid=1001><status=2><touid=1001><vud=VUD_IM>"},
    {"FetchLeaveWord", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.FetchLeaveWord(); },
     "<cmd=FETCH_LEAVEWORD><fromuid=1001><touid=1001><vud=VUD_IM>"},
    {"UpdateFriendGroupName", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.UpdateFriendGroupName(3, "Team"); },
     "<cmd=UPDATE_GROUP><fromuid=1001><groupid=3><groupname=Team><touid=1001><vud=VUD_IM>"},
    {"FetchBulletin", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.FetchBulletin(); },
     "<cmd=FETCH_BULLETIN><fromuid=1001><touid=1001><vud=VUD_IM>"},
    {"StopUser", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.StopUser(1002, true); },
     "<cmd=STOP_USER><fromuid=1001><stopping=1><touid=1001><userid=1002><vud=VUD_IM>"},
    {"StrangerUser", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.StrangerUser(1002, false); },
     "<cmd=STRANGER_USER><fromuid=1001><stranger=0><touid=1001><userid=1002><vud=VUD_IM>"},
    {"FriendUser", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.FriendUser(1002, true); },
     "<cmd=FRIEND_USER><friend=1><fromuid=1001><touid=1001><userid=1002><vud=VUD_IM>"},
    {"UpdateNickName", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.UpdateNickName(1002, "Bobby"); },
     "<cmd=UPDATE_NICK_NAME><fromuid=1001><nickname=Bobby><touid=1002><vud=VUD_IM>"},
    {"RequestAsk", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.RequestAsk(1002); },
     "<cmd=REQUEST_ASK><fromuid=1001><touid=1001><userid=1002><vud=VUD_IM>"},
    {"SetMemo",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) {
         // The blank in the value travels as it is. The user concerned goes into touid, not into a
         // userid attribute as in RequestAsk or StopUser.
         CCmdPacket p = Built("<memo=call back>");
         c.SetMemo(1002, p);
     },
     "<cmd=SET_MEMO><fromuid=1001><memo=call back><touid=1002><vud=VUD_IM>"},
    {"GetMemo", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.GetMemo(1002); },
     "<cmd=GET_MEMO><fromuid=1001><touid=1002><vud=VUD_IM>"},
    {"AddTempFriend", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.AddTempFriend(1009); },
     "<cmd=ADD_TEMP_FRIEND><friendid=1009><fromuid=1001><touid=1001><vud=VUD_IM>"},
    {"CreateTempVodozad",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) {
         // Members are numbered from zero in list order, with their number in front: these two
         // give membercount=2, memberid0=1002 and memberid1=1003.
         std::list<std::uint32_t> members{1002, 1003};
         EXPECT_TRUE(c.CreateTempVodozad("Sync", members));
         // The call takes the caller's own list and empties it. Code that needs the ids afterwards
         // has to copy them before the call.
         EXPECT_TRUE(members.empty());
     },
     "<cmd=CREATE_TEMP_VODOZAD><fromuid=1001><membercount=2><memberid0=1002><memberid1=1003><touid=1001>"
     "<vodozadname=Sync><vud=VUD_VODOZAD>"},
    {"SendCmdPacket unchanged",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) {
         // Neither fromuid nor touid goes in and neither comes out, so a packet handed to
         // SendCmdPacket must already be complete.
         CCmdPacket p = Built("<cmd=PING><vud=VUD_LU>");
         c.SendCmdPacket(p);
     },
     "<cmd=PING><vud=VUD_LU>"},
    {"AddP2PFile",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) {
         // The digit belongs to the attribute name the caller chose; the operation passes such
         // names through and only adds the common attributes.
         CCmdPacket p = Built("<filehash0=h>");
         c.AddP2PFile(p);
     },
     "<cmd=ADD_P2PFILE><filehash0=h><fromuid=1001><touid=1001><vud=VUD_IM>"},
    {"GetP2PFile", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.GetP2PFile(7, 20); },
     "<cmd=GET_P2PFILE><fromuid=1001><searchid=7><startrow=20><touid=1001><vud=VUD_IM>"},
    {"GetP2PSource", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.GetP2PSource("h1"); },
     "<cmd=GET_P2PSOURCE><filehash=h1><fromuid=1001><touid=1001><vud=VUD_IM>"},
    {"DelP2PFile",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) {
         // Here the caller builds the hash attribute. GetP2PSource and GetP2PUser take the hash as
         // an argument instead and put it under the same name, filehash.
         CCmdPacket p = Built("<filehash=h1>");
         c.DelP2PFile(p);
     },
     "<cmd=DEL_P2PFILE><filehash=h1><fromuid=1001><touid=1001><vud=VUD_IM>"},
    {"SearchP2PFile",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) {
         // The caller's keyword ends up between fromuid and touid, because the sorted order also
         // holds for attributes that were in the packet before the operation added its own.
         CCmdPacket p = Built("<keyword=song>");
         c.SearchP2PFile(p);
     },
     "<cmd=SEARCH_P2PFILE><fromuid=1001><keyword=song><touid=1001><vud=VUD_IM>"},
    {"AddP2PUser",
     [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) {
         CCmdPacket p = Built("<filehash=h1>");
         c.AddP2PUser(p);
     },
     "<cmd=ADD_P2PUSER><filehash=h1><fromuid=1001><touid=1001><vud=VUD_IM>"},
    {"GetP2PDir", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.GetP2PDir(7); },
     "<cmd=GET_P2PDIR><fromuid=1001><searchid=7><touid=1001><vud=VUD_IM>"},
    {"GetP2PUser", [](IKVMTC2S& c, IGroupMgrC&, IDepartMgrC&) { c.GetP2PUser("h1"); },
     "<cmd=GET_P2PUSER><filehash=h1><fromuid=1001><touid=1001><vud=VUD_IM>"},

    // The work-group manager.
    {"Group FetchGroupList", [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) { g.FetchGroupList(); },
     "<cmd=FETCH_GROUP_LIST><fromuid=1001><touid=1001><vud=VUD_GROUP>"},
    {"Group AddGroup", [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) { g.AddGroup(Dev()); },
     "<cmd=ADD_GROUP><fromuid=1001><groupbulletin=b><groupname=Dev><grouptheme=t><grouptype=4><touid=1001>"
     "<vud=VUD_GROUP>"},
    {"Group AddGroupMember takes the member record's userid",
     [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) {
         // The request is put together from two levels: groupid and membertype come from the
         // member record, userid from the user record inside it. The member type is a word here,
         // whereas AddVodozadMember takes a number.
         tagGROUP_MEMBER_ITEM m;
         m.groupid = 7;
         m.membertype = "normal";
         m.userinfo.userid = 1003;
         // Does not appear in the expected text: the request names the member by id alone.
         m.userinfo.username = "carol";
         g.AddGroupMember(m);
     },
     "<cmd=ADD_GROUP_MEMBER><fromuid=1001><groupid=7><membertype=normal><touid=1001><userid=1003><vud=VUD_GROUP>"},
    {"Group SendGroupMessage keeps the caller's touid",
     [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) {
         // No touid goes in, so none is expected out; the group is addressed through groupid=7.
         // Adding the own id here, as many other requests do, would break the row.
         CCmdPacket p = Built("<text=hi>");
         g.SendGroupMessage(7, p);
     },
     "<cmd=GROUP_MSG><fromuid=1001><groupid=7><text=hi><vud=VUD_GROUP>"},
    {"Group FetchFileList", [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) { g.FetchFileList(7, 0); },
     "<cmd=FETCH_FILE_LIST><fromuid=1001><groupid=7><parentid=0><touid=1001><vud=VUD_GROUP>"},
    {"Group SendGroupFileItem",
     [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) {
         // Follows the same rule as SendGroupMessage: groupid is added from the argument, fileid
         // stays and no touid appears.
         CCmdPacket p = Built("<fileid=9>");
         g.SendGroupFileItem(7, p);
     },
     "<cmd=GROUP_FILE_ITEM><fileid=9><fromuid=1001><groupid=7><vud=VUD_GROUP>"},
    {"Group FetchGroupType", [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) { g.FetchGroupType(); },
     "<cmd=FETCH_GROUP_TYPE><fromuid=1001><touid=1001><vud=VUD_GROUP>"},
    {"Group ModifyGroup", [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) { g.ModifyGroup(Dev()); },
     "<cmd=MODIFY_GROUP><fromuid=1001><groupbulletin=b><groupid=7><groupname=Dev><grouptheme=t><grouptype=4>"
     "<touid=1001><vud=VUD_GROUP>"},
    {"Group DeleteGroup", [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) { g.DeleteGroup(7); },
     "<cmd=DELETE_GROUP><fromuid=1001><groupid=7><touid=1001><vud=VUD_GROUP>"},
    {"Group DeleteGroupMember", [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) { g.DeleteGroupMember(7, 1003); },
     "<cmd=DELETE_GROUP_MEMBER><fromuid=1001><groupid=7><memberid=1003><touid=1001><vud=VUD_GROUP>"},
    {"Group ExitGroup", [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) { g.ExitGroup(7); },
     "<cmd=EXIT_GROUP><fromuid=1001><groupid=7><touid=1001><vud=VUD_GROUP>"},
    {"Group SetMemberType", [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) { g.SetMemberType(7, 1003, "manager"); },
     "<cmd=SET_MEMBER_TYPE><fromuid=1001><groupid=7><memberid=1003><membertype=manager><touid=1001>"
     "<vud=VUD_GROUP>"},
    {"Group DeleteFileItem", [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) { g.DeleteFileItem(7, 9); },
     "<cmd=DELETE_FILE_ITEM><fileid=9><fromuid=1001><groupid=7><touid=1001><vud=VUD_GROUP>"},
    {"Group CreateTempGroup empties the list",
     [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) {
         // Three ids make membercount=3 and memberid0 to memberid2, so together with the
         // two-member row above this shows that the count follows the list.
         std::list<std::uint32_t> members{1002, 1003, 1007};
         g.CreateTempGroup("Project", members);
         EXPECT_TRUE(members.empty());
     },
     "<cmd=CREATE_TEMP_GROUP><fromuid=1001><groupname=Project><membercount=3><memberid0=1002><memberid1=1003>"
     "<memberid2=1007><touid=1001><vud=VUD_GROUP>"},
    {"Group ModifyGroupMember with no members",
     [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) {
         // An empty list is still sent, as membercount=0 with no memberid attribute. The call is
         // not skipped, so the server does learn that the list is empty.
         std::list<std::uint32_t> members;
         g.ModifyGroupMember(7, members);
     },
     "<cmd=MODIFY_GROUP_MEMBER><fromuid=1001><groupid=7><membercount=0><touid=1001><vud=VUD_GROUP>"},
    {"Group SoundGroupCmd",
     [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) {
         // Only groupid joins the caller's subcmd beside the usual cmd, fromuid and vud; a touid
         // is again not supplied.
         CCmdPacket p = Built("<subcmd=1>");
         g.SoundGroupCmd(7, p);
     },
     "<cmd=SOUND_GROUP_CMD><fromuid=1001><groupid=7><subcmd=1><vud=VUD_GROUP>"},
    {"Group SearchGroup",
     [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) {
         // Neither a touid nor a groupid is added, since the call gets no id argument. The
         // caller's groupname is the one thing that narrows the search.
         CCmdPacket p = Built("<groupname=Dev>");
         g.SearchGroup(p);
     },
     "<cmd=SEARCH_GROUP><fromuid=1001><groupname=Dev><vud=VUD_GROUP>"},
    {"Group ApplyJoinGroup",
     [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) {
         // The first argument is a user id here and goes into touid, unlike in SendGroupMessage or
         // SoundGroupCmd, where it is the group. The group must already be in the caller's packet,
         // because the call has no parameter for it.
         CCmdPacket p = Built("<groupid=7>");
         g.ApplyJoinGroup(1003, p);
     },
     "<cmd=APPLY_JOIN_GROUP><fromuid=1001><groupid=7><touid=1003><vud=VUD_GROUP>"},
    {"Group AcceptJoinGroup",
     [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) {
         // Takes its arguments as ApplyJoinGroup does; exchanging the two ids would compile just
         // as well, and only the expected text would show it.
         CCmdPacket p = Built("<groupid=7>");
         g.AcceptJoinGroup(1003, p);
     },
     "<cmd=ACCEPT_JOIN_GROUP><fromuid=1001><groupid=7><touid=1003><vud=VUD_GROUP>"},
    {"Group RejectJoinGroup",
     [](IKVMTC2S&, IGroupMgrC& g, IDepartMgrC&) {
         CCmdPacket p = Built("<groupid=7>");
         g.RejectJoinGroup(1003, p);
     },
     "<cmd=REJECT_JOIN_GROUP><fromuid=1001><groupid=7><touid=1003><vud=VUD_GROUP>"},

    // The department manager.
    {"Depart FetchDepartItem of the top", [](IKVMTC2S&, IGroupMgrC&, IDepartMgrC& d) { d.FetchDepartItem(0); },
     "<cmd=FETCH_DEPART_ITEM><departid=0><fromuid=1001><touid=1001><vud=VUD_DEPART>"},
    {"Depart FetchDepartMemberItem", [](IKVMTC2S&, IGroupMgrC&, IDepartMgrC& d) { d.FetchDepartMemberItem(12); },
     "<cmd=FETCH_DEPART_MEMBER_ITEM><departid=12><fromuid=1001><touid=1001><vud=VUD_DEPART>"},
};

// Adds nothing to RouterTest and only gives these tests a suite name of their own.
class SendTable : public RouterTest {};

// The rows are checked with EXPECT, so one wrong text does not hide the rows after it, and the
// trace names the row that failed.
TEST_F(SendTable, EveryOperationSendsOnePacket)
{
    ReachCommandServer();
    SignIn();
    // Both managers come from the signed-in router, and their requests are read from the same
    // command connection as the router's own.
    IGroupMgrC* group = router->GetGroupMgr(notify);
    IDepartMgrC* depart = router->GetDepartMgr(notify);
    for (const SendCase& c : kSendCases) {
        SCOPED_TRACE(c.name);
        // Without this, Sent() would still hold the texts of the earlier rows and the comparison
        // with a single text would fail.
        net.Command()->ClearSent();
        c.op(*router, *group, *depart);
        // Comparing with a list of one text checks the number as well: an operation that sends
        // nothing, or sends twice, fails here.
        EXPECT_EQ(net.Command()->Sent(), std::vector<std::string>{c.expected});
    }
    // None of these is answered by a notification.
    Pump();
    // One check for the whole table. Pump runs first so that a notification still waiting on the
    // loop would be recorded by now.
    EXPECT_TRUE(notify.Calls().empty());
}

// Calls at three moments: before the node has answered, when it has named the command server, and
// while that second handshake is still running. None of them may reach the wire, then or later.
TEST_F(SendTable, NothingTravelsBeforeTheCommandConnectionIsAccepted)
{
    Start();
    router->FetchFriendList();
    router->Login("alice", "secret", "demo", "2.0.1", "");
    OnNetworkThread([&] {
        ASSERT_TRUE(net.Node()->Answer(""));
        // The node's answer comes in two steps, the handshake and then a packet with the address
        // of the command server. That packet is what makes the client open its second connection.
        net.Node()->Receive(Packet("<cmd=CONNECT><errcode=ok><ip=10.0.0.5><port=8001><vud=VUD_C2N>"));
    });
    // The second connection is opened in reaction to the packet above, so it has to be waited for
    // before it can be used.
    ASSERT_TRUE(WaitUntil(loop, [&] { return net.Command() != nullptr; }));
    router->FetchFriendList();  // handshake still running
    OnNetworkThread([&] { net.Command()->Answer(""); });
    // Accepting the handshake must not release the earlier calls. They are dropped rather than
    // queued, so a host that asks too early has to ask again.
    EXPECT_TRUE(net.Command()->Sent().empty());
    // The node hop carried only its own request.
    EXPECT_EQ(net.Node()->Sent(), std::vector<std::string>{"<cmd=CONNECT><fromuid=0><touid=0><vud=VUD_C2N>"});
}

TEST_F(SendTable, PacketsCarryUserIdZeroUntilTheOwnRecordArrives)
{
    ReachCommandServer();
    // The login name is typed with a capital while the record below says alice. The client must
    // still take the record for its own, so the comparison of names may not depend on letter case.
    router->Login("Alice", "secret", "demo", "2.0.1", "");
    // Goes out after the login but before the record, and is sent with id 0 instead of being held
    // back.
    router->FetchFriendList();
    // The own record names the login in another letter case.
    Receive("<cmd=LOCAL_USER_INFO><userid=1001><username=alice><vud=VUD_IM>");
    Pump();
    router->FetchFriendList();
    const std::vector<std::string> sent = net.Command()->Sent();
    // The login comes first and the two list requests follow. The test stops here on another
    // count, because the next lines index into the list.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], "<cmd=FETCH_FRIEND_LIST><fromuid=0><touid=0><vud=VUD_IM>");
    EXPECT_EQ(sent[2], "<cmd=FETCH_FRIEND_LIST><fromuid=1001><touid=1001><vud=VUD_IM>");
}

// Records of other users arrive under the same cmd as the own one. The name decides: bob is not
// the name signed in with, so the id must stay 1001.
TEST_F(SendTable, AnotherUsersRecordLeavesTheOwnIdAlone)
{
    ReachCommandServer();
    SignIn();
    Receive("<cmd=LOCAL_USER_INFO><userid=1002><username=bob><vud=VUD_IM>");
    Pump();
    EXPECT_EQ(router->GetUserID(), 1001u);
    // The foreign record is not swallowed; the host is told of it like of any other, and only the
    // client's own id is left out of it.
    EXPECT_EQ(notify.Texts(), std::vector<std::string>{"OnLocalUserInfo(1002,bob)"});
}

}  // namespace
