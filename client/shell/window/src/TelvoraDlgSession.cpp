// The main window as host of the server session: connecting, signing in,
// refusals, the reconnect count-down and the logout.
#include <wx/toplevel.h>
#include <wx/window.h>

#include "base/TextConv.h"
#include "im/DlgUser.h"
#include "shell/DlgLogin.h"
#include "frame/DlgMainTab.h"
#include "frame/DlgMainTop.h"
#include "shell/DialogIEMini.h"
#include "shell/DlgLog.h"
#include "shell/LoginRules.h"
#include "shell/TelvoraDlg.h"
#include "shell/host/PluginHost.h"
#include "shell/host/ServerNotifyDispatch.h"
#include "skin/SkinApi.h"
#include "uibase/TreePropSheet.h"

namespace {

constexpr wchar_t kMessenger[] = L"messenger_login";

void CloseTopLevelTitled(const wchar_t* title)
{
    for (wxWindow* w : wxTopLevelWindows)
        if (w->GetLabel() == title)
            w->Close();
}

}  // namespace

void CTelvoraDlg::SetLoginCredentials(const std::wstring& account, const std::wstring& password,
                                      const std::wstring& domain)
{
    m_loginAccount = account;
    m_loginPassword = password;
    m_loginDomain = domain;
    m_haveLoginCredentials = true;
}

void CTelvoraDlg::ConnectServer()
{
    if (m_dlgLogin)
        m_dlgLogin->SetStatusText(L"正在连接...");
    if (m_pKVClient) {
        m_pKVClient->Release();
        m_pKVClient = nullptr;
    }
    m_haveLocalUser = false;
    m_earlyLoginUid = 0;
    // The server client reports to the dispatcher, which hands the session
    // slots back to this window.
    m_pKVClient = CreateKVClient(*m_dispatch);
    if (!m_pKVClient) {
        m_host.Log(L"the server client cannot be made");
        return;
    }
    m_sessionState = SESSION_CONNECTING;
    const bool ok = m_pKVClient->Connect(PW2A(m_settings.serverIP), static_cast<std::uint16_t>(m_settings.serverPort),
                                         m_settings.proxyType, PW2A(m_settings.proxyServerIP).c_str(),
                                         static_cast<std::uint16_t>(m_settings.proxyPort),
                                         PW2A(m_settings.proxyAccount).c_str(), PW2A(m_settings.proxyPassword).c_str());
    if (ok)
        return;
    // A session that cannot even start reports nothing by itself: the user
    // is told, and the count-down tries again as after a lost connection.
    m_pKVClient->Release();
    m_pKVClient = nullptr;
    m_sessionState = SESSION_IDLE;
    m_host.Log(L"cannot connect to " + m_settings.serverIP + L":" + std::to_wstring(m_settings.serverPort));
    ShowTaskbarNotice(L"无法连接服务器，请检查服务器地址、端口和代理设置");
    if (m_dlgLogin)
        m_dlgLogin->ResetPanel();
    StartReconnect();
}

void CTelvoraDlg::OnConnected()
{
    if (m_sessionState != SESSION_CONNECTING || !m_pKVClient)
        return;
    CIniFile& ini = m_settings.Ini();
    if (m_loginMode == LOGIN_MODE_REGISTER) {
        if (m_dlgLogin)
            m_dlgLogin->SetStatusText(L"连接成功,正在注册...");
        m_localUser.domain = PW2A(ini.ReadString(L"userid_domain", kMessenger, L""));
        m_localUser.version = PW2A(m_app.GetVersion());
        m_pKVClient->Register(m_localUser);
        return;
    }
    if (m_dlgLogin)
        m_dlgLogin->SetStatusText(L"连接成功,正在登陆...");
    // The login panel's credentials when it started this login; otherwise
    // (a start-up or reconnect login from the saved account) the settings.
    const std::wstring account = m_haveLoginCredentials ? m_loginAccount : m_settings.GetLastAccount();
    const std::wstring password = m_haveLoginCredentials ? m_loginPassword : m_settings.GetLastPassword();
    const std::wstring domain = m_haveLoginCredentials ? m_loginDomain : m_settings.GetLastDomain();
    m_pKVClient->Login(PW2A(account), PW2A(password), PW2A(domain), PW2A(m_app.GetVersion()), "");
}

void CTelvoraDlg::OnLogin(std::uint16_t ret, std::uint32_t fromuid)
{
    if (ret != 0) {
        const std::wstring text = LoginRefusalText(ret);
        m_host.Log(L"login refused with code " + std::to_wstring(ret));
        if (!text.empty())
            ShowTaskbarNotice(text);
        return;
    }
    if (m_sessionState == SESSION_CONNECTING && !m_haveLocalUser) {
        // The answer came before the own record: the sign-in completes when
        // the record arrives.
        m_earlyLoginUid = fromuid;
        return;
    }
    if (fromuid == m_localUser.userid) {
        CompleteLogin();
        return;
    }
    // Another user signed in: invite him when the own user hosts an open
    // vodozad that lists him. No vodozad window exists yet.
    if (m_vodozad.IsInVodozad() && m_vodozad.IsVodozadHost())
        m_vodozad.InviteMember(fromuid);
}

void CTelvoraDlg::OnLocalUserInfo(tagUserInfo& info)
{
    m_localUser = info;
    m_haveLocalUser = true;
    // The server's copy of the password is never written anywhere: what the
    // settings keep is only what the user chose to save.
    if (m_earlyLoginUid != 0 && m_earlyLoginUid == m_localUser.userid) {
        m_earlyLoginUid = 0;
        CompleteLogin();
    }
}

void CTelvoraDlg::CompleteLogin()
{
    if (m_sessionState == SESSION_LOGGED_IN)
        return;
    m_outageNoticed = false;
    if (m_dlgLogin)
        m_dlgLogin->SetStatusText(L"登陆成功,正在初始化...");
    SetTrayTip(GetSkinString(2071) + L":" + GetLocalDisplayName());
    if (m_dlgUser)
        m_dlgUser->CreateDefaultGroups();
    m_groupMgr.Start();
    m_departMgr.Start();
    if (m_pluginHost)
        m_pluginHost->TellLogin(m_localUser);
    m_imc.Start();
    m_sessionState = SESSION_LOGGED_IN;
    if (m_dlgMainTop)
        m_dlgMainTop->RefreshUserTitle();
    m_imc.FetchLeaveWord();
    m_imc.FetchBulletin();
    m_imc.RequestOfflineFile();
    const std::wstring picture = m_imc.RequestUserImage(m_localUser.userid);
    if (!picture.empty() && m_dlgMainTop)
        m_dlgMainTop->SetUserPicture(picture);
    m_imc.ShowMainPanel();
    if (m_pluginHost)
        m_pluginHost->ShowBandWidthTip();
    ShowMiniHomePage();
    if (m_app.GetStartMode() == START_VODOZAD && m_app.GetLaunchParams().vodozadId != 0)
        RequestVodozadList(true);
    if (m_app.GetStartMode() == START_CAST && m_pluginHost)
        m_pluginHost->StartLaunchCast();
    // Scripts and tests wait for this line.
    m_host.Log(L"signed in as " + GetLocalUserName() + L" (user " + std::to_wstring(m_localUser.userid) + L")");
}

void CTelvoraDlg::OnRegister(const std::string& ret)
{
    if (ret == "ok") {
        if (!m_pKVClient)
            return;
        const bool save = m_settings.GetSavePassword();
        SaveAccount(PA2W(m_localUser.username), save ? PA2W(m_localUser.password) : std::wstring(),
                    PA2W(m_localUser.domain));
        SetLoginCredentials(PA2W(m_localUser.username), PA2W(m_localUser.password), PA2W(m_localUser.domain));
        if (m_dlgLogin)
            m_dlgLogin->SetStatusText(L"注册成功,正在登陆...");
        m_pKVClient->Login(m_localUser.username, m_localUser.password, m_localUser.domain, m_localUser.version, "");
        return;
    }
    ShowTaskbarNotice(RegisterRefusalText(ret));
}

void CTelvoraDlg::OnDisconnected(int reason)
{
    m_host.Log(L"session ended, reason " + std::to_wstring(reason));
    DoLogout();
    switch (reason) {
    case 0:
        // Once an outage: every failed attempt of the count-down ends here
        // again until a sign-in succeeds.
        if (!m_outageNoticed)
            ShowTaskbarNotice(L"由于您网络不稳定，造成连接不顺畅，网络连接中……");
        m_outageNoticed = true;
        StartReconnect();
        break;
    case 2:
        ShowTaskbarNotice(L"您已经在别的地方登陆");
        break;
    case 3:
        ShowTaskbarNotice(L"服务器版本已经更新，请升级客户端：http://" + m_settings.serverIP);
        break;
    default:
        break;
    }
}

void CTelvoraDlg::StartReconnect()
{
    if (m_reconnectTimer != 0)
        return;
    m_reconnectCount = m_settings.reconnectInterval;
    m_reconnectTimer = m_loop.SetTimer(1000, [this] { OnReconnectTick(); });
    // The count-down is the login window's status line: the user sees it
    // there, with the main window hidden by the logout.
    if (m_dlgLogin && !m_dlgLogin->IsShown()) {
        m_dlgLogin->CentreOnScreen();
        m_dlgLogin->Show();
    }
}

void CTelvoraDlg::OnReconnectTick()
{
    if (m_reconnectTimer == 0)
        return;
    --m_reconnectCount;
    if (m_dlgLogin)
        m_dlgLogin->SetStatusText(ReconnectCountText(m_reconnectCount));
    if (m_reconnectCount < 1) {
        StopReconnect();
        if (m_dlgLogin)
            m_dlgLogin->Login(false);
    }
}

void CTelvoraDlg::StopReconnect()
{
    if (m_reconnectTimer != 0) {
        m_loop.KillTimer(m_reconnectTimer);
        m_reconnectTimer = 0;
    }
    if (m_dlgLogin)
        m_dlgLogin->SetStatusText(L"");
}

void CTelvoraDlg::ShowMiniHomePage()
{
    const std::wstring site = m_settings.GetServiceUrl();
    if (!m_dlgMini || site.empty())
        return;
    m_dlgMini->ShowPage(WebPageAddress(site, L"/mmmini-qov.htm"));
    m_dlgMini->CentreOnScreen();
}

void CTelvoraDlg::DoLogout()
{
    if (IsShown())
        Hide();
    StopReconnect();
    if (m_pluginHost)
        m_pluginHost->CloseBandWidthTip();
    CloseTopLevelTitled(L"音频调节向导");
    CloseTopLevelTitled(L"视频调节向导");
    // A close request, posted: the sheet's modal loop ends after this.
    if (m_optionsSheet)
        m_posts.Post([this] {
            if (m_optionsSheet)
                m_optionsSheet->Close();
        });
    if (m_sessionState != SESSION_IDLE) {
        m_sessionState = SESSION_IDLE;
        SetTrayTip(GetSkinString(2071));
        ExitVodozadRoom();
        if (m_dlgLogin)
            m_dlgLogin->ResetPanel();
        if (m_dlgUser)
            m_dlgUser->ClearTree();
        if (m_dlgTab)
            m_dlgTab->ClearTabItems();
        if (m_pluginHost)
            m_pluginHost->TellLogout();
        m_vodozadListRequested = false;
        m_imc.Stop();
        m_groupMgr.Stop();
        m_departMgr.Stop();
        {
            std::lock_guard<std::mutex> lock(m_friendsLock);
            m_defaultFriends.clear();
        }
    }
    if (m_pKVClient) {
        m_pKVClient->Release();
        m_pKVClient = nullptr;
        // The local relay went with the client: the links made through its
        // socket are no more.
        if (m_plugins.p2p)
            m_plugins.p2p->OnSignedOut();
    }
    m_earlyLoginUid = 0;
    m_haveLocalUser = false;
}

bool CTelvoraDlg::SaveAccount(const std::wstring& account, const std::wstring& password, const std::wstring& domain)
{
    return m_settings.RememberAccount(account, password, domain);
}

bool CTelvoraDlg::OnCheckVersion(const std::string& version)
{
    // Network thread: only the version text, fixed since start-up, is read.
    if (PW2A(m_app.GetVersion()) == version)
        return true;
    m_host.StartProgram(m_app.GetAppFolder() + L"Freshen.exe");
    return false;
}

void CTelvoraDlg::OnC2SServer(const std::string& ip, std::uint16_t port)
{
    OnLogText(L"C2N服务分配的C2S服务器为：" + PA2W(ip) + L":" + std::to_wstring(port), true);
}

void CTelvoraDlg::OnLogText(const std::wstring& line, bool force)
{
    if (!force && !m_settings.showLog)
        return;
    m_host.Log(line);
    if (m_dlgLog)
        m_dlgLog->AddLine(line);
}
