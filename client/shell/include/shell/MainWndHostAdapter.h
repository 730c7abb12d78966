#pragma once
// CMainWndHostAdapter: the main window's members as the host logic sees
// them: the contact manager as its contact receivers, the vodozad-room host
// as its vodozad host, and the window's furniture as the plug-in area and as
// the view of the shell commands. Receivers whose subsystem does not exist
// yet (the vodozad panel's tree, the file libraries, audio-video calls) drop
// what they get.
//
// Threads: user-interface thread, except OnUserItem, OnFriendGroupItem,
// OnFileShareIMCommand and OnUserFileCommand (the server client's network
// thread), which go to the contact manager's locked lists or are dropped.
#include "shell/host/HostReceivers.h"
#include "shell/host/PluginHost.h"
#include "shell/host/ShellCommands.h"

class CTelvoraDlg;

class CMainWndHostAdapter : public IHostContacts,
                            public IHostVodozad,
                            public IPluginAreaView,
                            public IShellCommandView {
public:
    explicit CMainWndHostAdapter(CTelvoraDlg& wnd) : m_wnd(wnd) {}
    // Set once the plug-in host exists: the posted address log line goes
    // there.
    void SetPluginHost(CPluginHost* host) { m_pluginHost = host; }

    // IHostContacts.
    void OnPicture(std::uint32_t, CCmdPacket&) override {}
    void OnUserItem(tagUSER_ITEM& item) override;
    void OnDeleteFriend(std::uint32_t userid) override;
    void OnFriendGroupItem(tagContactGroupItem& item) override;
    void OnDeleteFriendGroup(std::uint32_t) override {}
    void OnUpdateFriendGroup(std::uint32_t, std::uint32_t) override {}
    void OnPutAVCall(std::uint32_t) override {}
    void OnAcceptAVCall(std::uint32_t) override {}
    void OnRejectAVCall(std::uint32_t) override {}
    void OnHangupAVCall(std::uint32_t) override {}
    void OnUserData(std::uint32_t, CCmdPacket&) override {}
    void OnMessage(std::uint32_t fromuid, CCmdPacket& packet) override;
    void OnSetTheme(std::uint32_t, const std::string&) override {}
    void OnUserStatus(std::uint32_t userid, std::uint8_t status) override;
    void OnUserOffline(std::uint32_t userid) override;
    void OnLeaveWord(std::uint32_t, std::uint32_t, const std::string&) override {}
    void OnBulletin(tagBULLETIN_ITEM&) override {}
    void OnTabItem(tagTAB_ITEM&) override {}
    void OnRequestAsk(std::uint16_t, std::uint32_t) override {}
    void OnIPInfo(std::uint32_t, const std::string&) override {}
    void OnMemo(std::uint32_t, CCmdPacket&) override {}
    void OnAddTempFriend(const std::string&, std::uint32_t) override {}
    void OnIMCommand(CCmdPacket&) override {}
    void OnFileShareIMCommand(CCmdPacket&) override {}
    void OnUserFileCommand(CCmdPacket&) override {}
    void OpenSessionById(std::uint32_t userid) override;
    void ShowUserFileMgr() override;
    void ShowMessageHistory(std::uint32_t userid) override;
    IFileShare* GetFileShare() override { return nullptr; }
    bool SelectUsers(std::list<tagUserInfo>&) override { return false; }

    // IHostVodozad.
    bool IsInVodozad() override;
    std::uint32_t GetVodozadId() override;
    bool OpenVodozadRoom(std::uint32_t vodozadid) override;
    void CloseVodozadRoom() override;
    void OpenLive(const tagCAST_ITEM& item) override;
    void OnVodozadItem(tagVodozadBaseItem& item) override;
    void OnVodozadMemberItem(tagVodozadMemberItem& item) override;
    void OnVodozadStatus(std::uint32_t vodozadid, std::uint8_t status) override;
    void OnVodozadMemberStatus(std::uint32_t vodozadid, std::uint32_t userid, std::uint8_t status) override;
    void OnVodozadCommand(CCmdPacket& packet) override;
    void OnMCUList() override;
    void OnApplyJoinVodozad(std::uint32_t vodozadid, std::uint32_t applicant, const std::string& username) override;
    void OnLiveCommand(CCmdPacket& packet) override;
    void UpdateMemberStatus(std::uint32_t, std::uint32_t, std::uint8_t) override {}
    void TreeAddOrUpdateRoom(const tagVodozadBaseItem&) override {}
    void TreeAddOrUpdateMember(const tagVodozadMemberItem&) override {}
    bool TreeFindRoom(std::uint32_t, tagVodozadBaseItem&) override { return false; }
    void TreeRemoveRoom(std::uint32_t) override {}
    void TreeRemoveMember(std::uint32_t, std::uint32_t) override {}
    void TreeSetRoomStatus(std::uint32_t, std::uint8_t) override {}

    // IPluginAreaView: the plug-in area is not built, so no pane is ever
    // shown; the weather label and the windows of the plug-ins are real.
    void CheckPaneButton(int) override {}
    bool IsPaneShown(PluginPane) override { return false; }
    void ShowPane(PluginPane, bool) override {}
    void NavigateOffice(const std::wstring& path) override;
    void SetWeatherLabel(const std::wstring& text, std::uint32_t colour, const std::wstring& iconFile) override;
    PaneRect GetMainRect() override;
    PaneRect GetDesktopRect() override;
    int GetCursorX() override;
    void GetWindowSize(wxWindow* window, int& width, int& height) override;
    void ShowWindowAt(wxWindow* window, int x, int y) override;
    void ShowCentredOnParent(wxWindow* window) override;
    void ShowWindow(wxWindow* window) override;
    void PostP2PAddress() override;

    // IShellCommandView: only the friends panel exists in the main column.
    void ShowPanel(MainPanel panel, bool show) override;
    void NavigateTabPage(const std::wstring& address) override;
    void BringToForeground() override;
    void TrackTrayMenu(const std::vector<TrayMenuItem>& items) override;
    std::wstring GetProductName() override;

private:
    CTelvoraDlg& m_wnd;
    CPluginHost* m_pluginHost = nullptr;
};
