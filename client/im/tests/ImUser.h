#pragma once
// One user's main program for tests of the session manager, less its
// windows: a scratch application folder with a tqa.db made from the shipped
// schema, the cabinet marks and an automatic-reply file, the settings read
// from there, a recording host and recording session windows, the manager,
// and the real server client, whose notifications go to the manager as the
// main window's host logic hands them on. At the successful login the
// manager starts and the offline messages, bulletins and offline files are
// asked for, in the main window's order.
//
// Threads: the test's thread is the user-interface thread (its loop the
// manager's); the list items and file-server replies come on the server
// client's network thread, as in the program.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "MessageStoreFile.h"
#include "RecordingDlgMsg.h"
#include "RecordingLibraries.h"
#include "base/TextConv.h"
#include "im/IMCImpl.h"
#include "interfaces/IKVMTC2S.h"
#include "interfaces/KVMTC2SNotifyBase.h"
#include "ini/ReplyFiles.h"
#include "shell/ShellSettings.h"

class CRecordingIMHost : public IIMHost {
public:
    explicit CRecordingIMHost(std::wstring appFolder) : folder(std::move(appFolder)) {}

    IKVMTC2S* GetServerClient() override { return client; }
    const tagUserInfo& GetLocalUser() override { return self; }
    void SetLocalStatus(std::uint8_t status) override
    {
        self.status = status;
        ++titleRefreshes;
    }
    void SetLocalTheme(const std::string& theme) override
    {
        self.theme = theme;
        ++titleRefreshes;
    }
    void SetLocalLocation(const std::string& location) override { self.ipinfo = location; }
    std::wstring GetAppFolder() override { return folder; }
    std::wstring GetAutoReplyText(int index) override
    {
        const std::vector<std::wstring> replies = ReadReplyFile(folder + kAutoReplyFile, L"AutoReply");
        return index >= 0 && static_cast<std::size_t>(index) < replies.size() ? replies[index] : std::wstring();
    }
    void ShowOptionsPage(int page) override { optionPages.push_back(page); }
    void ShowOwnPicture(const std::wstring& path) override { ownPictures.push_back(path); }
    CImageList* GetSmallImageList() override { return nullptr; }
    CImageList* GetLargeImageList() override { return nullptr; }
    void RemoveFromFriendList(std::uint32_t userid) override { removedFriends.push_back(userid); }
    void ClearFriendList() override { ++friendListsCleared; }
    void UpdateMemberPicture(std::uint32_t userid, const std::wstring& path) override
    {
        memberPictures.emplace_back(userid, path);
    }
    void AddTabItem(const tagTAB_ITEM& item) override { tabs.push_back(item.tabname); }
    void CreateBulletinWindow() override { ++bulletinsMade; }
    void DestroyBulletinWindow() override { ++bulletinsDestroyed; }
    void HideLoginWindow() override {}
    void ShowUserPanel() override {}
    bool IsHiddenToTray() override { return false; }
    void ShowMainWindow() override {}
    void PlayMessageSound(const std::wstring& path) override { sounds.push_back(path); }
    bool CanOpenVodozadRoom() override { return roomWindows; }
    void ShowNotice(const std::wstring& text) override { notices.push_back(text); }
    void Log(const std::wstring& line) override { logs.push_back(line); }

    int LogCount(const std::wstring& part) const
    {
        int n = 0;
        for (const auto& l : logs)
            n += l.find(part) != std::wstring::npos ? 1 : 0;
        return n;
    }

    std::wstring folder;
    IKVMTC2S* client = nullptr;
    tagUserInfo self;
    std::vector<std::wstring> logs;
    std::vector<std::wstring> sounds;
    std::vector<int> optionPages;
    std::vector<std::wstring> ownPictures;
    std::vector<std::wstring> notices;
    bool roomWindows = false;
    std::vector<std::uint32_t> removedFriends;
    int friendListsCleared = 0;
    int titleRefreshes = 0;
    std::vector<std::pair<std::uint32_t, std::wstring>> memberPictures;
    std::vector<std::string> tabs;
    int bulletinsMade = 0;
    int bulletinsDestroyed = 0;
};

// The automatic replies every test user's folder holds.
inline std::vector<std::wstring> TestAutoReplies()
{
    return {L"我不在座位上", L"开会中，稍后回复", L"吃饭去了"};
}

class CImUser : public CKVMTC2SNotifyBase {
public:
    // Without a factory, the session windows are recording ones.
    explicit CImUser(IThreadLoop& uiLoop, CIMCImpl::DlgMsgFactory factory = nullptr)
        : store(dir.Path()),
          settings(FSPath2WCS(dir.Path()) + L"/", [this](const std::wstring& text) { host.Log(text); }),
          host(FSPath2WCS(dir.Path()) + L"/"),
          imc(host, settings, uiLoop, factory ? std::move(factory) : windows.Factory())
    {
        std::filesystem::create_directories(dir.Path() + "/Languages");
        std::filesystem::copy_file(KV_BIN_DIR "/Languages/userfile.bmp", dir.Path() + "/Languages/userfile.bmp");
        WriteReplyFile(host.folder + kAutoReplyFile, L"AutoReply", TestAutoReplies());
        settings.LoadLoginSettings();
        client = CreateKVClient(*this);
        host.client = client;
    }
    // Virtual: the scenario tests keep users of derived kinds as CImUser.
    virtual ~CImUser()
    {
        imc.Stop();
        host.client = nullptr;
        if (client)
            client->Release();
    }
    CImUser(const CImUser&) = delete;
    CImUser& operator=(const CImUser&) = delete;

    std::uint32_t Uid() const { return host.self.userid; }

    // The session slots.
    void OnConnected() override { connected = true; }
    void OnLocalUserInfo(tagUserInfo& info) override { host.self = info; }
    void OnLogin(std::uint16_t ret, std::uint32_t) override
    {
        if (ret != 0)
            return;
        imc.CreateDefaultGroups();
        started = imc.Start();
        imc.FetchLeaveWord();
        imc.FetchBulletin();
        imc.RequestOfflineFile();
        signedIn = true;
    }
    // The contact receivers. The list items come on the network thread.
    void OnUserItem(tagUSER_ITEM& item) override
    {
        {
            std::lock_guard<std::mutex> lock(m_stashLock);
            if (!passFriendList) {
                m_friends.push_back(item);
                return;
            }
        }
        imc.OnUserItem(item);
    }
    void OnFriendGroupItem(tagContactGroupItem& item) override
    {
        {
            std::lock_guard<std::mutex> lock(m_stashLock);
            if (!passFriendList) {
                m_groups.push_back(item);
                return;
            }
        }
        imc.OnFriendGroupItem(item);
    }
    void OnFetchFriendEnd() override
    {
        ++friendEnds;
        if (passFriendList && passFriendEnd)
            imc.OnFetchFriendEnd();
    }
    // Hands on the friend list kept back, then its end.
    void ReleaseFriendList()
    {
        std::vector<tagUSER_ITEM> friends;
        std::vector<tagContactGroupItem> groups;
        {
            std::lock_guard<std::mutex> lock(m_stashLock);
            passFriendList = true;
            friends.swap(m_friends);
            groups.swap(m_groups);
        }
        for (auto& g : groups)
            imc.OnFriendGroupItem(g);
        for (auto& f : friends)
            imc.OnUserItem(f);
        imc.OnFetchFriendEnd();
    }
    void OnDeleteFriend(std::uint32_t userid) override { imc.OnDeleteFriend(userid); }
    void OnMessage(std::uint32_t fromuid, CCmdPacket& packet) override { imc.OnMessage(fromuid, packet); }
    void OnUserStatus(std::uint32_t userid, std::uint8_t status) override
    {
        imc.OnUserStatus(userid, status);
        if (status == 0)
            imc.OnUserOffline(userid);
    }
    void OnLeaveWord(std::uint32_t fromuid, std::uint32_t time, const std::string& msg) override
    {
        ++leaveWords;
        imc.OnLeaveWord(fromuid, time, msg);
    }
    void OnIMCommand(CCmdPacket& packet) override { imc.OnIMCommand(packet); }
    void OnDeleteFriendGroup(std::uint32_t groupid) override { imc.OnDeleteFriendGroup(groupid); }
    void OnUpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid) override
    {
        imc.OnUpdateFriendGroup(userid, groupid);
    }
    void OnSetTheme(std::uint32_t userid, const std::string& theme) override { imc.OnSetTheme(userid, theme); }
    void OnIPInfo(std::uint32_t userid, const std::string& text) override { imc.OnIPInfo(userid, text); }
    void OnPicture(std::uint32_t userid, CCmdPacket& packet) override
    {
        ++pictureAnswers;
        imc.OnPicture(userid, packet);
    }
    void OnFileShareIMCommand(CCmdPacket& packet) override { imc.OnFileShareIMCommand(packet); }
    // The calls, the user data (all of it: the main window's keeping back
    // of sub-command 13 is not modelled), the temporary friends, the chat
    // requests and the file-cabinet commands (network thread).
    void OnPutAVCall(std::uint32_t fromuid) override { imc.OnPutAVCall(fromuid); }
    void OnAcceptAVCall(std::uint32_t fromuid) override { imc.OnAcceptAVCall(fromuid); }
    void OnRejectAVCall(std::uint32_t fromuid) override { imc.OnRejectAVCall(fromuid); }
    void OnHangupAVCall(std::uint32_t fromuid) override { imc.OnHangupAVCall(fromuid); }
    void OnUserData(std::uint32_t fromuid, CCmdPacket& packet) override { imc.OnUserData(fromuid, packet); }
    void OnAddTempFriend(const std::string& ret, std::uint32_t friendid) override
    {
        ++tempFriendAnswers;
        imc.OnAddTempFriend(ret, friendid);
    }
    void OnRequestAsk(std::uint16_t type, std::uint32_t userid) override { imc.OnRequestAsk(type, userid); }
    void OnUserFileCommand(CCmdPacket& packet) override { imc.OnUserFileCommand(packet); }
    // The server's answers to temporary rooms asked for.
    void OnCreateTempVodozad(const std::string&, std::uint32_t) override { ++tempRoomAnswers; }
    // The manager makes recording file libraries from now on.
    void RecordLibraries()
    {
        imc.SetLibraryFactories([this](IFileShareNotify& n) { return libraries.MakeFileShare(n); },
                                [this](IUserFileMgrNotify& n, const std::wstring& text, const tagUserInfo& self) {
                                    return libraries.MakeUserFileMgr(n, text, self);
                                });
    }

    kvtest::ScratchDir dir;
    CMessageStoreFile store;
    CShellSettings settings;
    CRecordingIMHost host;
    CRecordingWindows windows;
    CRecordingLibraries libraries;
    CIMCImpl imc;
    IKVMTC2S* client = nullptr;

    bool connected = false;
    bool signedIn = false;
    bool started = false;
    // When false, the end of the friend list is counted but not handed on.
    bool passFriendEnd = true;
    // When false, the friend list is kept back until ReleaseFriendList.
    bool passFriendList = true;
    int friendEnds = 0;
    int leaveWords = 0;
    int pictureAnswers = 0;
    int tempFriendAnswers = 0;
    std::atomic<int> tempRoomAnswers{0};

private:
    std::mutex m_stashLock;
    std::vector<tagUSER_ITEM> m_friends;
    std::vector<tagContactGroupItem> m_groups;
};
