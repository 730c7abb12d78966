#pragma once
// CTelvoraDlg: the main window of the main program and host of its only
// server session. It owns the panels, the tray icon, the notifier, the
// settings, the managers of contacts, work groups, departments and vodozad
// rooms, the server client and the plug-in objects, and the host logic over
// them: the notification dispatcher, the plug-in host, the shell commands
// and the invitation pop-up. The server client calls back through the
// dispatcher, which hands the session slots to this window and the rest to
// their receivers; the plug-ins call back through the plug-in host.
//
// Threads: everything runs on the user-interface thread, whose loop is given
// at construction (the server client posts its notifications there),
// except the notifications marked N in IKVMTC2S.h: the contact records and
// the file-sharing slots go through the dispatcher to the contact manager,
// which hands them to the user-interface thread, and the contact records to
// the default-group list, which has a lock of its own; OnCheckVersion reads
// only the program version, fixed after start-up, and starts the updater.
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ThreadLoop.h"
#include "frame/DlgMainTop.h"
#include "frame/MainLayout.h"
#include "frame/MainTabModel.h"
#include "frame/SkinCommands.h"
#include "im/IMCImpl.h"
#include "interfaces/IDlgMsg.h"
#include "interfaces/IKVMTC2S.h"
#include "org/DepartMgrCImpl.h"
#include "org/GroupMgrCImpl.h"
#include "org/VodozadNotify.h"
#include "shell/OCXMsgWnd.h"
#include "shell/PageOwner.h"
#include "interfaces/IP2P.h"
#include "shell/MainWndHostAdapter.h"
#include "shell/host/HostReceivers.h"
#include "shell/host/ProgramLauncher.h"
#include "shell/ShellSettings.h"
#include "shell/TelvoraApp.h"
#include "skin/CoolMenuBarCtrl.h"
#include "skin/SkinDialog.h"

class CDialogIEMini;
class CDlgIE1;
class CDlgLog;
class CDlgLogin;
class CDlgTabIE;
class CDlgMainTab;
class CDlgUser;
class CTaskbarNotifier;
class CWxTray;
class CPluginHost;
class CSearchWizard;
class CServerNotifyDispatch;
class CShellCommands;
class CTabButton;
class CVodozadNotifier;
namespace TreePropSheet {
class CTreePropSheet;
}

// What the main window asks of the program around it.
class ITelvoraDlgHost {
public:
    virtual ~ITelvoraDlgHost() = default;
    // A line of the program's log.
    virtual void Log(const std::wstring& text) = 0;
    // Starts a companion program of the application folder with no
    // arguments; false when it cannot be started.
    virtual bool StartProgram(const std::wstring& path) = 0;
    // Ends the program's loop; the application then shuts down.
    virtual void Quit() = 0;
    // A message box (the start-up failure, the questions of the login panel).
    virtual void ShowMessage(const std::wstring& text, const std::wstring& caption) = 0;
    virtual bool AskYesNo(const std::wstring& text, const std::wstring& caption) = 0;
    // A session window with a peer: the session library's; null when none
    // can be made.
    virtual IDlgMsg* CreateSessionWindow(IDlgMsgNotify& notify, const tagUserInfo& peer, const tagUserInfo& self,
                                         bool minimised);
};

class CTelvoraDlg : public CSkinDialog,
                    public IMainTopHost,
                    public IMainTabHost,
                    private ISkinSettingsStore,
                    public IHostWindow,
                    public IHostSession,
                    public IShellPageOwner,
                    private IOCXMsgWndTarget {
public:
    enum : UINT { IDD = 102, IDC_WEATHER_LABEL = 1116, IDC_WEATHER_ICON = 1117, IDC_HOME = 1130 };
    enum : int { SESSION_IDLE = 0, SESSION_CONNECTING = 1, SESSION_LOGGED_IN = 2 };
    enum : int { LOGIN_MODE_LOGIN = 1, LOGIN_MODE_REGISTER = 3 };
    enum : int { TRAY_ICON_ID = 99, TRAY_CALLBACK = 1125 };
    // The about item of the system menu.
    enum : UINT { IDM_ABOUTBOX = 16 };
    // The pages of the options sheet, in their order.
    enum : int { PAGE_NETWORK = 0, PAGE_RECORDING, PAGE_FILES, PAGE_REPLIES, PAGE_SOUNDS, PAGE_PICTURE };

    // handoverSocket: where a second instance hands its requests over.
    CTelvoraDlg(CTelvoraApp& app, ITelvoraDlgHost& host, IThreadLoop& uiLoop, std::wstring handoverSocket);
    ~CTelvoraDlg() override;

    // The shutdown: logs out, destroys the panels, releases the plug-ins and
    // the peer-to-peer manager, then the window.
    bool DestroyWindow();
    // False when start-up stopped (the window then holds no panels).
    bool IsStarted() const { return m_started; }

    // --- session host ---
    void ConnectServer();
    void DoLogout();
    void StopReconnect();
    bool SaveAccount(const std::wstring& account, const std::wstring& password, const std::wstring& domain);
    // The credentials of the login the login panel starts; the password is
    // kept in memory for this login whether or not it is saved.
    void SetLoginCredentials(const std::wstring& account, const std::wstring& password, const std::wstring& domain);
    int GetSessionState() const { return m_sessionState; }
    void SetLoginMode(int mode) { m_loginMode = mode; }
    bool IsReconnecting() const { return m_reconnectTimer != 0; }
    int GetReconnectCount() const { return m_reconnectCount; }

    // --- services to panels and managers ---
    std::uint32_t GetLocalUserID() override;
    std::wstring GetLocalUserName() const;
    std::wstring GetLocalDisplayName() const override;
    std::wstring GetLocalTheme() const;
    std::wstring GetLocalStatusText() const override;
    const tagUserInfo& GetLocalUser() const { return m_localUser; }
    void SetLocalStatus(std::uint8_t status);
    void SetLocalTheme(const std::string& theme);
    void SetLocalLocation(const std::string& location);
    std::wstring GetRecordPath() const;
    std::wstring GetSnapshotPath() const;
    int GetProxyType() const;
    void GetProxyInfo(std::string& host, std::uint16_t& port, std::string& account, std::string& password) const;
    int GetAudioMTType() const;
    int GetVideoMTType() const;
    std::wstring GetAutoReplyText(int index) const;
    void SendCmdPacket(CCmdPacket& packet);
    int GetMCUAddress(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port);
    int GetNextMCUAddress(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port);
    std::uint16_t GetLocalUdpPort();
    // A room with a password (any non-empty roomPassword) asks for it, unless
    // a vodozad link handed one over; the join carries what was given.
    void JoinVodozad(std::uint32_t vodozadId, const std::wstring& roomPassword) override;
    // The own join was refused: true when that was the room password (told
    // to the user here).
    bool OnJoinRefused(std::uint16_t errcode, std::uint32_t vodozadId) override;
    void ExitVodozadRoom();
    void RequestVodozadList(bool force);
    std::wstring GetUserShowName(std::uint32_t userId) const;
    void ShowStatusMessage(const std::wstring& text);
    void ShowTaskbarNotice(const std::wstring& text);
    // The user log window, centred and shown.
    void ShowLogWindow();
    // The about box, modal.
    void ShowAbout();
    // The SMS dialog, modal.
    void ShowSmsDialog();
    // The add-friend wizard. The contact dialogs are not built: the user is
    // told so.
    void ShowSearchWizard(const std::wstring& keyword, int mode);
    void OpenSearchWizard() { ShowSearchWizard(std::wstring(), 0); }
    // The open search wizard, null when none is.
    CSearchWizard* GetSearchWizard() const { return m_searchWizard; }
    // The audio and video adjustment wizards of the device libraries, which
    // are not built: the user is told so.
    void DoAudioSettingWizard();
    void DoVideoSettingWizard();
    void ExitApplication();
    // The friends panel after login (the contact manager's ShowMainPanel)
    // and the tab bar's first tab; the friends tab is then the selected one.
    void ShowUserPanel() override;
    // --- tab bar (IMainTabHost): one panel of the column at a time ---
    void ShowGroupPanel() override;
    void ShowVodozadPanel() override;
    void ShowDepartPanel() override;
    void ShowPhonePanel() override;
    void ShowMcPanel() override;
    void ShowTabPage(const std::wstring& address) override;
    CDlgMainTab* GetTabBar() const { return m_dlgTab; }
    void HideLoginWindow();
    // The login panel, centred and shown (the tray's open command when
    // nobody is signed in).
    void ShowLoginWindow();

    IKVMTC2S* GetServerClient() const { return m_pKVClient; }
    CShellSettings& Settings() { return m_settings; }
    CTelvoraApp& App() { return m_app; }
    IThreadLoop& Loop() { return m_loop; }
    ITelvoraDlgHost& Host() { return m_host; }
    bool IsHiddenToTray() const;

    // Default-group friends: appended on the network thread, read and
    // trimmed on the user-interface thread.
    void AddDefaultGroupFriend(const tagUSER_ITEM& item);
    void RemoveDefaultGroupFriend(std::uint32_t userId);
    void ClearDefaultGroupFriends();
    std::list<tagUSER_ITEM> GetDefaultGroupFriends() const;

    // For tests and the program's log: the panels and the tray.
    CDlgLogin* GetLoginWindow() const { return m_dlgLogin; }
    CDlgUser* GetUserPanel() const { return m_dlgUser; }
    CDlgMainTop* GetTitlePanel() const { return m_dlgMainTop; }
    CWxTray* GetTray() const { return m_tray.get(); }
    CDlgLog* GetLogWindow() const { return m_dlgLog; }
    // The 16- and 32-pixel pictures lent to the contact and group panels.
    const CImageList& GetImageList16() const { return m_images16; }
    const CImageList& GetImageList32() const { return m_images32; }
    CImageList& GetImageList16() { return m_images16; }
    CImageList& GetImageList32() { return m_images32; }
    CIMCImpl& Contacts() { return m_imc; }
    const std::wstring& GetLastNotice() const { return m_lastNotice; }
    std::wstring GetTrayTip() const { return m_trayTip; }

    // --- the session slots of the server client (IHostSession); the
    // dispatcher hands every other notification to its receiver ---
    void OnConnected() override;
    void OnDisconnected(int reason) override;
    void OnLogin(std::uint16_t ret, std::uint32_t fromuid) override;
    void OnLocalUserInfo(tagUserInfo& info) override;
    void OnRegister(const std::string& ret) override;
    bool OnCheckVersion(const std::string& version) override;
    void OnLogText(const std::wstring& line, bool force) override;
    void OnC2SServer(const std::string& ip, std::uint16_t port) override;
    // What the server client calls: the dispatcher; null before start-up.
    IKVMTC2SNotify* GetServerNotify() const;

    // --- host logic (IHostWindow) ---
    IKVMTC2S* GetServerClient() override { return m_pKVClient; }
    tagUserInfo& LocalUser() override { return m_localUser; }
    std::wstring GetUserShowName(std::uint32_t userId) override;
    int GetSessionState() override { return m_sessionState; }
    void ShowErpNotice(const std::wstring& text, std::uint32_t sender, const std::string& payload) override;
    void WriteLog(const std::wstring& line, bool force) override { OnLogText(line, force); }
    void SetPairCounts(std::uint32_t nicely, std::uint32_t badly) override;
    void SetWorkLogCount(int count) override;
    void SetReminderCount(int count) override;
    void SetSysMsgCount(int count) override;
    void OnReminderButton() override;
    // A "SEARCH_FRIEND" answer for the open search wizard; false when none.
    bool AddSearchResult(tagUserInfo& info) override;
    std::uint32_t GetHandoverUserId() override { return m_app.GetHandoverUserId(); }
    bool IsWide() override { return m_layout.IsWide(); }
    void ShowOrRestore() override;
    void HideWithoutActivation() override;
    void SetTopMost(bool topmost) override;
    void SetLoginWindowShown(bool shown) override;
    void Quit() override { ExitApplication(); }
    void PostCommand(int id) override;
    // The weather plug-in's text on the label under the panels.
    void ShowWeatherLabel(const std::wstring& text, std::uint32_t colour);

    // --- owner of the option pages (IShellPageOwner; Settings, Loop and
    // ShowTaskbarNotice above serve it too) ---
    bool SaveLoginSettings() override;
    void ShowMessage(const std::wstring& text, const std::wstring& caption, PAGE_ICON icon) override;
    bool SetOwnPicture(const std::wstring& path) override;
    void StartRegistration(const tagUserInfo& record) override;
    void StartVideoCall(std::uint32_t userId) override;
    // The options sheet, modal, on the page given; its result (IDOK or
    // IDCANCEL). While it is open, another call selects that page in it.
    int ShowOptionsPage(int page);
    void ShowOptions() { ShowOptionsPage(PAGE_NETWORK); }
    bool IsOptionPagesOpen() const { return m_optionsSheet != nullptr; }
    TreePropSheet::CTreePropSheet* GetOptionsSheet() const { return m_optionsSheet; }
    CVodozadNotify& Vodozad() { return m_vodozad; }
    CPluginHost* GetPluginHost() const { return m_pluginHost.get(); }
    CShellCommands* GetShellCommands() const { return m_commands.get(); }
    CVodozadNotifier* GetInvitationNotifier() const { return m_invitations; }
    // The message notifier; null until start-up made it.
    CTaskbarNotifier* GetMessageNotifier() const { return m_notifier; }

    // --- title panel (IMainTopHost) ---
    bool IsWideLayout() const override { return m_layout.IsWide(); }
    void ToggleWideLayout() override;
    void ShowReminderPanel() override;
    void ShowWorkLogPanel() override;
    void ShowSysMsgPanel() override;
    void ShowSettingsSheet(int page) override;
    int GetAutoReplyIndex() const override { return m_settings.autoReplyIndex; }
    void SetAutoReplyIndex(int index) override { m_settings.autoReplyIndex = index; }
    std::wstring GetAutoReplyFile() const override;
    std::wstring GetDefaultPictureFile() const override;
    void UpdateUserStatus(std::uint8_t status) override;
    std::wstring GetUserImage(std::uint32_t userId) const override;
    void ShowUserCard(const CRect& pictureOnScreen) override;
    void ShowReplySettings() override;
    void ShowLocalUserDialog() override;

    // --- skin and language commands ---
    // Language first, then skin: the language file is read over the skin.
    void ApplySkin(const std::wstring& lang, const std::wstring& skin);
    const CSkinCommands* SkinCommands() const { return m_skinCommands.get(); }

    // --- the window's bars, the plug-in area and the bottom strip ---
    // Control ids of the bars. Their windows get automatic ids: wx takes
    // window ids below 32767 only.
    enum : UINT { ID_MENU_BAR = 0xE810, ID_TOOL_BAR = 0xE800 };
    CCoolMenuBarCtrl& MenuBar() { return m_menuBar; }
    CCoolBarCtrl& MainToolBar() { return m_mainToolBar; }
    CCoolBarCtrl& SecondToolBar() { return m_secondToolBar; }
    CCoolBarCtrl& BottomBar() { return m_bottomBar; }
    CCoolBarCtrl& PluginBar() { return m_pluginBar; }
    CDlgIE1* GetOfficePane() const { return m_dlgOffice; }
    CDlgTabIE* GetTabBrowser() const { return m_dlgTabIE; }
    CDialogIEMini* GetMiniHomePage() const { return m_dlgMini; }
    CTabButton* GetHomeButton() const { return m_homeButton; }
    // The tiled picture of the bottom strip; null when the skin has none.
    const CBitmap* GetBottomBackground() const { return m_background.get(); }
    // The windows the layout places as one child of the column (the seven
    // panels are one), each that exists.
    std::vector<wxWindow*> GetLayoutWindows(MAIN_CHILD child) const;
    // A pane of the plug-in area, null when its plug-in is absent.
    wxWindow* GetPaneWindow(PluginPane pane) const;

protected:
    bool OnInitDialog() override;
    // The dialog's background, then the bottom strip's picture tiled over
    // the last 55 pixels.
    void PaintClientBackground(wxDC& dc) override;
    bool UpdateCommandUI(UINT id, CMenuItem& entry) override;
    bool OnCommand(UINT id, int code) override;
    // The about item; every other system command as the base does.
    void OnSysCommand(UINT command) override;
    // A wide window that a window manager framed after it was sized stands
    // out of the work area: it is fitted into it again, once a switch.
    void OnWindowSized(CSize windowSize) override;

private:
    bool CreateChildWindows();
    // The 16- and 32-pixel image lists from the program's pictures.
    void LoadImageLists();
    // The plug-ins of the main column and the plug-in area, in the order
    // their libraries expect; a null result leaves that plug-in absent.
    void CreatePlugins(wxWindow* client);
    // The message notifier and the invitation pop-up, with their picture.
    void CreateNotifiers();
    // Each present plug-in's skin operation: false before the skin store is
    // reloaded, true after.
    void TellPluginsOfSkin(bool loaded);
    // Every plug-in through its release slot, each pointer nulled.
    void ReleasePlugins();
    // After a sign-in: the mini home page of the service site, centred; it
    // shows itself once the page has had its time to load. Nothing without
    // a service site.
    void ShowMiniHomePage();
    // The message notifier titled "消息通知" with an empty link.
    void ShowMessageNotifier(const std::wstring& text, int timeToStay);
    // The commands that are the window's own (after the shell commands).
    bool OnWindowCommand(UINT id);
    void CreateReplyFiles();
    // Steps of the start-up: the menu bar and the column's two tool bars;
    // the bottom bar and the plug-in bar; the home button. False when a bar
    // cannot be made.
    bool CreateColumnBars(wxWindow* client);
    bool CreateAreaBars(wxWindow* client);
    void CreateHomeButton(wxWindow* client);
    // The column for the client area and the start-up anchors.
    void LayoutPanels();
    // After the anchors: the tab bar and the home button at their places.
    void OnClientSized(wxSizeEvent& ev);
    // One panel of the column shown, the others hidden.
    void ShowColumnPanel(MainPanel panel);
    // ISkinSettingsStore: [Login] "Skin" and "Lang" of the settings file.
    bool SaveSkin(const std::wstring& skin) override { return m_settings.SaveSkin(skin); }
    bool SaveLang(const std::wstring& lang) override { return m_settings.SaveLang(lang); }
    void StartReconnect();
    void OnReconnectTick();
    // The signed-in state, once the own record and the successful answer
    // have both arrived, in either order.
    void CompleteLogin();
    void SetTrayTip(const std::wstring& tip);
    void OnTrayEvent(wxCommandEvent& ev);
    void OnCloseWindow(wxCloseEvent& ev);

    // IOCXMsgWndTarget (user-interface thread).
    void OpenSessionById(std::uint32_t userId) override;
    void StartCast(int castId, int castKind) override;

    CTelvoraApp& m_app;
    ITelvoraDlgHost& m_host;
    IThreadLoop& m_loop;
    std::wstring m_handoverSocket;
    CShellSettings m_settings;

    // Window furniture and panels (wx owns the windows; the pointers are
    // cleared when the shutdown destroys them).
    std::unique_ptr<CWxTray> m_tray;
    std::wstring m_trayTip;
    CDlgLogin* m_dlgLogin = nullptr;
    CDlgMainTop* m_dlgMainTop = nullptr;
    CDlgUser* m_dlgUser = nullptr;
    CTaskbarNotifier* m_notifier = nullptr;
    CDlgLog* m_dlgLog = nullptr;
    std::wstring m_lastNotice;
    CImageList m_images16{16};
    CImageList m_images32{32};

    // Managers: they reach the window through the adapter, their host.
    CIMCImpl m_imc;
    CVodozadNotify m_vodozad;
    CSearchWizard* m_searchWizard = nullptr;  // while it runs
    CGroupMgrCImpl m_groupMgr{m_hostAdapter, m_loop};
    CDepartMgrCImpl m_departMgr{m_hostAdapter, m_loop};
    std::unique_ptr<COCXMsgWnd> m_ocxWnd;

    IKVMTC2S* m_pKVClient = nullptr;
    // The host logic: the plug-ins (the peer-to-peer manager among them),
    // the dispatcher of the notifications the window does not take itself,
    // the plug-in host, the commands and the invitation pop-up. The
    // dispatcher lives as long as the window, since the network thread may
    // reach it until the server client is released.
    CPluginSet m_plugins;
    CMainWndHostAdapter m_hostAdapter{*this, m_loop};
    CSpawnLauncher m_launcher;
    std::unique_ptr<CServerNotifyDispatch> m_dispatch;
    std::unique_ptr<CPluginHost> m_pluginHost;
    std::unique_ptr<CShellCommands> m_commands;
    CVodozadNotifier* m_invitations = nullptr;
    bool m_servicePageOpened = false;
    // The options sheet while its modal loop runs.
    TreePropSheet::CTreePropSheet* m_optionsSheet = nullptr;

    int m_sessionState = SESSION_IDLE;
    int m_loginMode = LOGIN_MODE_LOGIN;
    tagUserInfo m_localUser;
    // The own record of this session has arrived (LOCAL_USER_INFO).
    bool m_haveLocalUser = false;
    // A successful LOGIN that came before the own record: the id it named.
    std::uint32_t m_earlyLoginUid = 0;
    std::wstring m_loginAccount;
    std::wstring m_loginPassword;
    std::wstring m_loginDomain;
    bool m_haveLoginCredentials = false;

    mutable std::mutex m_friendsLock;
    std::list<tagUSER_ITEM> m_defaultFriends;

    int m_reconnectCount = 0;
    IThreadLoop::TimerId m_reconnectTimer = 0;
    // The lost-connection notice was shown since the last sign-in.
    bool m_outageNoticed = false;
    bool m_vodozadListRequested = false;
    // The room of the last join that carried a password, until its answer.
    std::uint32_t m_passwordJoin = 0;
    bool m_started = false;
    bool m_destroyed = false;
    CDlgMainTab* m_dlgTab = nullptr;
    // Made once the settings are read.
    std::unique_ptr<CSkinCommands> m_skinCommands;

    // The bars (their windows are children of the client panel), the office
    // pane, the home button and the bottom strip's own copy of its picture.
    CCoolMenuBarCtrl m_menuBar;
    CCoolBarCtrl m_mainToolBar;
    CCoolBarCtrl m_secondToolBar;
    CCoolBarCtrl m_bottomBar;
    CCoolBarCtrl m_pluginBar;
    CDlgIE1* m_dlgOffice = nullptr;
    CDlgTabIE* m_dlgTabIE = nullptr;
    CDialogIEMini* m_dlgMini = nullptr;
    CTabButton* m_homeButton = nullptr;
    std::unique_ptr<CBitmap> m_background;
    // Narrow or wide; drives the window through the adapter.
    CMainLayout m_layout{m_hostAdapter};
    bool m_wideFitted = false;
    // The window's own deferred calls; dropped with the window.
    CLoopToken m_posts{m_loop};
};

// Makes the main window and runs its start-up; null (with a message box and
// a log line) when the window or an object it needs cannot be made.
CTelvoraDlg* CreateTelvoraDlg(CTelvoraApp& app, ITelvoraDlgHost& host, IThreadLoop& uiLoop,
                              const std::wstring& handoverSocket);
