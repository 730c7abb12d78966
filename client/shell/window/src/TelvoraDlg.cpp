// The main window's members, its start-up and its shutdown.
#include "shell/TelvoraDlg.h"

#include <wx/icon.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include "im/DlgMsgHistroy.h"
#include "im/DlgUser.h"
#include "im/DlgCard.h"
#include "im/DlgUserInfo.h"
#include "im/DlgUserInfoSelect.h"
#include "shell/DialogIEMini.h"
#include "shell/DlgLog.h"
#include "shell/DlgIE1.h"
#include "shell/DlgTabIE.h"
#include "shell/DlgLogin.h"
#include "frame/DlgMainTab.h"
#include "frame/DlgMainTop.h"
#include "ini/ReplyFiles.h"
#include "shell/host/PluginHost.h"
#include "shell/host/ServerNotifyDispatch.h"
#include "shell/host/ShellCommands.h"
#include "shell/host/VodozadNotifier.h"
#include "interfaces/IBandWidth.h"
#include "skin/SkinApi.h"
#include "uibase/TaskbarNotifier.h"
#include "ui/ControlTable.h"
#include "ui/WxTray.h"

namespace {

// 162 x 321 dialog units of Tahoma 8.
constexpr CSize kClientSize(244, 500);

// Both ways out give a 32 x 32 picture: a readable icon file is scaled to that size, and otherwise
// one is drawn. The existence test comes first because LoadFile reports an error through the
// toolkit when the file is missing.
wxImage ProgramIconPicture(const std::wstring& appFolder)
{
    wxImage image;
    const wxString file = appFolder + L"Languages/logo.ico";
    if (wxFileExists(file) && image.LoadFile(file, wxBITMAP_TYPE_ICO) && image.IsOk())
        return image.Scale(32, 32);
    // No icon file: a plain mark in the skin's blue, so the tray is never
    // left without a picture.
    image.Create(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The border is two pixels wide on each side: columns 0, 1, 30 and 31, and the same
            // rows. Pixel (1, 15) takes the dark colour, pixel (2, 15) the lighter one.
            const bool border = x < 2 || y < 2 || x > 29 || y > 29;
            image.SetRGB(x, y, border ? 0x0E : 0x2B, border ? 0x2A : 0x5C, border ? 0x66 : 0xB0);
        }
    return image;
}

}  // namespace

// Wires the managers to each other before a window exists. The factories set here capture this and
// read members such as m_localUser when they run, not now, so they may be set before login has
// filled those members.
CTelvoraDlg::CTelvoraDlg(CTelvoraApp& app, ITelvoraDlgHost& host, IThreadLoop& uiLoop, std::wstring handoverSocket)
    : CSkinDialog(IDD, nullptr, kClientSize),
      m_app(app),
      m_host(host),
      m_loop(uiLoop),
      m_handoverSocket(std::move(handoverSocket)),
      m_settings(app.GetAppFolder(),
                 [this](const std::wstring& text) {
                     // The log line comes first, so the text is kept there whatever becomes of the
                     // notice. The settings are loaded before CreateNotifiers runs, so a report
                     // from that load comes before the notifier window exists.
                     m_host.Log(L"settings: " + text);
                     ShowTaskbarNotice(text);
                 }),
      m_imc(m_hostAdapter, m_settings, uiLoop,
            [this](IDlgMsgNotify& notify, const tagUserInfo& peer, const tagUserInfo& self, bool minimised) {
                return m_host.CreateSessionWindow(notify, peer, self, minimised);
            })
{
    // Made here and not with the windows because CreateNotifiers builds the invitation pop-up on
    // it and then registers the pop-up with it.
    m_dispatch = std::make_unique<CServerNotifyDispatch>(
        static_cast<IHostSession&>(*this), static_cast<IHostWindow&>(*this), m_hostAdapter, m_hostAdapter, m_plugins);
    // The session manager's chooser, fed by the department manager's
    // answers, and its temporary work groups' member lists.
    m_imc.SetUserChooserFactory(MakeUserChooserFactory(this, [this] {
        CUserChooserServices services;
        services.ownUserId = m_localUser.userid;
        services.appFolder = m_app.GetAppFolder();
        services.fetchDepart = [this](const tagDEPART_ITEM* depart) {
            // A null department asks for id 0: FetchDepartItem(0), then FetchDepartMemberItem(0).
            // Nothing is returned here; the answers come back through the listeners set on
            // m_departMgr below.
            const std::uint32_t id = depart ? depart->departid : 0;
            m_departMgr.FetchDepartItem(id);
            m_departMgr.FetchDepartMemberItem(id);
        };
        services.myFriends = [this] {
            std::vector<tagUserInfo> friends;
            for (const tagUSER_ITEM& f : GetDefaultGroupFriends())
                friends.push_back(f);
            return friends;
        };
        return services;
    }));
    // The user-information dialog belongs to the desktop, not to the main
    // window: it stays where the user put it when the main window hides.
    m_imc.SetUserInfoViewFactory(MakeUserInfoViewFactory(nullptr, m_imc, [this] {
        CUserInfoServices services;
        services.pictures.appFolder = m_app.GetAppFolder();
        services.pictures.request = [this](std::uint32_t uid) { return m_imc.RequestUserImage(uid); };
        services.pictures.cached = [this](std::uint32_t uid) { return m_imc.GetUserImage(uid); };
        // The id is copied each time this lambda runs, whereas the picture functions above call
        // the session manager afresh whenever they are used.
        services.ownUserId = m_localUser.userid;
        services.inform = [this](const std::wstring& text) { m_host.ShowMessage(text, L"提示"); };
        return services;
    }));
    m_imc.SetCardViewFactory(MakeCardViewFactory(this, [this] {
        CCardServices services;
        services.ownUserId = m_localUser.userid;
        services.appFolder = m_app.GetAppFolder();
        services.ownStatusText = [this] { return GetLocalStatusText(); };
        services.cachedPicture = [this](std::uint32_t uid) { return m_imc.GetUserImage(uid); };
        services.showUserInfo = [this](tagUserInfo& user) { m_imc.ShowUserInfo(user); };
        return services;
    }));
    // The return half of fetchDepart: departments and members that arrive are handed on to the
    // session manager for its chooser.
    m_departMgr.SetAnswerListeners([this](const tagDEPART_ITEM& item) { m_imc.OnChooserDepartItem(item); },
                                   [this](const tagDEPART_MEMBER_ITEM& item) { m_imc.OnChooserDepartMember(item); });
    m_imc.SetGroupMemberSender([this](std::uint32_t groupid, std::list<tagUserInfo>& members) {
        return m_groupMgr.ModifyGroupMember(groupid, members);
    });
    // The history window: the work groups are the work-group manager's.
    m_imc.SetMsgHistoryFactory(MakeMsgHistoryFactory([this] {
        CMsgHistoryServices services;
        services.store = &m_imc.GetMessageStore();
        // The written return types of this function and the next matter: without them the lambdas
        // would return copies of the friend tree and of the local user instead of the objects
        // themselves.
        services.friends = [this]() -> const CFriendTree& { return m_imc.GetFriendTree(); };
        services.self = [this]() -> const tagUserInfo& { return m_localUser; };
        services.workGroups = [this] { return m_groupMgr.GetGroups(); };
        services.openSession = [this](const tagUserInfo& user) { m_imc.OpenSession(user, 0); };
        services.deleteFriend = [this](std::uint32_t userid) { m_imc.DeleteFriend(userid); };
        services.appFolder = m_app.GetAppFolder();
        // These are the addresses of the window's own lists. LoadImageLists fills the same objects
        // in place later, so the pointers hold from the start but must not be used after this
        // window is gone.
        services.smallImages = &m_images16;
        services.largeImages = &m_images32;
        return services;
    }));
}

// The ordered shutdown is in DestroyWindow; this only destroys the members that are left.
CTelvoraDlg::~CTelvoraDlg() = default;

// The session manager's window factory, set in the constructor, goes through the host and ends
// here unless the host supplies a window of its own.
IDlgMsg* ITelvoraDlgHost::CreateSessionWindow(IDlgMsgNotify& notify, const tagUserInfo& peer, const tagUserInfo& self,
                                              bool minimised)
{
    return CreateDlgMsg(notify, peer, self, minimised);
}

// The order is fixed by what each step needs: the plug-in host comes before CreateChildWindows,
// which dereferences it to make the plug-ins and the commands. Returning false leaves m_started
// unset, and CreateTelvoraDlg then takes the half-made window down.
bool CTelvoraDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    const wxImage icon = ProgramIconPicture(m_app.GetAppFolder());
    SetSmallIcon(icon);
    wxIcon big;
    big.CopyFromBitmap(wxBitmap(icon));
    SetIcon(big);

    CPluginHostContext context;
    context.appFolder = m_app.GetAppFolder();
    context.serviceAddress = m_settings.GetServiceUrl();
    context.launch = &m_app.GetLaunchParams();
    // The flag lives in the window and the host reaches it through this pair of functions. The
    // pair can set it but offers no way to clear it.
    context.isServicePageOpened = [this] { return m_servicePageOpened; };
    context.setServicePageOpened = [this] { m_servicePageOpened = true; };
    context.showPhonePanel = [this] { ShowColumnPanel(PANEL_SIPPHONE); };
    context.createCast = [this](ICastNotify& notify) {
        return CreateCast(notify, static_cast<wxWindow*>(this), m_localUser);
    };
    m_pluginHost = std::make_unique<CPluginHost>(static_cast<IHostWindow&>(*this), m_hostAdapter, m_hostAdapter,
                                                 m_plugins, m_hostAdapter, m_loop, std::move(context));
    // The host is built with the adapter and the adapter needs the host, so this half of the link
    // can only be closed once the host exists.
    m_hostAdapter.SetPluginHost(m_pluginHost.get());
    m_plugins.p2p = CreateP2P(*m_pluginHost);
    // A missing peer-to-peer manager stops the start-up. The plug-ins made in CreatePlugins are
    // treated differently: their pointers may be null, and the layout and skin code test for that.
    if (!m_plugins.p2p) {
        m_host.Log(L"the peer-to-peer manager cannot be made");
        return false;
    }
    if (!CreateChildWindows())
        return false;

    const std::wstring product = GetSkinString(2071);
    AppendSystemMenuItem(0, std::wstring());
    AppendSystemMenuItem(IDM_ABOUTBOX, L"关于 " + product + L"(&A)...");
    // ApplySkin has run inside CreateChildWindows by now, so the product name comes from the
    // loaded language. An empty name falls back to the fixed title.
    SetTitle(product.empty() ? std::wstring(L"KVSuite") : product);

    const std::wstring& folder = m_app.GetAppFolder();
    // A failure here is logged and the start-up goes on.
    if (!EnsureReplyFile(folder + kQuickReplyFile, L"QuikReply", DefaultQuickReplies()) ||
        !EnsureReplyFile(folder + kAutoReplyFile, L"AutoReply", DefaultAutoReplies()))
        m_host.Log(L"the reply files cannot be written");

    LayoutPanels();
    Bind(wxEVT_CLOSE_WINDOW, &CTelvoraDlg::OnCloseWindow, this);
    Bind(kvEVT_TRAY, &CTelvoraDlg::OnTrayEvent, this, TRAY_CALLBACK);
    // Set once the steps that can fail the start-up are behind. CreateTelvoraDlg tests it as well
    // as the result of Create before it hands the window out.
    m_started = true;

    if (m_settings.GetAutoLogin())
        m_dlgLogin->Login(false);
    m_dlgLogin->CentreOnScreen();
    m_dlgLogin->Show();
    return true;
}

// Makes the children from settings to skin. Returns false when the column bars, the login window,
// the title panel or the area bars cannot be made; other failures are logged and the window does
// without that part. On false, what was already made stays in its members for DestroyWindow to
// clear.
bool CTelvoraDlg::CreateChildWindows()
{
    // Loaded first because the steps below read them: the service address, the tab items, and the
    // skin and language given to ApplySkin.
    m_settings.LoadLoginSettings();
    m_settings.LoadVideoSettings();
    m_settings.LoadAudioSettings();
    LoadImageLists();

    wxWindow* client = GetClientPanel();
    // The weather label and icon wait, hidden, for the weather plug-in.
    CreateControls(client, {
                               {IDC_WEATHER_LABEL, CtlKind::Static, L"天气预报",
                                CRect(CPoint(8, kClientSize.cy - 26), CSize(80, 18))},
                           });
    // With a client height of 500 the label starts at y = 474 and ends at 492, inside the bottom
    // edge.
    GetDlgItem(client, IDC_WEATHER_LABEL)->Hide();
    CreateHomeButton(client);
    if (!CreateColumnBars(client))
        return false;

    m_dlgUser = new CDlgUser(client, m_imc, m_hostAdapter, m_app.GetAppFolder());
    m_dlgLogin = new CDlgLogin(this);
    if (!m_dlgLogin->Create()) {
        m_host.Log(L"the login window cannot be made");
        return false;
    }
    m_dlgLogin->Hide();
    // The panels start at their column sizes; the layout places them.
    const CMainColumn column = ArrangePanelRects(CRect(CPoint(0, 0), kClientSize));
    // The column was arranged for the 244 x 500 starting size; OnClientSized arranges it again
    // from the real size of the client panel.
    m_dlgMainTop = new CDlgMainTop(*this, client, column.titlePanel.Size());
    if (!m_dlgMainTop->OnInitDialog()) {
        m_host.Log(L"the title panel cannot be made");
        return false;
    }

    m_dlgTab = new CDlgMainTab(
        static_cast<IMainTabHost&>(*this), client, m_app.GetAppFolder(), m_settings.GetServiceUrl(),
        [this](int n) { return m_settings.GetTabItem(n); }, column.tabBar.Size());
    // The office pane waits, hidden, for the wide window.
    m_dlgOffice = new CDlgIE1(client);
    m_dlgOffice->Hide();
    // The tab browser waits, hidden, for a web tab of the tab bar.
    m_dlgTabIE = new CDlgTabIE(client);
    m_dlgTabIE->Hide();

    // The plug-ins come before ApplySkin so that their panes are there when it tells them of the
    // skin and hides the buttons of panes that are absent.
    CreatePlugins(client);
    if (!CreateAreaBars(client))
        return false;

    // The user log waits, hidden, for its command; its lines come from the
    // start.
    m_dlgLog = new CDlgLog(this);
    if (m_dlgLog->Create()) {
        m_dlgLog->Hide();
    } else {
        m_host.Log(L"the user log window cannot be made; its lines go to the program's log only");
        // Destroyed and cleared at once, so that DestroyWindow finds nothing left to do for it.
        m_dlgLog->Destroy();
        m_dlgLog = nullptr;
    }

    m_commands =
        std::make_unique<CShellCommands>(static_cast<IHostWindow&>(*this), m_hostAdapter, m_plugins, *m_pluginHost,
                                         m_launcher, m_hostAdapter, m_app.GetAppFolder(), m_settings.GetServiceUrl());
    CreateNotifiers();

    // The function captures a copy of the folder, not this, and ignores the number it is given:
    // each request gets the program icon.
    m_tray = std::make_unique<CWxTray>([folder = m_app.GetAppFolder()](int) { return ProgramIconPicture(folder); });
    m_tray->SetNotifyWindow(static_cast<wxWindow*>(this), TRAY_CALLBACK);
    // Read before ApplySkin loads the configured language, so this tip is provisional. ApplySkin
    // ends by setting the tip again from the loaded text.
    const std::wstring product = GetSkinString(2071);
    m_trayTip = product;
    m_tray->Add(TRAY_ICON_ID, product.c_str());
    m_tray->Modify(TRAY_ICON_ID, TRAY_ICON_ID, nullptr);

    m_ocxWnd = std::make_unique<COCXMsgWnd>(static_cast<IOCXMsgWndTarget&>(*this), m_loop, m_handoverSocket);
    // Not fatal: the window starts without it and only hand-overs from a second instance are lost.
    if (!m_ocxWnd->Create())
        m_host.Log(L"the rendezvous of this instance cannot be opened; requests of a second instance are lost");

    m_skinCommands = std::make_unique<CSkinCommands>(
        static_cast<ISkinSettingsStore&>(*this),
        [this](const std::wstring& lang, const std::wstring& skin) { ApplySkin(lang, skin); }, m_settings.skin,
        m_settings.lang);
    // Runs after the bars, the panels and most plug-ins exist, because it fills the bars and
    // passes the new skin to whatever is there. Run earlier, it would skip those still null, and
    // their first look would never be applied here.
    ApplySkin(m_settings.lang, m_settings.skin);

    // Its window is made with its first page.
    m_dlgMini = new CDialogIEMini(this, m_loop);
    m_plugins.weather = CreateWeather(*m_pluginHost, static_cast<wxWindow*>(this));
    return true;
}

void CTelvoraDlg::LoadImageLists()
{
    // Squares cut from the program's pictures, magenta transparent; a
    // missing picture leaves its list empty.
    const std::wstring folder = m_app.GetAppFolder() + L"Languages/";
    // Each pair ties a file to the list it fills. The two are independent: if the first picture is
    // missing, it is logged and the second is still read.
    for (auto [file, list] : {std::pair{L"qov_imglist.bmp", &m_images16}, std::pair{L"qov_32x32.bmp", &m_images32}}) {
        wxImage strip;
        const wxString path = folder + file;
        if (wxFileExists(path) && strip.LoadFile(path, wxBITMAP_TYPE_BMP) && strip.IsOk())
            list->AddStrip(strip, RGB(255, 0, 255));
        else
            m_host.Log(L"the picture list " + std::wstring(file) + L" cannot be read");
    }
}

// Fills the m_plugins slots without checking them, so code that uses a slot must allow for null.
// m_pluginHost must already exist.
void CTelvoraDlg::CreatePlugins(wxWindow* client)
{
    // The panes live in the window's client area, where the layout places
    // them; the bandwidth test is a dialog of its own over the window.
    m_plugins.sipPhone = CreateSipPhone(*m_pluginHost, client);
    m_plugins.mc = CreateMc(*m_pluginHost, client);
    // The first pane is the service pane; the other two stay hidden.
    for (IIESync*& pane : m_plugins.ieSync)
        pane = CreateIESync(*m_pluginHost, client);
    // These panes share the client panel with the column. GetPaneWindow finds them by slot, with
    // ieSync[0] as the service pane and ieSync[1] and ieSync[2] as the two spare ones.
    m_plugins.reminder = CreateReminder(*m_pluginHost, client);
    m_plugins.workLog = CreateWorkLog(*m_pluginHost, client);
    m_plugins.sysMsg = CreateSysMsg(*m_pluginHost, client);
    m_plugins.bandWidth = CreateBandWidth(static_cast<wxWindow*>(this));
}

// Makes two separate pop-ups with the same picture and key colour. Either may end up null without
// failing the start-up.
void CTelvoraDlg::CreateNotifiers()
{
    const std::wstring picture = m_app.GetAppFolder() + L"Languages/information_background.bmp";
    constexpr int kKeyRed = 255, kKeyGreen = 0, kKeyBlue = 255;

    m_notifier = new CTaskbarNotifier();
    if (m_notifier->Create(this)) {
        // Without its picture the notifier keeps its plain look and still
        // shows every notice.
        if (!m_notifier->SetSkin(picture, kKeyRed, kKeyGreen, kKeyBlue))
            m_host.Log(L"the notifier picture cannot be read: " + picture);
        m_notifier->SetTextFont(L"Tahoma", 90, TN_TEXT_NORMAL, TN_TEXT_BOLD | TN_TEXT_UNDERLINE);
        m_notifier->SetTextColor(RGB(10, 10, 10), RGB(0, 0, 200));
        const CSize size = m_notifier->GetFullSize();
        m_notifier->SetTextRect(CRect(5, 35, size.cx - 5, size.cy - 30));
    } else {
        m_host.Log(L"the message notifier cannot be made; notices go to the log only");
        // A notifier whose window was never made is deleted directly; one that was made is ended
        // through Destroy in DestroyWindow.
        delete m_notifier;
        m_notifier = nullptr;
    }

    // The invitation pop-up belongs to the desktop, so that it comes out
    // while the main window is hidden to the tray. Without its picture it
    // declines every invitation at once, so the inviter is answered either
    // way.
    m_invitations = new CVodozadNotifier(*m_dispatch, m_loop);
    // The null parent is what ties the pop-up to the desktop rather than to this window.
    if (!m_invitations->Create(nullptr)) {
        m_host.Log(L"the invitation pop-up cannot be made; invitations are declined");
        delete m_invitations;
        m_invitations = nullptr;
        // Leaves before SetNotifier, so the dispatcher is not given a pointer to the deleted
        // pop-up.
        return;
    }
    if (m_invitations->SetSkin(picture, kKeyRed, kKeyGreen, kKeyBlue)) {
        m_invitations->SetTextFont(L"Tahoma", 90, TN_TEXT_NORMAL, TN_TEXT_BOLD | TN_TEXT_UNDERLINE);
        m_invitations->SetTextColor(wxColour(10, 10, 10), wxColour(0, 0, 200));
        const wxSize size = m_invitations->GetSkinSize();
        // The same area as the other notifier's, but wxRect takes a width and a height where CRect
        // takes the right and bottom edges. For a 200 x 150 picture, CRect(5, 35, 195, 120) there
        // equals wxRect(5, 35, 190, 85) here.
        m_invitations->SetTextRect(wxRect(5, 35, size.x - 10, size.y - 65));
    } else {
        m_host.Log(L"the invitation picture cannot be read; invitations are declined: " + picture);
    }
    // Reached without the picture too, since the pop-up must still receive invitations in order to
    // decline them.
    m_dispatch->SetNotifier(&m_invitations->Core());
}

// Offers the command to the shell commands, the window's own, the skin commands and the base
// dialog, in that order; the first to return true ends the search. An id claimed by two of them
// therefore goes to the earlier. The null tests cover commands that arrive before these objects
// are made.
bool CTelvoraDlg::OnCommand(UINT id, int code)
{
    // Enter and Escape never close the main window.
    if (id == IDOK || id == IDCANCEL)
        return true;
    if (m_commands && m_commands->OnCommand(static_cast<int>(id)))
        return true;
    if (OnWindowCommand(id))
        return true;
    if (m_skinCommands && m_skinCommands->OnCommand(id))
        return true;
    return CSkinDialog::OnCommand(id, code);
}

void CTelvoraDlg::OnCloseWindow(wxCloseEvent& ev)
{
    // The caption's close box hides the window to the tray, as its system
    // menu's close does; only a close that cannot be refused ends the
    // program.
    if (ev.CanVeto()) {
        // The veto only stops the toolkit's own closing. If the commands are not made yet or do
        // not take the close, control still falls through to ExitApplication.
        ev.Veto();
        if (m_commands && m_commands->OnSysCommand(CShellCommands::SC_CLOSE_ID))
            return;
    }
    ExitApplication();
}

void CTelvoraDlg::OnTrayEvent(wxCommandEvent& ev)
{
    if (m_commands)
        m_commands->OnTrayNotify(static_cast<unsigned>(ev.GetInt()));
}

void CTelvoraDlg::SetTrayTip(const std::wstring& tip)
{
    // A tip longer than kMaxTip is cut and a shorter one is kept whole. The text is stored even
    // when there is no tray.
    m_trayTip = tip.substr(0, TrayIconRecord::kMaxTip);
    if (m_tray)
        m_tray->Modify(TRAY_ICON_ID, 0, m_trayTip.c_str());
}

void CTelvoraDlg::OpenSessionById(std::uint32_t userId)
{
    m_imc.OpenSessionById(userId);
}

void CTelvoraDlg::StartCast(int castId, int castKind)
{
    // The broadcast centre is not built yet: the request is noted only.
    m_host.Log(L"broadcast request " + std::to_wstring(castId) + L" kind " + std::to_wstring(castKind) +
               L" cannot be played yet");
}

// Takes the window down in a fixed order. It also serves a start-up that failed half-way, which is
// why the members are tested for null before use.
bool CTelvoraDlg::DestroyWindow()
{
    if (m_destroyed)
        return true;
    // Set before the work starts, so a call that comes back in during the logout or a plug-in's
    // release returns at once instead of tearing down twice.
    m_destroyed = true;
    // The icon goes first, but the tray object stays until the reset near the end, so a tip set
    // during the logout still has an object to act on.
    if (m_tray)
        m_tray->Delete(TRAY_ICON_ID);
    // Logs out while the panels and plug-ins are still there for it to use.
    DoLogout();
    if (m_dlgLogin) {
        m_dlgLogin->DestroyWindow();
        m_dlgLogin = nullptr;
    }
    // Each pointer is cleared with its window, in the order of the shutdown.
    const auto destroy = [](auto*& window) {
        // A null pointer is skipped. Clearing the member before Destroy means that code which
        // tests it, such as ApplySkin or GetLayoutWindows, no longer sees a window on its way out.
        if (auto* w = window) {
            window = nullptr;
            w->Destroy();
        }
    };
    destroy(m_notifier);
    destroy(m_dlgLog);
    // The dispatcher was given a pointer into the pop-up by CreateNotifiers, so it must let go
    // before the pop-up is destroyed.
    if (m_invitations)
        m_dispatch->SetNotifier(nullptr);
    destroy(m_invitations);
    destroy(m_dlgMainTop);
    destroy(m_dlgTab);
    destroy(m_dlgUser);
    destroy(m_dlgOffice);
    destroy(m_dlgTabIE);
    destroy(m_dlgMini);
    // The panes are children of the client panel, so the plug-ins are released before Destroy
    // takes the panel and its children away.
    ReleasePlugins();
    if (m_ocxWnd) {
        m_ocxWnd->DestroyWindow();
        m_ocxWnd.reset();
    }
    // The broadcast plug-in is not among those ReleasePlugins handles; the host is asked to
    // release it while the host still exists.
    if (m_pluginHost)
        m_pluginHost->ReleaseCast();
    // Made before the other plug-ins and released after them.
    if (m_plugins.p2p) {
        m_plugins.p2p->Release();
        m_plugins.p2p = nullptr;
    }
    m_tray.reset();
    return Destroy();
}

// Covers what CreatePlugins made and the weather plug-in. Slots that are already null are skipped,
// so a second call does nothing.
void CTelvoraDlg::ReleasePlugins()
{
    // Each pointer is cleared before its release: a plug-in that calls back
    // while it goes finds itself gone.
    auto release = [](auto*& plugin) {
        if (auto* p = plugin) {
            plugin = nullptr;
            p->Release();
        }
    };
    release(m_plugins.sipPhone);
    release(m_plugins.mc);
    release(m_plugins.sysMsg);
    release(m_plugins.reminder);
    release(m_plugins.workLog);
    for (IIESync*& pane : m_plugins.ieSync)
        release(pane);
    release(m_plugins.weather);
    release(m_plugins.bandWidth);
}

// Returns a window that is fully started, or null after the user has been told. The caller gets
// nothing to clean up on failure.
CTelvoraDlg* CreateTelvoraDlg(CTelvoraApp& app, ITelvoraDlgHost& host, IThreadLoop& uiLoop,
                              const std::wstring& handoverSocket)
{
    auto* dlg = new CTelvoraDlg(app, host, uiLoop, handoverSocket);
    // Both tests are needed: Create reports on the window itself, IsStarted on whether
    // OnInitDialog ran to its end.
    if (dlg->Create() && dlg->IsStarted())
        return dlg;
    host.Log(L"start-up of the main window failed");
    host.ShowMessage(L"主窗口无法创建，程序将退出。", L"错误");
    // Ends the half-made window and what it had made so far; dlg must not be used after this.
    dlg->DestroyWindow();
    return nullptr;
}
