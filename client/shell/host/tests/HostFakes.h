/*
 * Lets a test run the host logic without windows, plug-ins or a server: public fields set
 * beforehand decide what the fakes answer, and the log shows what was called. The fakes do not
 * react to each other or to what they record, so a call that opens a room, for example, changes no
 * later answer. Except for FakeWeather they hold the log by reference, so the log has to outlive
 * them. Plain getters and several empty overrides leave no line, and a test cannot conclude from
 * the log that they were not called.
 */
#pragma once
// Recording fakes of everything the host logic hands work to. Every fake
// writes "receiver.Operation" lines into one shared log, so that a test sees
// who got a notification and in which order.
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "RecordingClient.h"
#include "interfaces/IBandWidth.h"
#include "interfaces/ICast.h"
#include "interfaces/IFileShare.h"
#include "interfaces/IIESync.h"
#include "interfaces/IMc.h"
#include "interfaces/IP2P.h"
#include "interfaces/IReminder.h"
#include "interfaces/ISipPhone.h"
#include "interfaces/ISysMsg.h"
#include "interfaces/IWeather.h"
#include "interfaces/IWorkLog.h"
#include "shell/host/HostReceivers.h"

using CallLog = std::vector<std::string>;

// Bytes and 16-bit values widen on the way in, so a status of 2 prints as "2" and not as a control
// character. Signed values use std::to_string directly, because -1 would come out here as
// 4294967295.
inline std::string U(std::uint32_t v)
{
    return std::to_string(v);
}

// Records contact events by their ids. Packet contents are not looked at, so a test can check who
// was addressed but not what the packet carried.
class FakeContacts : public IHostContacts {
public:
    explicit FakeContacts(CallLog& log) : m_log(log) {}
    // Belongs to the test. While it is null, GetFileShare answers as if there were no file
    // sharing, and that call leaves no line.
    IFileShare* fileShare = nullptr;
    // Stands for the user's choice in SelectUsers; the list itself is never filled, so true comes
    // back with the list as the caller passed it.
    bool selectResult = true;

    void OnPicture(std::uint32_t u, CCmdPacket&) override { Rec("OnPicture " + U(u)); }
    void OnUserItem(tagUSER_ITEM& i) override { Rec("OnUserItem " + U(i.userid)); }
    void OnDeleteFriend(std::uint32_t u) override { Rec("OnDeleteFriend " + U(u)); }
    void OnFriendGroupItem(tagContactGroupItem&) override { Rec("OnFriendGroupItem"); }
    void OnDeleteFriendGroup(std::uint32_t g) override { Rec("OnDeleteFriendGroup " + U(g)); }
    // The numbers keep the order of the parameters: u = 5 and g = 2 give
    // "contacts.OnUpdateFriendGroup 5 2".
    void OnUpdateFriendGroup(std::uint32_t u, std::uint32_t g) override
    {
        Rec("OnUpdateFriendGroup " + U(u) + " " + U(g));
    }
    void OnPutAVCall(std::uint32_t u) override { Rec("OnPutAVCall " + U(u)); }
    void OnAcceptAVCall(std::uint32_t u) override { Rec("OnAcceptAVCall " + U(u)); }
    void OnRejectAVCall(std::uint32_t u) override { Rec("OnRejectAVCall " + U(u)); }
    void OnHangupAVCall(std::uint32_t u) override { Rec("OnHangupAVCall " + U(u)); }
    void OnUserData(std::uint32_t u, CCmdPacket&) override { Rec("OnUserData " + U(u)); }
    void OnMessage(std::uint32_t u, CCmdPacket&) override { Rec("OnMessage " + U(u)); }
    void OnSetTheme(std::uint32_t u, const std::string& t) override { Rec("OnSetTheme " + U(u) + " " + t); }
    void OnUserStatus(std::uint32_t u, std::uint8_t s) override { Rec("OnUserStatus " + U(u) + " " + U(s)); }
    void OnUserOffline(std::uint32_t u) override { Rec("OnUserOffline " + U(u)); }
    // Only the first number is recorded; the second one and the text are dropped.
    void OnLeaveWord(std::uint32_t u, std::uint32_t, const std::string&) override { Rec("OnLeaveWord " + U(u)); }
    void OnBulletin(tagBULLETIN_ITEM&) override { Rec("OnBulletin"); }
    void OnTabItem(tagTAB_ITEM&) override { Rec("OnTabItem"); }
    // The result comes before the user id here, unlike in the lines that begin with the user.
    void OnRequestAsk(std::uint16_t r, std::uint32_t u) override { Rec("OnRequestAsk " + U(r) + " " + U(u)); }
    void OnIPInfo(std::uint32_t u, const std::string&) override { Rec("OnIPInfo " + U(u)); }
    void OnMemo(std::uint32_t u, CCmdPacket&) override { Rec("OnMemo " + U(u)); }
    void OnAddTempFriend(const std::string& r, std::uint32_t u) override { Rec("OnAddTempFriend " + r + " " + U(u)); }
    // The command name is part of the line, so a test can tell forwarded commands apart; the two
    // file command methods below record only that they were called.
    void OnIMCommand(CCmdPacket& p) override { Rec("OnIMCommand " + p.GetCmd()); }
    void OnFileShareIMCommand(CCmdPacket&) override { Rec("OnFileShareIMCommand"); }
    void OnUserFileCommand(CCmdPacket&) override { Rec("OnUserFileCommand"); }
    void OnFetchFriendEnd() override { Rec("OnFetchFriendEnd"); }
    void OpenSessionById(std::uint32_t u) override { Rec("OpenSessionById " + U(u)); }
    void ShowUserFileMgr() override { Rec("ShowUserFileMgr"); }
    void ShowMessageHistory(std::uint32_t u) override { Rec("ShowMessageHistory " + U(u)); }
    IFileShare* GetFileShare() override { return fileShare; }
    bool SelectUsers(std::list<tagUserInfo>&) override
    {
        Rec("SelectUsers");
        return selectResult;
    }

private:
    // The prefix tells receivers apart when several have a method of the same name, such as
    // OnUserOffline here and in FakeP2P.
    void Rec(const std::string& s) { m_log.push_back("contacts." + s); }
    CallLog& m_log;
};

// Plays the room side of the host. Whether a room is open and what the tree holds is set by the
// test; the recorded calls change neither.
class FakeVodozad : public IHostVodozad {
public:
    explicit FakeVodozad(CallLog& log) : m_log(log) {}
    bool inVodozad = false;
    // Counts only while inVodozad is true; otherwise GetVodozadId gives 0 whatever is set here.
    std::uint32_t openId = 0;
    bool openResult = true;
    // Read by TreeFindRoom alone. The other Tree methods just write a line, so a test that needs a
    // room to be found puts it in here itself.
    std::map<std::uint32_t, tagVodozadBaseItem> tree;

    bool IsInVodozad() override { return inVodozad; }
    std::uint32_t GetVodozadId() override { return inVodozad ? openId : 0; }
    // Does not set inVodozad or openId even when it returns true. A test that goes on after
    // opening a room has to set them.
    bool OpenVodozadRoom(std::uint32_t id) override
    {
        Rec("OpenVodozadRoom " + U(id));
        return openResult;
    }
    void CloseVodozadRoom() override { Rec("CloseVodozadRoom"); }
    void OpenLive(const tagCAST_ITEM& item) override { Rec("OpenLive " + U(item.id)); }
    void OnVodozadItem(tagVodozadBaseItem& i) override { Rec("OnVodozadItem " + U(i.vodozadid)); }
    void OnVodozadMemberItem(tagVodozadMemberItem& i) override { Rec("OnVodozadMemberItem " + U(i.userid)); }
    void OnVodozadStatus(std::uint32_t id, std::uint8_t s) override { Rec("OnVodozadStatus " + U(id) + " " + U(s)); }
    // Ids run from the outside in: room, user, then status. UpdateMemberStatus uses the same
    // order, so only the name separates the two lines.
    void OnVodozadMemberStatus(std::uint32_t id, std::uint32_t u, std::uint8_t s) override
    {
        Rec("OnVodozadMemberStatus " + U(id) + " " + U(u) + " " + U(s));
    }
    void OnVodozadCommand(CCmdPacket& p) override { Rec("OnVodozadCommand " + p.GetCmd()); }
    void OnMCUList() override { Rec("OnMCUList"); }
    void OnApplyJoinVodozad(std::uint32_t id, std::uint32_t u, const std::string& n) override
    {
        Rec("OnApplyJoinVodozad " + U(id) + " " + U(u) + " " + n);
    }
    // Records the packet's vud where OnVodozadCommand records its cmd; expected lines have to
    // follow that difference.
    void OnLiveCommand(CCmdPacket& p) override { Rec("OnLiveCommand " + p.GetVud()); }
    void UpdateMemberStatus(std::uint32_t id, std::uint32_t u, std::uint8_t s) override
    {
        Rec("UpdateMemberStatus " + U(id) + " " + U(u) + " " + U(s));
    }
    void TreeAddOrUpdateRoom(const tagVodozadBaseItem& i) override { Rec("TreeAddOrUpdateRoom " + U(i.vodozadid)); }
    void TreeAddOrUpdateMember(const tagVodozadMemberItem& i) override { Rec("TreeAddOrUpdateMember " + U(i.userid)); }
    // On a miss the caller's item stays untouched. Neither outcome is logged.
    bool TreeFindRoom(std::uint32_t id, tagVodozadBaseItem& item) override
    {
        auto it = tree.find(id);
        if (it == tree.end())
            return false;
        item = it->second;
        return true;
    }
    // The entry in tree stays, so TreeFindRoom still finds the room after this call.
    void TreeRemoveRoom(std::uint32_t id) override { Rec("TreeRemoveRoom " + U(id)); }
    void TreeRemoveMember(std::uint32_t id, std::uint32_t u) override { Rec("TreeRemoveMember " + U(id) + " " + U(u)); }
    void TreeSetRoomStatus(std::uint32_t id, std::uint8_t s) override
    {
        Rec("TreeSetRoomStatus " + U(id) + " " + U(s));
    }

private:
    void Rec(const std::string& s) { m_log.push_back("vodozad." + s); }
    CallLog& m_log;
};

// Records the connection and login events. It has no fields to set, so its answers are fixed.
class FakeSession : public IHostSession {
public:
    explicit FakeSession(CallLog& log) : m_log(log) {}
    void OnConnected() override { Rec("OnConnected"); }
    // The reason is signed, so a negative one keeps its sign in the line.
    void OnDisconnected(int r) override { Rec("OnDisconnected " + std::to_string(r)); }
    void OnLogin(std::uint16_t r, std::uint32_t u) override { Rec("OnLogin " + U(r) + " " + U(u)); }
    void OnLocalUserInfo(tagUserInfo& i) override { Rec("OnLocalUserInfo " + U(i.userid)); }
    void OnRegister(const std::string& r) override { Rec("OnRegister " + r); }
    // The answer is false for any version; a test cannot choose the other branch through this
    // fake.
    bool OnCheckVersion(const std::string& v) override
    {
        Rec("OnCheckVersion " + v);
        return false;
    }
    // The text is left out and only the flag appears, as 1 or 0.
    void OnLogText(const std::wstring&, bool f) override { Rec(std::string("OnLogText ") + (f ? "1" : "0")); }
    void OnC2SServer(const std::string& ip, std::uint16_t p) override { Rec("OnC2SServer " + ip + " " + U(p)); }

private:
    void Rec(const std::string& s) { m_log.push_back("session." + s); }
    CallLog& m_log;
};

// Stands for the main window and is the fake with the most to set. Wide texts go into vectors of
// their own because the log holds narrow strings; the log line then only marks the moment of the
// call.
class FakeWindow : public IHostWindow {
public:
    // A local user id that is not 0 lets a test tell the local user from an id nobody has set.
    explicit FakeWindow(CallLog& log) : m_log(log) { localUser.userid = 100; }
    // Not owned, and null until the test supplies a client; code that fetches it before then gets
    // null.
    IKVMTC2S* client = nullptr;
    tagUserInfo localUser;
    int sessionState = 2;
    bool wide = false;
    // When false, AddSearchResult returns false and writes no line, as if there were no search
    // window to take the user.
    bool searchOpen = true;
    // What OnJoinRefused answers: the window took the refusal as a wrong
    // room password.
    bool refusalIsPassword = false;
    std::uint32_t handoverUser = 0;
    // Holds the texts of ShowTaskbarNotice in order of the calls; erpTexts and logLines do the
    // same for their methods.
    std::vector<std::wstring> notices;
    std::vector<std::wstring> erpTexts;
    std::vector<std::wstring> logLines;
    // Keeps the ids as numbers, for a test that compares them without taking log lines apart.
    // Nothing is carried out.
    std::vector<int> posted;

    IKVMTC2S* GetServerClient() override { return client; }
    std::uint32_t GetLocalUserID() override { return localUser.userid; }
    // Hands out the fake's own record, so a change made by the tested code can be seen in
    // localUser and also alters what GetLocalUserID returns.
    tagUserInfo& LocalUser() override { return localUser; }
    // Builds the name from the id, so a notice about user 7 must contain 用户7. This lets a test
    // check that the right id was looked up.
    std::wstring GetUserShowName(std::uint32_t u) override { return L"用户" + std::to_wstring(u); }
    int GetSessionState() override { return sessionState; }
    void ShowTaskbarNotice(const std::wstring& t) override
    {
        notices.push_back(t);
        Rec("ShowTaskbarNotice");
    }
    // The log line carries the number and the payload; the text itself is only found in erpTexts.
    void ShowErpNotice(const std::wstring& t, std::uint32_t s, const std::string& payload) override
    {
        erpTexts.push_back(t);
        Rec("ShowErpNotice " + U(s) + " " + payload);
    }
    void WriteLog(const std::wstring& line, bool force) override
    {
        logLines.push_back(line);
        Rec(std::string("WriteLog ") + (force ? "1" : "0"));
    }
    void JoinVodozad(std::uint32_t id, const std::wstring& pass) override
    {
        // The password is narrowed character by character, so only plain ASCII passwords come out
        // unchanged in the line.
        Rec("JoinVodozad " + U(id) + " " + std::string(pass.begin(), pass.end()));
    }
    bool OnJoinRefused(std::uint16_t code, std::uint32_t id) override
    {
        Rec("OnJoinRefused " + std::to_string(code) + " " + U(id));
        return refusalIsPassword;
    }
    void ExitVodozadRoom() override { Rec("ExitVodozadRoom"); }
    void RequestVodozadList(bool f) override { Rec(std::string("RequestVodozadList ") + (f ? "1" : "0")); }
    void SetPairCounts(std::uint32_t n, std::uint32_t b) override { Rec("SetPairCounts " + U(n) + " " + U(b)); }
    void SetWorkLogCount(int c) override { Rec("SetWorkLogCount " + std::to_string(c)); }
    void SetReminderCount(int c) override { Rec("SetReminderCount " + std::to_string(c)); }
    void SetSysMsgCount(int c) override { Rec("SetSysMsgCount " + std::to_string(c)); }
    void OnReminderButton() override { Rec("OnReminderButton"); }
    // The line is written before returning and only for an open search, so a recorded user is one
    // that was accepted.
    bool AddSearchResult(tagUserInfo& i) override
    {
        if (searchOpen)
            Rec("AddSearchResult " + U(i.userid));
        return searchOpen;
    }
    void AddDefaultGroupFriend(const tagUSER_ITEM& i) override { Rec("AddDefaultGroupFriend " + U(i.userid)); }
    std::uint32_t GetHandoverUserId() override { return handoverUser; }
    bool IsWide() override { return wide; }
    void ShowOrRestore() override { Rec("ShowOrRestore"); }
    void HideWithoutActivation() override { Rec("HideWithoutActivation"); }
    void SetTopMost(bool t) override { Rec(std::string("SetTopMost ") + (t ? "1" : "0")); }
    void SetLoginWindowShown(bool s) override { Rec(std::string("SetLoginWindowShown ") + (s ? "1" : "0")); }
    void Quit() override { Rec("Quit"); }
    // Written both to posted and to the log: the first gives the bare ids, the second their order
    // among the calls to other fakes.
    void PostCommand(int id) override
    {
        posted.push_back(id);
        Rec("PostCommand " + std::to_string(id));
    }

private:
    void Rec(const std::string& s) { m_log.push_back("window." + s); }
    CallLog& m_log;
};

// --- plug-ins ---

class FakeP2P : public IP2P {
public:
    explicit FakeP2P(CallLog& log) : m_log(log) {}
    void OnP2PCommand(CCmdPacket& p) override { m_log.push_back("p2p.OnP2PCommand " + p.GetCmd()); }
    // Only writes a line and deletes nothing, so the test still owns the fake and can look at it
    // afterwards.
    void Release() override { m_log.push_back("p2p.Release"); }
    void SetNATServer(std::uint32_t ip, std::uint16_t port) override
    {
        // The address is printed as one decimal number, not in dotted form.
        m_log.push_back("p2p.SetNATServer " + U(ip) + " " + U(port));
    }
    void OnUserOffline(std::uint32_t u) override { m_log.push_back("p2p.OnUserOffline " + U(u)); }
    void OnSignedOut() override { m_log.push_back("p2p.OnSignedOut"); }

private:
    CallLog& m_log;
};

// Records login, logout, packets and showing. Redraw is left out, so repaints do not disturb an
// expected sequence of lines.
class FakeMc : public IMc {
public:
    explicit FakeMc(CallLog& log) : m_log(log) {}
    void Release() override { m_log.push_back("mc.Release"); }
    wxWindow* GetDialog() override { return nullptr; }
    void Show(bool s) override { m_log.push_back(std::string("mc.Show ") + (s ? "1" : "0")); }
    void Redraw(bool) override {}
    void OnLogin(const tagUserInfo& u) override { m_log.push_back("mc.OnLogin " + U(u.userid)); }
    void OnPacket(CCmdPacket& p) override { m_log.push_back("mc.OnPacket " + p.GetCmd()); }
    void OnLogout() override { m_log.push_back("mc.OnLogout"); }

private:
    CallLog& m_log;
};

// A window pointer the fakes hand out; never dereferenced.
inline wxWindow* FakeWnd(int n)
{
    // Every fake passes a different number, so comparing pointers tells whose window was used: 2
    // gives 0x1002 for the work log, 3 gives 0x1003 for the system messages.
    return reinterpret_cast<wxWindow*>(static_cast<std::uintptr_t>(0x1000 + n));
}

// Keeps the last item played besides the log, since the line shows only its id, name and status.
class FakeCast : public ICast {
public:
    explicit FakeCast(CallLog& log) : m_log(log) {}
    // False makes GetWnd return null, as for a plug-in that has no window yet; the test switches
    // it on.
    bool hasWnd = false;
    tagCAST_ITEM played;
    void Release() override { m_log.push_back("cast.Release"); }
    void SetSkin(bool) override {}
    void OnServerCommand(CCmdPacket& p) override { m_log.push_back("cast.OnServerCommand " + p.GetVud()); }
    wxWindow* GetWnd() override { return hasWnd ? FakeWnd(1) : nullptr; }
    void PlayItem(const tagCAST_ITEM& item) override
    {
        // A copy, so it stays valid after the caller's item is gone. A second PlayItem overwrites
        // it.
        played = item;
        m_log.push_back("cast.PlayItem " + U(item.id) + " " + item.name + " " + U(item.status));
    }

private:
    CallLog& m_log;
};

// Shows which commands and which login reach the work log. Its Release is silent, unlike that of
// FakeP2P, FakeMc and FakeCast, so shutting it down leaves no trace.
class FakeWorkLog : public IWorkLog {
public:
    explicit FakeWorkLog(CallLog& log) : m_log(log) {}
    void Release() override {}
    wxWindow* GetDialog() override { return FakeWnd(2); }
    void SetSkin(bool) override {}
    void OnPacket(CCmdPacket& p) override { m_log.push_back("worklog.OnPacket " + p.GetCmd()); }
    void OnLogin(const tagUserInfo& u) override { m_log.push_back("worklog.OnLogin " + U(u.userid)); }

private:
    CallLog& m_log;
};

// Behaves like FakeWorkLog but with its own prefix and window number, so a packet sent to the
// wrong one of the two shows up.
class FakeSysMsg : public ISysMsg {
public:
    explicit FakeSysMsg(CallLog& log) : m_log(log) {}
    void Release() override {}
    wxWindow* GetDialog() override { return FakeWnd(3); }
    void SetSkin(bool) override {}
    void OnPacket(CCmdPacket& p) override { m_log.push_back("sysmsg.OnPacket " + p.GetCmd()); }
    void OnLogin(const tagUserInfo& u) override { m_log.push_back("sysmsg.OnLogin " + U(u.userid)); }

private:
    CallLog& m_log;
};

// Its login carries no user, so the line has no id to compare.
class FakeReminder : public IReminder {
public:
    explicit FakeReminder(CallLog& log) : m_log(log) {}
    void Release() override {}
    wxWindow* GetDialog() override { return FakeWnd(4); }
    void SetSkin(bool) override {}
    void OnLogin() override { m_log.push_back("reminder.OnLogin"); }
    void OnLogout() override { m_log.push_back("reminder.OnLogout"); }

private:
    CallLog& m_log;
};

// Takes no log at all: it only offers a window pointer to place or compare.
class FakeWeather : public IWeather {
public:
    wxWindow* GetDialog() override { return FakeWnd(5); }
    void Release() override {}
};

class FakeBandWidth : public IBandWidth {
public:
    explicit FakeBandWidth(CallLog& log) : m_log(log) {}
    wxWindow* GetDialog() override { return FakeWnd(6); }
    void Release() override {}
    // The text is copied into the line, so ip need not outlive the call, but it must not be null
    // because it is appended to a string.
    void SetServer(const char* ip, int port) override
    {
        m_log.push_back(std::string("bandwidth.SetServer ") + ip + " " + std::to_string(port));
    }
    void SetSkin(bool) override {}
    void ShowTip() override { m_log.push_back("bandwidth.ShowTip"); }
    void CloseTip() override { m_log.push_back("bandwidth.CloseTip"); }

private:
    CallLog& m_log;
};

class FakeIESync : public IIESync {
public:
    // The number tells several instances apart: with n = 2 the lines begin with "iesync2." and the
    // window is FakeWnd(12). Counting from 10 keeps these pointers clear of 1 to 7, which the
    // other fakes use.
    FakeIESync(CallLog& log, int n) : m_log(log), m_n(n) {}
    void Release() override {}
    CTMWndChild* GetTMWnd() override { return nullptr; }
    void OnIESyncPacket(CCmdPacket&) override {}
    void SetLocked(bool) override {}
    void Navigate(const std::wstring& a) override
    {
        // Narrows each character as JoinVodozad does, so expected lines should use ASCII
        // addresses.
        m_log.push_back("iesync" + std::to_string(m_n) + ".Navigate " + std::string(a.begin(), a.end()));
    }
    wxWindow* GetWnd() override { return FakeWnd(10 + m_n); }

private:
    CallLog& m_log;
    int m_n;
};

// Starting, stopping and showing are recorded separately, so a test can check their order.
class FakeSipPhone : public ISipPhone {
public:
    explicit FakeSipPhone(CallLog& log) : m_log(log) {}
    void Release() override {}
    wxWindow* GetWnd() override { return FakeWnd(7); }
    void ShowWindow(bool s) override { m_log.push_back(std::string("sip.ShowWindow ") + (s ? "1" : "0")); }
    void SetSkin(bool) override {}
    void StartSip() override { m_log.push_back("sip.StartSip"); }
    void StopSip() override { m_log.push_back("sip.StopSip"); }

private:
    CallLog& m_log;
};

// Also usable through FakeContacts::fileShare, which is how the tested code gets from the contacts
// to the file sharing.
class FakeFileShare : public IFileShare {
public:
    explicit FakeFileShare(CallLog& log) : m_log(log) {}
    // What OnP2PFileList returns; a test sets it to false to take the other path after a list has
    // been delivered.
    bool nextPage = true;
    void Release() override {}
    void ShowMyShares() override { m_log.push_back("fileshare.ShowMyShares"); }
    bool OnP2PFileList(std::list<tagP2P_FILE_ITEM>& l) override
    {
        // Only the number of entries is recorded, so an empty list gives "fileshare.OnP2PFileList
        // 0" and the entries themselves go unchecked.
        m_log.push_back("fileshare.OnP2PFileList " + std::to_string(l.size()));
        return nextPage;
    }
    void OnP2PSource(std::uint32_t s, const std::string& h, const std::string& n) override
    {
        // The two strings are joined with single blanks and without quotes, so a value that
        // contains a blank cannot be told from two values.
        m_log.push_back("fileshare.OnP2PSource " + U(s) + " " + h + " " + n);
    }
    void OnP2PDirEnd(CCmdPacket&) override { m_log.push_back("fileshare.OnP2PDirEnd"); }
    void OnSearchResult(CCmdPacket&) override { m_log.push_back("fileshare.OnSearchResult"); }
    void OnP2PDir(CCmdPacket&) override { m_log.push_back("fileshare.OnP2PDir"); }
    void OnP2PUser(const std::string& h, tagUserInfo& u) override
    {
        m_log.push_back("fileshare.OnP2PUser " + h + " " + U(u.userid));
    }
    void OnP2PCommand(CCmdPacket&) override { m_log.push_back("fileshare.OnP2PCommand"); }
    // Shares its method name with FakeContacts and FakeP2P; the prefix shows which of them heard
    // of the user going offline, and the log order shows who heard first.
    void OnUserOffline(std::uint32_t u) override { m_log.push_back("fileshare.OnUserOffline " + U(u)); }
    void ShowUserShares(std::uint32_t u) override { m_log.push_back("fileshare.ShowUserShares " + U(u)); }

private:
    CallLog& m_log;
};
