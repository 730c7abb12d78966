/*
 * Turns callbacks into comparable text: each override picks the telling arguments, F joins them
 * into one line, and Add stores the line with a thread mark before running the test's hook.
 * Readers such as Calls, Texts and Count work on copies, so they can be used while other threads
 * still notify. The notifications that return a value take it from a flag the test sets
 * beforehand. The object has to be created on the thread that counts as 'U', because the
 * constructor remembers that thread.
 */
#pragma once
// A host for the server client's tests: every notification of the server
// client, its group manager and its department manager becomes one line
// "Name(args)" with the thread it arrived on (U for the test's own thread,
// N for any other).
#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/IDepartMgrC.h"
#include "interfaces/IGroupMgrC.h"
#include "interfaces/IKVMTC2S.h"

// Text and thread are stored together, so a test can check what arrived and where it arrived from
// one entry.
struct NotifyCall {
    std::string text;
    char thread;  // 'U' or 'N'
};

// Implements all three notify interfaces in one object, so the order of notifications across the
// router and its managers is kept in a single list.
class RecordingNotify : public IKVMTC2SNotify, public IGroupMgrCNotify, public IDepartMgrCNotify {
public:
    // Every call made on a thread other than the one constructing this object is marked 'N'.
    RecordingNotify() : m_ui(std::this_thread::get_id()) {}
    ~RecordingNotify() override = default;

    // Returns a copy made under the lock; a reference would let the list change under the reader.
    std::vector<NotifyCall> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        // Calls() is evaluated once and its copy lives for the whole loop, so the lock is already
        // released while the texts are gathered.
        for (const NotifyCall& c : Calls())
            out.push_back(c.text);
        return out;
    }
    // Matches the start of the line, not the whole name: "OnGroupMember" counts OnGroupMemberItem,
    // OnGroupMemberStatus and others. Adding the bracket, as in "OnGroupMemberItem(", limits it to
    // one notification, and an empty prefix counts them all.
    std::size_t Count(const std::string& prefix) const
    {
        std::size_t n = 0;
        for (const NotifyCall& c : Calls())
            if (c.text.rfind(prefix, 0) == 0)
                ++n;
        return n;
    }
    // Empties the list only; hooks and answer flags keep their settings.
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }

    // Answers of the notifications that return something, and hooks.
    std::atomic<bool> acceptVersion{true};
    // Returned by OnP2PFileList. Like acceptVersion it is atomic, since the test may change it
    // while another thread notifies.
    std::atomic<bool> wantNextPage{false};
    // Receives the reason after the line has been stored, so the hook already finds the
    // disconnection in Calls().
    std::function<void(int)> onDisconnected;
    // Runs after every notification, on the thread that made it. Set it before notifications can
    // arrive, as the hook itself has no lock.
    std::function<void()> onAnyCall;

    // IKVMTC2SNotify
    void OnConnected() override { Add("OnConnected()"); }
    void OnDisconnected(int reason) override
    {
        Add("OnDisconnected(" + std::to_string(reason) + ")");
        // By this point Add has already run onAnyCall, so with both hooks set the general one
        // comes first.
        if (onDisconnected)
            onDisconnected(reason);
    }
    void OnLogin(std::uint16_t ret, std::uint32_t fromuid) override { Add(F("OnLogin", ret, fromuid)); }
    void OnLocalUserInfo(tagUserInfo& info) override { Add(F("OnLocalUserInfo", info.userid, info.username)); }
    void OnVodozadMemberStatus(std::uint32_t vodozadid, std::uint32_t userid, std::uint8_t status) override
    {
        // The cast matters: a std::uint8_t goes to a stream as a character, so status 1 would
        // become an unprintable byte instead of "1". The other 8-bit fields are cast for the same
        // reason.
        Add(F("OnVodozadMemberStatus", vodozadid, userid, unsigned(status)));
    }
    void OnVodozadInvite(std::uint32_t vodozadid, std::uint32_t inviter) override
    {
        Add(F("OnVodozadInvite", vodozadid, inviter));
    }
    void OnPicture(std::uint32_t userid, CCmdPacket& packet) override
    {
        // Where a packet is passed through whole, its command name is enough to show that the
        // right one arrived.
        Add(F("OnPicture", userid, packet.GetCmd()));
    }
    void OnRegister(const std::string& ret) override { Add(F("OnRegister", ret)); }
    void OnVodozadList(tagVodozadBaseItem& item) override { Add(F("OnVodozadList", item.vodozadid, item.vodozadname)); }
    void OnVodozadMemberList(tagVodozadMemberItem& item) override
    {
        // Prints the member before the room, as in OnVodozadMemberList(1003,12,1), while
        // OnVodozadMemberStatus prints the room first. Expected strings have to follow each
        // override's own order.
        Add(F("OnVodozadMemberList", item.userid, item.vodozadid, unsigned(item.memberstatus)));
    }
    void OnAddVodozad(std::uint16_t errcode) override { Add(F("OnAddVodozad", errcode)); }
    void OnAddVodozadMember(std::uint16_t errcode, std::uint32_t vodozadid, std::uint32_t memberid) override
    {
        Add(F("OnAddVodozadMember", errcode, vodozadid, memberid));
    }
    void OnSearchFriend(tagUserInfo& info) override { Add(F("OnSearchFriend", info.userid, info.username)); }
    void OnVodozadCommand(CCmdPacket& packet) override { Add(F("OnVodozadCommand", packet.GetCmd())); }
    void OnJoinVodozad(std::uint16_t errcode, std::uint32_t vodozadid) override
    {
        Add(F("OnJoinVodozad", errcode, vodozadid));
    }
    void OnModifyVodozad(std::uint16_t errcode, std::uint32_t fromuid, tagVodozadBaseItem& item) override
    {
        Add(F("OnModifyVodozad", errcode, fromuid, item.vodozadid, item.vodozadname));
    }
    void OnVodozadRemoved(std::uint16_t errcode, std::uint32_t vodozadid) override
    {
        Add(F("OnVodozadRemoved", errcode, vodozadid));
    }
    void OnVodozadMemberRemoved(std::uint16_t errcode, std::uint32_t vodozadid, std::uint32_t userid) override
    {
        Add(F("OnVodozadMemberRemoved", errcode, vodozadid, userid));
    }
    void OnVodozadItem(tagVodozadBaseItem& item) override { Add(F("OnVodozadItem", item.vodozadid, item.vodozadname)); }
    void OnVodozadMemberItem(tagVodozadMemberItem& item) override
    {
        // Shows membertype where the list notification shows memberstatus, so the last number
        // means something different in the two lines.
        Add(F("OnVodozadMemberItem", item.userid, item.vodozadid, unsigned(item.membertype)));
    }
    void OnApplyJoinVodozad(std::uint16_t errcode, std::uint32_t vodozadid, std::uint32_t fromuid,
                            const std::string& username) override
    {
        Add(F("OnApplyJoinVodozad", errcode, vodozadid, fromuid, username));
    }
    void OnAcceptJoinVodozad(std::uint32_t vodozadid, std::uint32_t fromuid) override
    {
        Add(F("OnAcceptJoinVodozad", vodozadid, fromuid));
    }
    // The code is text here, unlike the numeric errcode of the other room notifications, so a word
    // such as "busy" appears unchanged.
    void OnRejectJoinVodozad(const std::string& errcode) override { Add(F("OnRejectJoinVodozad", errcode)); }
    void OnMCUList() override { Add("OnMCUList()"); }
    void OnVodozadStatus(std::uint32_t vodozadid, std::uint8_t status) override
    {
        Add(F("OnVodozadStatus", vodozadid, unsigned(status)));
    }
    void OnUserItem(tagUSER_ITEM& item) override
    {
        Add(F("OnUserItem", item.userid, item.username, item.groupid, item.invitatorid, unsigned(item.acceptflag)));
    }
    void OnDeleteFriend(std::uint32_t userid) override { Add(F("OnDeleteFriend", userid)); }
    void OnFriendGroupItem(tagContactGroupItem& item) override
    {
        Add(F("OnFriendGroupItem", item.groupid, item.groupname));
    }
    void OnDeleteFriendGroup(std::uint32_t groupid) override { Add(F("OnDeleteFriendGroup", groupid)); }
    void OnUpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid) override
    {
        // User first, then group: a frame with groupid 3 and userid 1002 gives
        // OnUpdateFriendGroup(1002,3).
        Add(F("OnUpdateFriendGroup", userid, groupid));
    }
    void OnPutAVCall(std::uint32_t fromuid) override { Add(F("OnPutAVCall", fromuid)); }
    void OnAcceptAVCall(std::uint32_t fromuid) override { Add(F("OnAcceptAVCall", fromuid)); }
    void OnRejectAVCall(std::uint32_t fromuid) override { Add(F("OnRejectAVCall", fromuid)); }
    void OnHangupAVCall(std::uint32_t fromuid) override { Add(F("OnHangupAVCall", fromuid)); }
    void OnUserData(std::uint32_t fromuid, CCmdPacket& packet) override
    {
        // Prints the attribute as the text it has in the packet; if it is missing, nothing follows
        // the comma.
        Add(F("OnUserData", fromuid, packet.GetAttrib("subcmd")));
    }
    void OnMessage(std::uint32_t fromuid, CCmdPacket& packet) override
    {
        Add(F("OnMessage", fromuid, packet.GetAttrib("text")));
    }
    void OnSetTheme(std::uint32_t fromuid, const std::string& theme) override { Add(F("OnSetTheme", fromuid, theme)); }
    void OnUserStatus(std::uint32_t fromuid, std::uint8_t status) override
    {
        Add(F("OnUserStatus", fromuid, unsigned(status)));
    }
    void OnLeaveWord(std::uint32_t fromuid, std::uint32_t time, const std::string& msg) override
    {
        Add(F("OnLeaveWord", fromuid, time, msg));
    }
    void OnBulletin(tagBULLETIN_ITEM& item) override
    {
        // The time, the receiver and the group are not printed, so a test that cares about them
        // must check the record itself.
        Add(F("OnBulletin", item.uid, item.fromuid, item.fromusername, item.msg, unsigned(item.type)));
    }
    void OnTabItem(tagTAB_ITEM& item) override { Add(F("OnTabItem", item.uid, item.tabname, item.taburl)); }
    void OnRequestAsk(std::uint16_t ret, std::uint32_t userid) override { Add(F("OnRequestAsk", ret, userid)); }
    void OnFetchFriendEnd() override { Add("OnFetchFriendEnd()"); }
    void OnIPInfo(std::uint32_t fromuid, const std::string& ipinfo) override { Add(F("OnIPInfo", fromuid, ipinfo)); }
    void OnMemo(std::uint32_t muserid, CCmdPacket& packet) override { Add(F("OnMemo", muserid, packet.GetCmd())); }
    void OnAddTempFriend(const std::string& ret, std::uint32_t friendid) override
    {
        Add(F("OnAddTempFriend", ret, friendid));
    }
    void OnCreateTempVodozad(const std::string& ret, std::uint32_t vodozadid) override
    {
        Add(F("OnCreateTempVodozad", ret, vodozadid));
    }
    bool OnCheckVersion(const std::string& version) override
    {
        Add(F("OnCheckVersion", version));
        // The question is recorded whichever answer is given, so a refused version can be seen in
        // the list too.
        return acceptVersion;
    }
    bool OnP2PFileList(std::list<tagP2P_FILE_ITEM>& list) override
    {
        // Starts with the number of files, so an empty list gives "OnP2PFileList(0)". Each file
        // then adds a comma and its seven fields joined by slashes: one file could read
        // "OnP2PFileList(1,h1/1003/a.doc/100/1/doc/dir)".
        std::string s = "OnP2PFileList(" + std::to_string(list.size());
        for (const tagP2P_FILE_ITEM& f : list)
            s += "," + f.filehash + "/" + std::to_string(f.userid) + "/" + f.filename + "/" +
                 std::to_string(f.filesize) + "/" + std::to_string(f.source) + "/" + f.filetype + "/" + f.filedir;
        Add(s + ")");
        // True asks for the following page. With the default false, a test sees a single page and
        // no further request.
        return wantNextPage;
    }
    void OnP2PSource(std::uint32_t sourceid, const std::string& filehash, const std::string& username) override
    {
        Add(F("OnP2PSource", sourceid, filehash, username));
    }
    // The wide text cannot go into the narrow line and is left out. The call itself still counts,
    // so a log line would disturb a test that expects exactly one notification.
    void OnLogText(const std::wstring&, bool) override { Add("OnLogText()"); }
    void OnP2PDirEnd(CCmdPacket& packet) override { Add(F("OnP2PDirEnd", packet.GetCmd())); }
    void OnSearchP2PFile(CCmdPacket& packet) override { Add(F("OnSearchP2PFile", packet.GetCmd())); }
    void OnP2PDir(CCmdPacket& packet) override { Add(F("OnP2PDir", packet.GetCmd())); }
    void OnP2PUser(const std::string& filehash, tagUserInfo& info) override
    {
        Add(F("OnP2PUser", filehash, info.userid, info.username));
    }
    void OnIMCommand(CCmdPacket& packet) override { Add(F("OnIMCommand", packet.GetCmd())); }
    void OnFileShareIMCommand(CCmdPacket& packet) override { Add(F("OnFileShareIMCommand", packet.GetCmd())); }
    void OnUserFileCommand(CCmdPacket& packet) override
    {
        // Shows the vud as well, because one notification serves both VUD_FS_UF and VUD_IM_UF and
        // the command alone would not tell them apart.
        Add(F("OnUserFileCommand", packet.GetVud(), packet.GetCmd()));
    }
    void OnMCCommand(CCmdPacket& packet) override { Add(F("OnMCCommand", packet.GetCmd())); }
    // The vud separates VUD_LIVE from VUD_VOD, which share this notification.
    void OnLiveCommand(CCmdPacket& packet) override { Add(F("OnLiveCommand", packet.GetVud(), packet.GetCmd())); }
    void OnC2SServer(const std::string& ip, std::uint16_t port) override { Add(F("OnC2SServer", ip, port)); }

    // IGroupMgrCNotify
    void OnGroupItem(tagGROUP_ITEM& item) override
    {
        // Prints the creator before type and mode, as in OnGroupItem(7,Dev,1001,4,1).
        Add(F("OnGroupItem", item.groupid, item.groupname, item.groupcreator, item.grouptype, unsigned(item.groupmode)));
    }
    void OnGroupMemberItem(tagGROUP_MEMBER_ITEM& item) override
    {
        // The member type is text, such as "manager", and the user's id and name come from the
        // user record nested in the item.
        Add(F("OnGroupMemberItem", item.groupid, item.membertype, item.userinfo.userid, item.userinfo.username));
    }
    void OnGroupMessage(std::uint32_t groupid, CCmdPacket& packet) override
    {
        Add(F("OnGroupMessage", groupid, packet.GetAttrib("text")));
    }
    void OnGroupMemberStatus(std::uint32_t groupid, std::uint32_t userid, std::uint8_t status) override
    {
        Add(F("OnGroupMemberStatus", groupid, userid, unsigned(status)));
    }
    void OnGroupFileItem(tagGROUP_FILE_ITEM& item) override
    {
        // Three ids stand in a row here: member, group, then parent. In
        // OnGroupFileItem(9,a.doc,100,1003,7,2,1) they are 1003, 7 and 2, and the 1 is the file
        // type.
        Add(F("OnGroupFileItem", item.fileid, item.filename, item.filelength, item.memberid, item.groupid,
              item.parentid, unsigned(item.filetype)));
    }
    void OnGroupTypeItem(tagGROUP_TYPE_ITEM& item) override
    {
        // The trailing underscores are part of the names, since typeid and typename are reserved
        // words in C++.
        Add(F("OnGroupTypeItem", item.typeid_, item.typename_, item.parentid));
    }
    void OnGroupDeleted(std::uint32_t groupid) override { Add(F("OnGroupDeleted", groupid)); }
    void OnGroupMemberRemoved(std::uint32_t groupid, std::uint32_t memberid) override
    {
        // Deleting a member and a member leaving both end here, so the line does not tell which of
        // the two happened.
        Add(F("OnGroupMemberRemoved", groupid, memberid));
    }
    void OnGroupMemberType(std::uint32_t groupid, std::uint32_t memberid, const std::string& membertype) override
    {
        Add(F("OnGroupMemberType", groupid, memberid, membertype));
    }
    void OnGroupFileDeleted(std::uint32_t groupid, std::uint32_t fileid) override
    {
        Add(F("OnGroupFileDeleted", groupid, fileid));
    }
    void OnTempGroupCreated(const std::string& ret, std::uint32_t groupid) override
    {
        Add(F("OnTempGroupCreated", ret, groupid));
    }
    void OnGroupSoundCommand(std::uint32_t groupid, CCmdPacket& packet) override
    {
        Add(F("OnGroupSoundCommand", groupid, packet.GetCmd()));
    }
    void OnGroupSearchResult(tagGROUP_ITEM& item) override
    {
        Add(F("OnGroupSearchResult", item.groupid, item.groupname));
    }
    void OnGroupBulletinItem(tagBULLETIN_ITEM& item) override
    {
        Add(F("OnGroupBulletinItem", item.fromuid, item.msg, item.groupid));
    }
    void OnGroupFileShareCommand(std::uint32_t groupid, CCmdPacket& packet) override
    {
        Add(F("OnGroupFileShareCommand", groupid, packet.GetCmd()));
    }
    void OnGroupCommand(CCmdPacket& packet) override { Add(F("OnGroupCommand", packet.GetCmd())); }

    // IDepartMgrCNotify
    void OnDepartItem(tagDEPART_ITEM& item) override
    {
        Add(F("OnDepartItem", item.departid, item.departname, item.parentid, unsigned(item.valid)));
    }
    void OnDepartMemberItem(tagDEPART_MEMBER_ITEM& item) override
    {
        Add(F("OnDepartMemberItem", item.departid, item.userinfo.userid, item.userinfo.username));
    }
    void OnDepartMemberStatus(std::uint32_t userid, std::uint8_t status, std::uint32_t departid) override
    {
        // Unlike the group version, which starts with the group, this one puts the department
        // last: OnDepartMemberStatus(1002,1,12).
        Add(F("OnDepartMemberStatus", userid, unsigned(status), departid));
    }
    void OnDepartCommand(CCmdPacket& packet) override { Add(F("OnDepartCommand", packet.GetCmd())); }

private:
    // Accepts any mix of types that a stream can print. Arguments are neither quoted nor escaped,
    // so an empty string leaves a gap, as in "OnCreateTempVodozad(,0)".
    template <typename... Args>
    static std::string F(const char* name, const Args&... args)
    {
        std::ostringstream out;
        out << name << "(";
        // Empty for the first argument and a comma from then on, which avoids a leading comma: 0
        // and 1001 give "(0,1001)". Without arguments the result is just "()".
        const char* sep = "";
        ((out << sep << args, sep = ","), ...);
        out << ")";
        return out.str();
    }
    // Every notification passes through here, whatever thread it comes from.
    void Add(const std::string& text)
    {
        {
            // Held only for the inner block. The hook below may call Calls() or Clear(), which
            // take the same mutex, and a std::mutex locked twice by one thread would hang.
            std::lock_guard<std::mutex> lock(m_mutex);
            // The mark is worked out on the notifying thread itself; afterwards that information
            // would be gone.
            m_calls.push_back({text, std::this_thread::get_id() == m_ui ? 'U' : 'N'});
        }
        if (onAnyCall)
            onAnyCall();
    }

    // Constant after construction, so it can be read from any thread without the lock.
    const std::thread::id m_ui;
    // Mutable because Calls() is const and still has to lock it.
    mutable std::mutex m_mutex;
    // In order of arrival across all threads, as each entry is appended under the lock.
    std::vector<NotifyCall> m_calls;
};
