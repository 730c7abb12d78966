// The main window as host of its host logic: the server notifications it
// does not take itself go to the dispatcher, and the window's own services
// as the dispatcher, the plug-in host and the commands ask for them.
#include <algorithm>

#include "frame/DlgMainTop.h"
#include "shell/DlgLogin.h"
#include "shell/NoticePopup.h"
#include "shell/TelvoraDlg.h"
#include "shell/host/PluginHost.h"
#include "shell/host/ServerNotifyDispatch.h"
#include "shell/host/ShellCommands.h"
#include "ui/ControlTable.h"

// --- notifications handed to the dispatcher ---

void CTelvoraDlg::OnVodozadMemberStatus(std::uint32_t vodozadid, std::uint32_t userid, std::uint8_t status)
{
    // The forwarders from here to OnLiveCommand pass their arguments on unchanged and do not test
    // m_dispatch, so the dispatcher must exist before the first notification arrives and outlast
    // the last one.
    m_dispatch->OnVodozadMemberStatus(vodozadid, userid, status);
}
// When the pop-up cannot be shown, the inviter still gets an answer: REJECT_INVITATION goes back
// at once and the notifier is idle again.
void CTelvoraDlg::OnVodozadInvite(std::uint32_t vodozadid, std::uint32_t inviter)
{
    m_dispatch->OnVodozadInvite(vodozadid, inviter);
}
// The packet is handed on by reference, so the dispatcher works on the caller's own object and not
// on a copy.
void CTelvoraDlg::OnPicture(std::uint32_t userid, CCmdPacket& packet) { m_dispatch->OnPicture(userid, packet); }
void CTelvoraDlg::OnVodozadList(tagVodozadBaseItem& item) { m_dispatch->OnVodozadList(item); }
void CTelvoraDlg::OnVodozadMemberList(tagVodozadMemberItem& item) { m_dispatch->OnVodozadMemberList(item); }
void CTelvoraDlg::OnAddVodozad(std::uint16_t errcode) { m_dispatch->OnAddVodozad(errcode); }
// The result may become a notice: errcode 33 with the signed-in user's own id gives 您已经被添加为会议室成员,
// which GetLastNotice then returns.
void CTelvoraDlg::OnAddVodozadMember(std::uint16_t errcode, std::uint32_t vodozadid, std::uint32_t memberid)
{
    m_dispatch->OnAddVodozadMember(errcode, vodozadid, memberid);
}
void CTelvoraDlg::OnSearchFriend(tagUserInfo& info) { m_dispatch->OnSearchFriend(info); }
void CTelvoraDlg::OnVodozadCommand(CCmdPacket& packet) { m_dispatch->OnVodozadCommand(packet); }
void CTelvoraDlg::OnJoinVodozad(std::uint16_t errcode, std::uint32_t vodozadid)
{
    m_dispatch->OnJoinVodozad(errcode, vodozadid);
}
void CTelvoraDlg::OnModifyVodozad(std::uint16_t errcode, std::uint32_t fromuid, tagVodozadBaseItem& item)
{
    m_dispatch->OnModifyVodozad(errcode, fromuid, item);
}
void CTelvoraDlg::OnVodozadRemoved(std::uint16_t errcode, std::uint32_t vodozadid)
{
    m_dispatch->OnVodozadRemoved(errcode, vodozadid);
}
void CTelvoraDlg::OnVodozadMemberRemoved(std::uint16_t errcode, std::uint32_t vodozadid, std::uint32_t userid)
{
    m_dispatch->OnVodozadMemberRemoved(errcode, vodozadid, userid);
}
void CTelvoraDlg::OnVodozadItem(tagVodozadBaseItem& item) { m_dispatch->OnVodozadItem(item); }
void CTelvoraDlg::OnVodozadMemberItem(tagVodozadMemberItem& item) { m_dispatch->OnVodozadMemberItem(item); }
void CTelvoraDlg::OnApplyJoinVodozad(std::uint16_t errcode, std::uint32_t vodozadid, std::uint32_t fromuid,
                                     const std::string& username)
{
    m_dispatch->OnApplyJoinVodozad(errcode, vodozadid, fromuid, username);
}
void CTelvoraDlg::OnAcceptJoinVodozad(std::uint32_t vodozadid, std::uint32_t fromuid)
{
    m_dispatch->OnAcceptJoinVodozad(vodozadid, fromuid);
}
// The reason is a text here, not a number as in most room answers; "busy" becomes the notice that
// RejectJoinText makes of it.
void CTelvoraDlg::OnRejectJoinVodozad(const std::string& errcode) { m_dispatch->OnRejectJoinVodozad(errcode); }
void CTelvoraDlg::OnMCUList() { m_dispatch->OnMCUList(); }
void CTelvoraDlg::OnVodozadStatus(std::uint32_t vodozadid, std::uint8_t status)
{
    m_dispatch->OnVodozadStatus(vodozadid, status);
}
void CTelvoraDlg::OnDeleteFriendGroup(std::uint32_t groupid) { m_dispatch->OnDeleteFriendGroup(groupid); }
void CTelvoraDlg::OnUpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid)
{
    m_dispatch->OnUpdateFriendGroup(userid, groupid);
}
void CTelvoraDlg::OnPutAVCall(std::uint32_t fromuid) { m_dispatch->OnPutAVCall(fromuid); }
void CTelvoraDlg::OnAcceptAVCall(std::uint32_t fromuid) { m_dispatch->OnAcceptAVCall(fromuid); }
void CTelvoraDlg::OnRejectAVCall(std::uint32_t fromuid) { m_dispatch->OnRejectAVCall(fromuid); }
void CTelvoraDlg::OnHangupAVCall(std::uint32_t fromuid) { m_dispatch->OnHangupAVCall(fromuid); }
void CTelvoraDlg::OnUserData(std::uint32_t fromuid, CCmdPacket& packet) { m_dispatch->OnUserData(fromuid, packet); }
void CTelvoraDlg::OnMessage(std::uint32_t fromuid, CCmdPacket& packet) { m_dispatch->OnMessage(fromuid, packet); }
void CTelvoraDlg::OnSetTheme(std::uint32_t fromuid, const std::string& theme) { m_dispatch->OnSetTheme(fromuid, theme); }
void CTelvoraDlg::OnLeaveWord(std::uint32_t fromuid, std::uint32_t time, const std::string& msg)
{
    m_dispatch->OnLeaveWord(fromuid, time, msg);
}
void CTelvoraDlg::OnBulletin(tagBULLETIN_ITEM& item) { m_dispatch->OnBulletin(item); }
void CTelvoraDlg::OnTabItem(tagTAB_ITEM& item) { m_dispatch->OnTabItem(item); }
void CTelvoraDlg::OnRequestAsk(std::uint16_t ret, std::uint32_t userid) { m_dispatch->OnRequestAsk(ret, userid); }
void CTelvoraDlg::OnIPInfo(std::uint32_t fromuid, const std::string& ipinfo) { m_dispatch->OnIPInfo(fromuid, ipinfo); }
void CTelvoraDlg::OnMemo(std::uint32_t muserid, CCmdPacket& packet) { m_dispatch->OnMemo(muserid, packet); }
void CTelvoraDlg::OnAddTempFriend(const std::string& ret, std::uint32_t friendid)
{
    m_dispatch->OnAddTempFriend(ret, friendid);
}
// The outcome is a text as well: "failed" with room 0 ends as the notice that the temporary room
// could not be created.
void CTelvoraDlg::OnCreateTempVodozad(const std::string& ret, std::uint32_t vodozadid)
{
    m_dispatch->OnCreateTempVodozad(ret, vodozadid);
}
// The one forwarder with a result. The dispatcher's answer has to go back to the caller, and the
// list is the caller's own, so changes made to it are seen there.
bool CTelvoraDlg::OnP2PFileList(std::list<tagP2P_FILE_ITEM>& list) { return m_dispatch->OnP2PFileList(list); }
void CTelvoraDlg::OnP2PSource(std::uint32_t sourceid, const std::string& filehash, const std::string& username)
{
    m_dispatch->OnP2PSource(sourceid, filehash, username);
}
void CTelvoraDlg::OnP2PDirEnd(CCmdPacket& packet) { m_dispatch->OnP2PDirEnd(packet); }
void CTelvoraDlg::OnSearchP2PFile(CCmdPacket& packet) { m_dispatch->OnSearchP2PFile(packet); }
void CTelvoraDlg::OnP2PDir(CCmdPacket& packet) { m_dispatch->OnP2PDir(packet); }
void CTelvoraDlg::OnP2PUser(const std::string& filehash, tagUserInfo& info) { m_dispatch->OnP2PUser(filehash, info); }
void CTelvoraDlg::OnIMCommand(CCmdPacket& packet) { m_dispatch->OnIMCommand(packet); }
void CTelvoraDlg::OnFileShareIMCommand(CCmdPacket& packet) { m_dispatch->OnFileShareIMCommand(packet); }
void CTelvoraDlg::OnUserFileCommand(CCmdPacket& packet) { m_dispatch->OnUserFileCommand(packet); }
void CTelvoraDlg::OnMCCommand(CCmdPacket& packet) { m_dispatch->OnMCCommand(packet); }
void CTelvoraDlg::OnLiveCommand(CCmdPacket& packet) { m_dispatch->OnLiveCommand(packet); }

// --- the window's services to the host logic ---

std::wstring CTelvoraDlg::GetUserShowName(std::uint32_t userId)
{
    // The cast selects the const overload, which does the lookup. Without it this non-const method
    // would call itself without end.
    return static_cast<const CTelvoraDlg&>(*this).GetUserShowName(userId);
}

// The text is stored and logged before the pop-up is tried, so a notice is not lost when there is
// no notifier. The last argument is not used.
void CTelvoraDlg::ShowErpNotice(const std::wstring& text, std::uint32_t sender, const std::string&)
{
    // The ERP fetch comes with the ERP link; the notice tells who sent it.
    m_lastNotice = text;
    m_host.Log(L"notice: " + text + L" (user " + std::to_wstring(sender) + L")");
    if (m_notifier)
        m_notifier->ShowNotice(L"消息通知", text);
}

// Without a title panel the counts are dropped, not kept for later, so they have to be set again
// once the panel exists. The same holds for the other counters below.
void CTelvoraDlg::SetPairCounts(std::uint32_t nicely, std::uint32_t badly)
{
    if (m_dlgMainTop)
        m_dlgMainTop->SetPairCounts(nicely, badly);
}

// Negative counts are shown as 0. Cast directly, -1 would become 4294967295 in the unsigned type
// the panel takes.
void CTelvoraDlg::SetWorkLogCount(int count)
{
    if (m_dlgMainTop)
        m_dlgMainTop->SetWorkLogCount(static_cast<std::uint32_t>(std::max(count, 0)));
}

void CTelvoraDlg::SetReminderCount(int count)
{
    if (m_dlgMainTop)
        m_dlgMainTop->SetReminderCount(static_cast<std::uint32_t>(std::max(count, 0)));
}

void CTelvoraDlg::SetSysMsgCount(int count)
{
    if (m_dlgMainTop)
        m_dlgMainTop->SetSysMsgCount(static_cast<std::uint32_t>(std::max(count, 0)));
}

void CTelvoraDlg::OnReminderButton()
{
    if (m_dlgMainTop)
        m_dlgMainTop->OnReminderButton();
}

// Covers three states in turn: a minimised window is restored, a hidden one is shown, and one
// behind others is brought to the front. Raising comes last because it needs a visible window.
void CTelvoraDlg::ShowOrRestore()
{
    if (IsIconized())
        Iconize(false);
    Show();
    Raise();
}

// Only the display changes; the window object lives on, so ShowOrRestore can bring it back.
void CTelvoraDlg::HideWithoutActivation()
{
    Hide();
}

// Changes the one style bit and writes the others back as they were, so calling it twice with the
// same value does no harm.
void CTelvoraDlg::SetTopMost(bool topmost)
{
    const long style = GetWindowStyleFlag();
    SetWindowStyleFlag(topmost ? (style | wxSTAY_ON_TOP) : (style & ~static_cast<long>(wxSTAY_ON_TOP)));
}

void CTelvoraDlg::SetLoginWindowShown(bool shown)
{
    if (shown)
        ShowLoginWindow();
    else
        HideLoginWindow();
}

// The command has not run yet when this returns, so a caller cannot count on its effects. The id
// is captured by value because the parameter is gone by the time the lambda runs.
void CTelvoraDlg::PostCommand(int id)
{
    // Runs after the current event, as a posted command would; dropped with
    // the window.
    CallAfter([this, id] { OnCommand(static_cast<UINT>(id), 0); });
}

// Before the commands object exists the answer is false: the window counts as not hidden.
bool CTelvoraDlg::IsHiddenToTray() const
{
    return m_commands && m_commands->IsHiddenToTray();
}

// The label is looked up at each call and may be missing, in which case nothing happens. The
// colour is split by bytes: 0x336699 gives red 0x99 (153), green 0x66 (102) and blue 0x33 (51).
void CTelvoraDlg::ShowWeatherLabel(const std::wstring& text, std::uint32_t colour)
{
    wxWindow* label = GetDlgItem(GetClientPanel(), IDC_WEATHER_LABEL);
    if (!label)
        return;
    label->SetLabel(text);
    // A COLORREF: red in the low byte.
    label->SetForegroundColour(wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    // Shown last, so the label appears with its new text and colour already set.
    label->Show();
}

// True means the command was dealt with here; false leaves it to the caller.
bool CTelvoraDlg::OnWindowCommand(UINT id)
{
    switch (static_cast<int>(id)) {
    case CShellCommands::CMD_LOGOUT:
        // The session is ended before the login panel appears, so the panel comes up with the
        // state at SESSION_IDLE and no server client left from the old login.
        DoLogout();
        ShowLoginWindow();
        return true;
    case CShellCommands::CMD_OPTIONS:
        OpenOptionPages(0);
        return true;
    case CShellCommands::CMD_AUDIO_WIZARD:
    case CShellCommands::CMD_VIDEO_WIZARD:
        // Logged and still reported as handled, so a command without a window behind it is not
        // passed on as unknown.
        m_host.Log(L"the audio and video wizards are not available");
        return true;
    case CShellCommands::CMD_ABOUT:
        m_host.Log(L"the about box is not available");
        return true;
    // CMD_EXIT is among the ids that end up here, so quitting is not decided in this method.
    default:
        return false;
    }
}
