#pragma once
// CMainWndHostAdapter: the main window's members as the host logic and the
// managers see them: the contact manager as the host's contact receivers,
// the vodozad-room host as its vodozad host, the window's services as the
// host of the IM session manager and of the work-group and department
// managers, and the window's furniture as the plug-in area, as the window
// the column layout places and anchors, and as the view of the shell
// commands. Receivers whose subsystem does not exist yet (the vodozad
// panel's tree, the work-group and department trees, the bulletin window)
// drop what they get.
//
// Threads: user-interface thread, except OnUserItem, OnFriendGroupItem,
// OnFileShareIMCommand and OnUserFileCommand (the server client's network
// thread), which the contact manager posts to the user-interface loop.
#include <memory>

#include "base/ThreadLoop.h"
#include "frame/MainLayout.h"
#include "im/DlgUser.h"
#include "im/IMHost.h"
#include "org/DepartMgrHost.h"
#include "org/GroupMgrHost.h"
#include "shell/host/HostReceivers.h"
#include "shell/host/PluginHost.h"
#include "shell/host/ShellCommands.h"

class CSoundPlayer;
class CTelvoraDlg;

class CMainWndHostAdapter : public IHostContacts,
                            public IHostVodozad,
                            public IIMHost,
                            public IGroupMgrHost,
                            public IDepartMgrHost,
                            public IPluginAreaView,
                            public IMainLayoutWindow,
                            public IShellCommandView,
                            public IFriendsPanelHost {
public:
    // uiLoop: the window's loop, on which the adapter's deferred calls run.
    CMainWndHostAdapter(CTelvoraDlg& wnd, IThreadLoop& uiLoop);
    ~CMainWndHostAdapter() override;
    // Set once the plug-in host exists: the posted address log line goes
    // there.
    void SetPluginHost(CPluginHost* host) { m_pluginHost = host; }

    // IHostContacts: every receiver goes to the contact manager.
    void OnPicture(std::uint32_t userid, CCmdPacket& packet) override;
    void OnUserItem(tagUSER_ITEM& item) override;
    void OnDeleteFriend(std::uint32_t userid) override;
    void OnFriendGroupItem(tagContactGroupItem& item) override;
    void OnDeleteFriendGroup(std::uint32_t groupid) override;
    void OnUpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid) override;
    void OnPutAVCall(std::uint32_t fromuid) override;
    void OnAcceptAVCall(std::uint32_t fromuid) override;
    void OnRejectAVCall(std::uint32_t fromuid) override;
    void OnHangupAVCall(std::uint32_t fromuid) override;
    void OnUserData(std::uint32_t fromuid, CCmdPacket& packet) override;
    void OnMessage(std::uint32_t fromuid, CCmdPacket& packet) override;
    void OnSetTheme(std::uint32_t fromuid, const std::string& theme) override;
    void OnUserStatus(std::uint32_t userid, std::uint8_t status) override;
    void OnUserOffline(std::uint32_t userid) override;
    void OnLeaveWord(std::uint32_t fromuid, std::uint32_t time, const std::string& msg) override;
    void OnBulletin(tagBULLETIN_ITEM& item) override;
    void OnTabItem(tagTAB_ITEM& item) override;
    void OnRequestAsk(std::uint16_t ret, std::uint32_t userid) override;
    void OnIPInfo(std::uint32_t fromuid, const std::string& ipinfo) override;
    void OnMemo(std::uint32_t userid, CCmdPacket& packet) override;
    void OnAddTempFriend(const std::string& ret, std::uint32_t friendid) override;
    void OnIMCommand(CCmdPacket& packet) override;
    void OnFileShareIMCommand(CCmdPacket& packet) override;
    void OnUserFileCommand(CCmdPacket& packet) override;
    void OnFetchFriendEnd() override;
    void OpenSessionById(std::uint32_t userid) override;
    void ShowUserFileMgr() override;
    void ShowMessageHistory(std::uint32_t userid) override;
    IFileShare* GetFileShare() override;
    bool SelectUsers(std::list<tagUserInfo>& users) override;

    // IIMHost (GetServerClient and Log below, ShowOptionsPage of the command
    // view serve it too). The bulletin window does not exist yet.
    const tagUserInfo& GetLocalUser() override;
    void SetLocalStatus(std::uint8_t status) override;
    void SetLocalTheme(const std::string& theme) override;
    void SetLocalLocation(const std::string& location) override;
    std::wstring GetAppFolder() override;
    std::wstring GetAutoReplyText(int index) override;
    void ShowOwnPicture(const std::wstring& path) override;
    void ShowNotice(const std::wstring& text) override;
    CImageList* GetSmallImageList() override;
    CImageList* GetLargeImageList() override;
    void RemoveFromFriendList(std::uint32_t userid) override;
    void ClearFriendList() override;
    void UpdateMemberPicture(std::uint32_t userid, const std::wstring& path) override;
    void AddTabItem(const tagTAB_ITEM& item) override;

    // IFriendsPanelHost (ShowNotice, RemoveFromFriendList and
    // ShowSearchWizard above serve it too).
    std::wstring GetLocalUserName() override;
    void ShowMessage(const std::wstring& text, const std::wstring& caption) override;
    void ShowCreateGroup() override;
    void CreateBulletinWindow() override {}
    void DestroyBulletinWindow() override {}
    void HideLoginWindow() override;
    void ShowUserPanel() override;
    bool IsHiddenToTray() override;
    void ShowMainWindow() override;
    void PlayMessageSound(const std::wstring& path) override;
    bool CanOpenVodozadRoom() override;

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

    // IGroupMgrHost and IDepartMgrHost (the server client is one of both,
    // and of IIMHost).
    IKVMTC2S* GetServerClient() override;
    std::uint32_t GetLocalUserID() override;
    void Log(const std::wstring& line) override;
    void ShowGroupTree(const std::vector<tagGROUP_ITEM>&, const std::vector<tagGROUP_MEMBER_ITEM>&) override {}
    void ShowGroupBulletin(const tagBULLETIN_ITEM&) override {}
    void ShowDepartTree(const std::vector<tagDEPART_ITEM>&, const std::vector<tagDEPART_MEMBER_ITEM>&) override {}

    // IPluginAreaView: the panes of present plug-ins and the office pane,
    // the plug-in bar's check buttons, the weather label. A pane shown while
    // the window is narrow widens it first: the area exists only in the
    // wide window.
    void CheckPaneButton(int commandId) override;
    bool IsPaneShown(PluginPane pane) override;
    void ShowPane(PluginPane pane, bool show) override;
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

    // IMainLayoutWindow: the main window's own rectangle and the children of
    // its client panel.
    void ShowRestored() override;
    CSize GetMinTrackSize() const override;
    CRect GetWindowRect() const override;
    void SetWindowRect(const CRect& rect) override;
    CRect GetClientRect() const override;
    CRect GetWorkArea() const override;
    void PlaceChild(MAIN_CHILD child, const CRect& rect, bool show) override;
    void AnchorChild(MAIN_CHILD child, const CChildAnchor& anchor) override;
    void RemoveAllAnchors() override;
    void ShowPluginBar(bool show) override;
    void PlacePluginPanes(const CRect& rect) override;
    void HidePluginPanes() override;
    int GetFriendsPanelRight() const override;

    // IShellCommandView: the friends panel and the tab browser exist in the
    // main column.
    void ShowPanel(MainPanel panel, bool show) override;
    void NavigateTabPage(const std::wstring& address) override;
    void BringToForeground() override;
    // The tray menu is a skinned popup menu, as every other one.
    void TrackTrayMenu(const std::vector<TrayMenuItem>& items) override;
    std::wstring GetProductName() override;
    void ShowAbout() override;
    void ShowLogWindow() override;
    void ShowSmsDialog() override;
    void ShowOptionsPage(int page) override;
    void ShowSearchWizard(const std::wstring& keyword, int mode) override;
    void DoAudioSettingWizard() override;
    void DoVideoSettingWizard() override;
    void ClickTabButton(int id) override;
    void PostTitlePanelCommand(int id) override;
    void PressTitlePanelButton(int id) override;

private:
    void ShowLayoutWindows(MAIN_CHILD child, bool show);
    CTelvoraDlg& m_wnd;
    CPluginHost* m_pluginHost = nullptr;
    // Made at the first message sound: its thread runs from then on.
    std::unique_ptr<CSoundPlayer> m_sound;
    CLoopToken m_posts;
};
