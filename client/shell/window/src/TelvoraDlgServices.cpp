// The main window's small services to its panels and managers: the own
// user, the settings, pass-throughs to the server client, the vodozad room
// and the notices.
#include <wx/toplevel.h>

#include "base/TextConv.h"
#include "im/DlgUser.h"
#include "im/IMCImpl.h"
#include "im/SearchWizard.h"
#include "interfaces/IKVMTC2S.h"
#include "interfaces/AVWizard.h"
#include "shell/AboutDlg.h"
#include "shell/DlgLog.h"
#include "shell/DlgLogin.h"
#include "shell/DlgSms.h"
#include "shell/DlgValidate.h"
#include "frame/DlgMainTop.h"
#include "shell/LoginRules.h"
#include "ini/ReplyFiles.h"
#include "shell/TelvoraDlg.h"
#include "ui/ControlTable.h"

// Lends panels, managers and the server dispatcher what the window holds: the own user's record in
// m_localUser, the settings and the server client. The record keeps narrow text and the settings
// wide text, so the getters convert on the way out. m_pKVClient is null after a logout or a failed
// connect, so the pass-throughs test it before use. JoinVodozad and OnJoinRefused work as a pair
// through m_passwordJoin, and m_friendsLock guards the default group's friends. The dialogs and
// wizards run modally, inside the call that opens them.
std::uint32_t CTelvoraDlg::GetLocalUserID()
{
    return m_localUser.userid;
}

std::wstring CTelvoraDlg::GetLocalUserName() const
{
    return PA2W(m_localUser.username);
}

// An empty nickname falls back to the account name: nickname "" with username "bob" shows "bob".
std::wstring CTelvoraDlg::GetLocalDisplayName() const
{
    return m_localUser.nickname.empty() ? PA2W(m_localUser.username) : PA2W(m_localUser.nickname);
}

std::wstring CTelvoraDlg::GetLocalTheme() const
{
    return PA2W(m_localUser.theme);
}

std::wstring CTelvoraDlg::GetLocalStatusText() const
{
    return PresenceText(m_localUser.status);
}

// Changes the local copy only and sends nothing to the server. UpdateUserTitle gets no argument,
// so the record must hold the new status before the call.
void CTelvoraDlg::SetLocalStatus(std::uint8_t status)
{
    m_localUser.status = status;
    if (m_dlgMainTop)
        m_dlgMainTop->UpdateUserTitle();
}

void CTelvoraDlg::SetLocalTheme(const std::string& theme)
{
    m_localUser.theme = theme;
    if (m_dlgMainTop)
        m_dlgMainTop->UpdateUserTitle();
}

void CTelvoraDlg::SetLocalLocation(const std::string& location)
{
    m_localUser.ipinfo = location;
}

void CTelvoraDlg::ClearDefaultGroupFriends()
{
    std::lock_guard<std::mutex> lock(m_friendsLock);
    m_defaultFriends.clear();
}

std::wstring CTelvoraDlg::GetRecordPath() const
{
    return m_settings.kvcPath;
}

std::wstring CTelvoraDlg::GetSnapshotPath() const
{
    return m_settings.localGrabPath;
}

int CTelvoraDlg::GetProxyType() const
{
    return m_settings.proxyType;
}

// Overwrites all four outputs. The cast keeps the low 16 bits of the port, so a setting of 70000
// would come out as 4464.
void CTelvoraDlg::GetProxyInfo(std::string& host, std::uint16_t& port, std::string& account,
                               std::string& password) const
{
    host = PW2A(m_settings.proxyServerIP);
    port = static_cast<std::uint16_t>(m_settings.proxyPort);
    account = PW2A(m_settings.proxyAccount);
    password = PW2A(m_settings.proxyPassword);
}

int CTelvoraDlg::GetAudioMTType() const
{
    return m_settings.audioMTType;
}

int CTelvoraDlg::GetVideoMTType() const
{
    return m_settings.videoMTType;
}

// Reads the reply file anew at each call, so no cached list can go stale. The index counts from 0:
// with three replies, 2 gives the last one, while 3 and -1 give an empty text.
std::wstring CTelvoraDlg::GetAutoReplyText(int index) const
{
    const std::vector<std::wstring> replies = ReadReplyFile(m_app.GetAppFolder() + kAutoReplyFile, L"AutoReply");
    if (index < 0 || static_cast<std::size_t>(index) >= replies.size())
        return L"";
    return replies[static_cast<std::size_t>(index)];
}

// Without a client the packet is dropped and the caller gets no sign of it.
void CTelvoraDlg::SendCmdPacket(CCmdPacket& packet)
{
    if (m_pKVClient)
        m_pKVClient->SendPacket(packet);
}

// Returns 0 without a client and then leaves the output arguments untouched, so a caller must look
// at the result before it reads them.
int CTelvoraDlg::GetMCUAddress(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
{
    return m_pKVClient ? m_pKVClient->GetFirstMCU(ip0, ip1, ip2, port) : 0;
}

int CTelvoraDlg::GetNextMCUAddress(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                                   std::uint16_t& port)
{
    return m_pKVClient ? m_pKVClient->GetNextMCU(index, ip0, ip1, ip2, port) : 0;
}

std::uint16_t CTelvoraDlg::GetLocalUdpPort()
{
    return m_pKVClient ? m_pKVClient->GetLocalUDPPort() : 0;
}

void CTelvoraDlg::JoinVodozad(std::uint32_t vodozadId, const std::wstring& roomPassword)
{
    // The server judges the password: the room's own password is listed
    // only to those who may change it, so the client sends what it was given
    // or what the user typed, and the server's refusal says it was wrong.
    tagLAUNCH_PARAMS& launch = m_app.GetLaunchParams();
    std::wstring password;
    // The sign is tested before the cast, since -1 would turn into 4294967295 and could pass for a
    // room id.
    const bool launchRoom = launch.vodozadId > 0 && static_cast<std::uint32_t>(launch.vodozadId) == vodozadId;
    // A leftover link password is used for the link's own room or for a room that lists a
    // password. A join of some other, open room neither sends it nor uses it up.
    if (!launch.vodozadPassword.empty() && (launchRoom || !roomPassword.empty())) {
        // The password a vodozad link handed over goes once, with that join.
        password = launch.vodozadPassword;
        // Once cleared, a later join of a room that lists a password asks the user.
        launch.vodozadPassword.clear();
    } else if (!roomPassword.empty()) {
        CDlgValidate prompt(*this, this);
        // A cancelled prompt leaves before m_passwordJoin changes and before anything is sent.
        if (prompt.DoModal() != IDOK)
            return;
        password = prompt.GetPassword();
    }
    if (!m_pKVClient)
        return;
    // Noted before the request goes out, so that a refusal can be matched to it; 0 stands for a
    // join without a password.
    m_passwordJoin = password.empty() ? 0 : vodozadId;
    m_pKVClient->JoinVodozad(vodozadId, PW2A(password));
}

// Returns true when it has told the user itself, false when the refusal has another cause. After a
// password join of room 7, code 1 for room 7 shows the message; code 1 for room 8, or another
// code, gives false.
bool CTelvoraDlg::OnJoinRefused(std::uint16_t errcode, std::uint32_t vodozadId)
{
    // The server refuses a wrong entry password as a failure of unknown
    // reason; after a join that carried one, that is what it means.
    constexpr std::uint16_t kJoinFailed = 1;
    const bool wrongPassword = errcode == kJoinFailed && m_passwordJoin != 0 && m_passwordJoin == vodozadId;
    // Cleared on every refusal, after the comparison, so that one password join explains at most
    // one refusal.
    m_passwordJoin = 0;
    if (!wrongPassword)
        return false;
    m_host.ShowMessage(L"会议室密码错误。", L"提示");
    return true;
}

void CTelvoraDlg::ExitVodozadRoom()
{
    // The window is found by its title alone, so this text has to stay equal to the title that
    // window carries.
    for (wxWindow* w : wxTopLevelWindows)
        if (w->GetLabel() == L"解码器设置")
            w->Close();
    if (m_vodozad.IsInVodozad()) {
        m_vodozad.CloseVodozadRoom();
        Show();
    }
}

// Asks once a session unless forced; DoLogout resets the flag, so the next session asks again.
void CTelvoraDlg::RequestVodozadList(bool force)
{
    if (!force && m_vodozadListRequested)
        return;
    m_vodozadListRequested = true;
    if (m_pKVClient)
        m_pKVClient->GetVodozadList();
}

// The non-const overload forwards here. Without the user panel, or when it knows no name, the
// result is the text UnknownUserName makes from the id.
std::wstring CTelvoraDlg::GetUserShowName(std::uint32_t userId) const
{
    std::wstring name;
    if (m_dlgUser)
        name = m_dlgUser->GetUserDisplayName(userId);
    if (name.empty())
        name = UnknownUserName(userId);
    return name;
}

void CTelvoraDlg::ShowStatusMessage(const std::wstring&) {}

void CTelvoraDlg::ShowTaskbarNotice(const std::wstring& text)
{
    // Kept and logged first, because ShowMessageNotifier returns at once when there is no
    // notifier.
    m_lastNotice = text;
    m_host.Log(L"notice: " + text);
    ShowMessageNotifier(text, 5000);
}

void CTelvoraDlg::ShowLogWindow()
{
    if (!m_dlgLog)
        return;
    m_dlgLog->CentreOnScreen();
    m_dlgLog->Show();
    m_dlgLog->Raise();
}

void CTelvoraDlg::ShowAbout()
{
    CAboutDlg about(m_app.GetVersion(), this);
    about.DoModal();
}

void CTelvoraDlg::ShowSmsDialog()
{
    CDlgSms sms(*this, this);
    sms.DoModal();
}

void CTelvoraDlg::ShowSearchWizard(const std::wstring& keyword, int mode)
{
    // While a wizard is up a second request is ignored, with its keyword and mode.
    if (m_searchWizard)
        return;
    m_imc.RequestTotalCount();
    CSearchWizardServices services;
    services.ownUserId = m_localUser.userid;
    services.appFolder = m_app.GetAppFolder();
    services.tree = &m_imc.GetFriendTree();
    services.search = [this](CCmdPacket& packet) { m_imc.SearchFriend(packet); };
    services.showUserInfo = [this](tagUserInfo& user) { m_imc.ShowUserInfo(user); };
    services.openSession = [this](const tagUserInfo& user) { m_imc.OpenSession(user, 0); };
    services.addFriend = [this](std::uint32_t uid, std::uint32_t groupid, const std::wstring& message) {
        m_imc.AddFriend(uid, groupid, message);
    };
    // The vodozad-room choice belongs to the rooms' windows, which are not
    // built: the checked users stay where they are, and a user who came to
    // find friends learns where that is done.
    services.chooseRoom = [this](const std::vector<std::uint32_t>&) -> std::optional<std::pair<std::uint32_t, int>> {
        ShowTaskbarNotice(L"添加会议成员暂未提供，添加好友请用好友列表菜单中的“添加好友”");
        return std::nullopt;
    };
    services.addVodozadMember = [this](std::uint32_t room, std::uint32_t uid) {
        // The client is looked up when the wizard calls, not when it is built: a logout in between
        // may have released it.
        if (IKVMTC2S* client = GetServerClient())
            client->AddVodozadMember(room, uid, 2);
    };
    services.inviteMember = [this](std::uint32_t uid) { m_vodozad.InviteMember(uid); };
    services.inform = [this](const std::wstring& text) { m_host.ShowMessage(text, L"提示"); };
    CSearchWizard wizard(this, std::move(services), keyword, mode == 1 ? SEARCH_ADD_FRIEND : SEARCH_CHOOSE_USERS);
    // Set before Run, whose modal loop is where AddSearchResult finds the wizard.
    m_searchWizard = &wizard;
    m_imc.SetTotalCountListener(
        [&wizard](std::uint32_t total, std::uint32_t online) { wizard.ShowTotalCount(total, online); });
    wizard.Run();
    // The listener holds a reference to the local wizard, so it and the pointer must go before
    // this method returns.
    m_imc.SetTotalCountListener(nullptr);
    m_searchWizard = nullptr;
}

// False tells the caller that no wizard is open and the result was not taken.
bool CTelvoraDlg::AddSearchResult(tagUserInfo& info)
{
    if (!m_searchWizard)
        return false;
    m_searchWizard->AddSearchResult(info);
    return true;
}

// The :: reaches the free function, as the bare name would find this method. Only a result of 1
// saves.
void CTelvoraDlg::DoAudioSettingWizard()
{
    // Modal; a logout meanwhile closes it, which ends the run with 0.
    if (::DoAudioSettingWizard(m_settings.audioDevice, m_settings.audioCodec, m_settings.denoise, m_settings.agc,
                               m_settings.aec, m_settings.vad, this) == 1)
        m_settings.SaveAudioSettings();
}

void CTelvoraDlg::DoVideoSettingWizard()
{
    if (::DoVideoSettingWizard(m_settings.videoDevice, m_settings.videoCodec, m_settings.videoFrame,
                               m_settings.videoSize, m_settings.videoQuality, m_settings.deinterlace,
                               m_settings.denoising, this) == 1)
        m_settings.SaveVideoSettings();
}

void CTelvoraDlg::ExitApplication()
{
    m_host.Quit();
}

void CTelvoraDlg::HideLoginWindow()
{
    if (m_dlgLogin)
        m_dlgLogin->Hide();
}

void CTelvoraDlg::ShowLoginWindow()
{
    if (!m_dlgLogin)
        return;
    m_dlgLogin->CentreOnScreen();
    m_dlgLogin->Show();
    m_dlgLogin->Raise();
}

// Adds without looking for an entry with the same id. The password is cleared in the stored copy;
// the caller's item stays as it is.
void CTelvoraDlg::AddDefaultGroupFriend(const tagUSER_ITEM& item)
{
    std::lock_guard<std::mutex> lock(m_friendsLock);
    m_defaultFriends.push_back(item);
    // Other users' passwords are never kept.
    m_defaultFriends.back().password.clear();
}

// Removes every entry with this id, so duplicates go together.
void CTelvoraDlg::RemoveDefaultGroupFriend(std::uint32_t userId)
{
    std::lock_guard<std::mutex> lock(m_friendsLock);
    m_defaultFriends.remove_if([&](const tagUSER_ITEM& f) { return f.userid == userId; });
}

// Returns a copy made under the lock, so the caller can walk it while other threads change the
// list.
std::list<tagUSER_ITEM> CTelvoraDlg::GetDefaultGroupFriends() const
{
    std::lock_guard<std::mutex> lock(m_friendsLock);
    return m_defaultFriends;
}
