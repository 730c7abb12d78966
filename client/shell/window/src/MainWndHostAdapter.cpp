/*
 * Connects the rest of the client to the main window: calls arriving here are passed to the window
 * itself or to the part that does the work, such as the contacts, the vodozad module, the tab bar
 * or the host. Most methods only forward, and the ones that do more choose defaults, cope with
 * absent panels or convert rectangles. For the layout code it measures, sizes, anchors and shows
 * child windows. Some actions are queued rather than run at once, so that they happen after the
 * current event. Its own state is small: the window reference, a sound player made on demand, the
 * post queue and the plugin host.
 */
#include "shell/MainWndHostAdapter.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "frame/DlgMainTab.h"
#include "frame/DlgMainTop.h"
#include "frame/MainWindowPaint.h"
#include "im/DlgAddGroup.h"
#include "im/DlgUser.h"
#include "im/IMCImpl.h"
#include "org/VodozadNotify.h"
#include "shell/DlgIE1.h"
#include "shell/DlgTabIE.h"
#include "sound/SoundPlayer.h"
#include "shell/TabButton.h"
#include "shell/TelvoraDlg.h"
#include "skin/SkinApi.h"
#include "skin/SkinPopupMenu.h"
#include "ui/Gdi.h"

// The window is kept by reference and must outlive the adapter. Calls posted through m_posts run
// on the given loop.
CMainWndHostAdapter::CMainWndHostAdapter(CTelvoraDlg& wnd, IThreadLoop& uiLoop) : m_wnd(wnd), m_posts(uiLoop) {}

// Defined here because CSoundPlayer is a complete type in this file, which destroying m_sound
// requires.
CMainWndHostAdapter::~CMainWndHostAdapter() = default;

// From here down to SelectUsers the calls go to Contacts() with their arguments unchanged. Packets
// and items are passed by non-const reference, so the receiver works on the caller's own object
// and may alter it.
void CMainWndHostAdapter::OnPicture(std::uint32_t userid, CCmdPacket& packet)
{
    m_wnd.Contacts().OnPicture(userid, packet);
}
void CMainWndHostAdapter::OnUserItem(tagUSER_ITEM& item)
{
    m_wnd.Contacts().OnUserItem(item);
}
void CMainWndHostAdapter::OnDeleteFriend(std::uint32_t userid)
{
    m_wnd.Contacts().OnDeleteFriend(userid);
}
void CMainWndHostAdapter::OnFriendGroupItem(tagContactGroupItem& item)
{
    m_wnd.Contacts().OnFriendGroupItem(item);
}
void CMainWndHostAdapter::OnDeleteFriendGroup(std::uint32_t groupid)
{
    m_wnd.Contacts().OnDeleteFriendGroup(groupid);
}
void CMainWndHostAdapter::OnUpdateFriendGroup(std::uint32_t userid, std::uint32_t groupid)
{
    m_wnd.Contacts().OnUpdateFriendGroup(userid, groupid);
}
void CMainWndHostAdapter::OnPutAVCall(std::uint32_t fromuid)
{
    m_wnd.Contacts().OnPutAVCall(fromuid);
}
void CMainWndHostAdapter::OnAcceptAVCall(std::uint32_t fromuid)
{
    m_wnd.Contacts().OnAcceptAVCall(fromuid);
}
void CMainWndHostAdapter::OnRejectAVCall(std::uint32_t fromuid)
{
    m_wnd.Contacts().OnRejectAVCall(fromuid);
}
void CMainWndHostAdapter::OnHangupAVCall(std::uint32_t fromuid)
{
    m_wnd.Contacts().OnHangupAVCall(fromuid);
}
void CMainWndHostAdapter::OnUserData(std::uint32_t fromuid, CCmdPacket& packet)
{
    m_wnd.Contacts().OnUserData(fromuid, packet);
}
void CMainWndHostAdapter::OnMessage(std::uint32_t fromuid, CCmdPacket& packet)
{
    m_wnd.Contacts().OnMessage(fromuid, packet);
}
void CMainWndHostAdapter::OnSetTheme(std::uint32_t fromuid, const std::string& theme)
{
    m_wnd.Contacts().OnSetTheme(fromuid, theme);
}
void CMainWndHostAdapter::OnUserStatus(std::uint32_t userid, std::uint8_t status)
{
    m_wnd.Contacts().OnUserStatus(userid, status);
}
void CMainWndHostAdapter::OnUserOffline(std::uint32_t userid)
{
    m_wnd.Contacts().OnUserOffline(userid);
}
void CMainWndHostAdapter::OnLeaveWord(std::uint32_t fromuid, std::uint32_t time, const std::string& msg)
{
    m_wnd.Contacts().OnLeaveWord(fromuid, time, msg);
}
void CMainWndHostAdapter::OnBulletin(tagBULLETIN_ITEM& item)
{
    m_wnd.Contacts().OnBulletin(item);
}
void CMainWndHostAdapter::OnTabItem(tagTAB_ITEM& item)
{
    m_wnd.Contacts().OnTabItem(item);
}
void CMainWndHostAdapter::OnRequestAsk(std::uint16_t ret, std::uint32_t userid)
{
    m_wnd.Contacts().OnRequestAsk(ret, userid);
}
void CMainWndHostAdapter::OnIPInfo(std::uint32_t fromuid, const std::string& ipinfo)
{
    m_wnd.Contacts().OnIPInfo(fromuid, ipinfo);
}
void CMainWndHostAdapter::OnMemo(std::uint32_t userid, CCmdPacket& packet)
{
    m_wnd.Contacts().OnMemo(userid, packet);
}
void CMainWndHostAdapter::OnAddTempFriend(const std::string& ret, std::uint32_t friendid)
{
    m_wnd.Contacts().OnAddTempFriend(ret, friendid);
}
void CMainWndHostAdapter::OnIMCommand(CCmdPacket& packet)
{
    m_wnd.Contacts().OnIMCommand(packet);
}
void CMainWndHostAdapter::OnFileShareIMCommand(CCmdPacket& packet)
{
    m_wnd.Contacts().OnFileShareIMCommand(packet);
}
void CMainWndHostAdapter::OnUserFileCommand(CCmdPacket& packet)
{
    m_wnd.Contacts().OnUserFileCommand(packet);
}
void CMainWndHostAdapter::OnFetchFriendEnd()
{
    m_wnd.Contacts().OnFetchFriendEnd();
}
void CMainWndHostAdapter::OpenSessionById(std::uint32_t userid)
{
    m_wnd.Contacts().OpenSessionById(userid);
}
void CMainWndHostAdapter::ShowUserFileMgr()
{
    m_wnd.Contacts().ShowUserFileMgr();
}
void CMainWndHostAdapter::ShowMessageHistory(std::uint32_t userid)
{
    m_wnd.Contacts().ShowMessageHistory(userid);
}
IFileShare* CMainWndHostAdapter::GetFileShare()
{
    return m_wnd.Contacts().GetFileShare();
}
bool CMainWndHostAdapter::SelectUsers(std::list<tagUserInfo>& users)
{
    return m_wnd.Contacts().SelectUsers(users);
}

// From here on the receiver is the main window rather than the contacts.
const tagUserInfo& CMainWndHostAdapter::GetLocalUser()
{
    return m_wnd.GetLocalUser();
}
void CMainWndHostAdapter::SetLocalStatus(std::uint8_t status)
{
    m_wnd.SetLocalStatus(status);
}
std::wstring CMainWndHostAdapter::GetAppFolder()
{
    return m_wnd.App().GetAppFolder();
}
std::wstring CMainWndHostAdapter::GetAutoReplyText(int index)
{
    return m_wnd.GetAutoReplyText(index);
}

// An empty path stands for "no picture of one's own" and brings up the default one. Without a
// title panel nothing happens.
void CMainWndHostAdapter::ShowOwnPicture(const std::wstring& path)
{
    if (CDlgMainTop* top = m_wnd.GetTitlePanel())
        top->SetUserPicture(path.empty() ? m_wnd.GetDefaultPictureFile() : path);
}

void CMainWndHostAdapter::ShowNotice(const std::wstring& text)
{
    m_wnd.ShowTaskbarNotice(text);
}
// The pointer leads to the window's own list, as does the one for large icons: callers must not
// delete it or keep it longer than the window.
CImageList* CMainWndHostAdapter::GetSmallImageList()
{
    return &m_wnd.GetImageList16();
}
CImageList* CMainWndHostAdapter::GetLargeImageList()
{
    return &m_wnd.GetImageList32();
}

void CMainWndHostAdapter::SetLocalTheme(const std::string& theme)
{
    m_wnd.SetLocalTheme(theme);
}

void CMainWndHostAdapter::SetLocalLocation(const std::string& location)
{
    m_wnd.SetLocalLocation(location);
}

// Narrower than its name: it goes to the window's default group, as does RemoveFromFriendList
// below.
void CMainWndHostAdapter::ClearFriendList()
{
    m_wnd.ClearDefaultGroupFriends();
}

void CMainWndHostAdapter::UpdateMemberPicture(std::uint32_t userid, const std::wstring& path)
{
    m_wnd.Vodozad().UpdateMemberPicture(userid, path);
}

// Without a tab bar the item is dropped; it is not kept for later.
void CMainWndHostAdapter::AddTabItem(const tagTAB_ITEM& item)
{
    if (CDlgMainTab* tab = m_wnd.GetTabBar())
        tab->AddTabItem(item);
}

std::wstring CMainWndHostAdapter::GetLocalUserName()
{
    return m_wnd.GetLocalUserName();
}

void CMainWndHostAdapter::ShowMessage(const std::wstring& text, const std::wstring& caption)
{
    m_wnd.Host().ShowMessage(text, caption);
}

// Modal. The dialog reports its messages through the callback, and the group is added only after
// OK. The callback captures this, which is fine because the dialog is gone before the method
// returns.
void CMainWndHostAdapter::ShowCreateGroup()
{
    CIMCImpl& imc = m_wnd.Contacts();
    CDlgAddGroup dlg(&m_wnd, imc.GetFriendTree(), m_wnd.App().GetAppFolder(),
                     [this](const std::wstring& text) { m_wnd.Host().ShowMessage(text, L"提示"); });
    if (dlg.ShowModal() == wxID_OK)
        imc.AddFriendGroup(dlg.GetGroupName());
}

void CMainWndHostAdapter::RemoveFromFriendList(std::uint32_t userid)
{
    m_wnd.RemoveDefaultGroupFriend(userid);
}
void CMainWndHostAdapter::HideLoginWindow()
{
    m_wnd.HideLoginWindow();
}
void CMainWndHostAdapter::ShowUserPanel()
{
    m_wnd.ShowUserPanel();
}
bool CMainWndHostAdapter::IsHiddenToTray()
{
    return m_wnd.IsHiddenToTray();
}

// Shows and raises the window but does not undo minimizing; ShowRestored does that, without
// raising.
void CMainWndHostAdapter::ShowMainWindow()
{
    m_wnd.Show();
    m_wnd.Raise();
}

// The player is made at the first sound and then kept, so it outlives this call and serves later
// ones.
void CMainWndHostAdapter::PlayMessageSound(const std::wstring& path)
{
    if (!m_sound)
        m_sound = std::make_unique<CSoundPlayer>();
    m_sound->Play(path);
}

IKVMTC2S* CMainWndHostAdapter::GetServerClient()
{
    return m_wnd.GetServerClient();
}
std::uint32_t CMainWndHostAdapter::GetLocalUserID()
{
    return m_wnd.GetLocalUserID();
}
void CMainWndHostAdapter::Log(const std::wstring& line)
{
    m_wnd.Host().Log(line);
}

// The vodozad calls, here and in the handlers further down, are answered by the window's Vodozad()
// object.
bool CMainWndHostAdapter::IsInVodozad()
{
    return m_wnd.Vodozad().IsInVodozad();
}
std::uint32_t CMainWndHostAdapter::GetVodozadId()
{
    return m_wnd.Vodozad().GetVodozadId();
}
bool CMainWndHostAdapter::CanOpenVodozadRoom()
{
    return m_wnd.Vodozad().CanOpenVodozadRoom();
}
bool CMainWndHostAdapter::OpenVodozadRoom(std::uint32_t vodozadid)
{
    return m_wnd.Vodozad().OpenVodozadRoom(vodozadid);
}

// The main window is shown again after the room has closed, so that the user is not left without a
// window if it was hidden.
void CMainWndHostAdapter::CloseVodozadRoom()
{
    m_wnd.Vodozad().CloseVodozadRoom();
    m_wnd.Show();
}

void CMainWndHostAdapter::OpenLive(const tagCAST_ITEM&)
{
    m_wnd.Host().Log(L"a live broadcast cannot be opened in a vodozad yet");
}

void CMainWndHostAdapter::OnVodozadItem(tagVodozadBaseItem& item)
{
    m_wnd.Vodozad().OnVodozadItem(item);
}
void CMainWndHostAdapter::OnVodozadMemberItem(tagVodozadMemberItem& item)
{
    m_wnd.Vodozad().OnVodozadMemberItem(item);
}
void CMainWndHostAdapter::OnVodozadStatus(std::uint32_t vodozadid, std::uint8_t status)
{
    m_wnd.Vodozad().OnVodozadStatus(vodozadid, status);
}
void CMainWndHostAdapter::OnVodozadMemberStatus(std::uint32_t vodozadid, std::uint32_t userid, std::uint8_t status)
{
    m_wnd.Vodozad().OnVodozadMemberStatus(vodozadid, userid, status);
}
void CMainWndHostAdapter::OnVodozadCommand(CCmdPacket& packet)
{
    m_wnd.Vodozad().OnVodozadCommand(packet);
}
void CMainWndHostAdapter::OnMCUList()
{
    m_wnd.Vodozad().OnMCUList();
}
void CMainWndHostAdapter::OnApplyJoinVodozad(std::uint32_t vodozadid, std::uint32_t applicant, const std::string&)
{
    m_wnd.Vodozad().OnApplyJoinVodozad(0, vodozadid, applicant);
}
void CMainWndHostAdapter::OnLiveCommand(CCmdPacket& packet)
{
    m_wnd.Vodozad().OnLiveCommand(packet);
}

void CMainWndHostAdapter::CheckPaneButton(int commandId)
{
    m_wnd.PluginBar().SetCheck(static_cast<UINT>(commandId));
}

// A pane that does not exist counts as hidden. IsShown() reports the pane's own flag, so a pane
// inside a hidden parent can still count as shown.
bool CMainWndHostAdapter::IsPaneShown(PluginPane pane)
{
    const wxWindow* window = m_wnd.GetPaneWindow(pane);
    return window && window->IsShown();
}

// Hiding a pane leaves the window's width alone; showing one may widen the window first.
void CMainWndHostAdapter::ShowPane(PluginPane pane, bool show)
{
    wxWindow* window = m_wnd.GetPaneWindow(pane);
    if (!window)
        return;
    // In the narrow window the pane would land over the column at a stale
    // place.
    if (show && !m_wnd.IsWide())
        m_wnd.ToggleWideLayout();
    window->Show(show);
}

// The path is shown only if the file exists, turned into a file URL so that blanks and other
// special characters are escaped. Otherwise the page from the application folder is used.
void CMainWndHostAdapter::NavigateOffice(const std::wstring& path)
{
    CDlgIE1* office = m_wnd.GetOfficePane();
    if (!office)
        return;
    // The program ships the office tools as a plain page; a saved archive
    // of the same name is shown instead when one has been put there.
    const std::wstring url = wxFileExists(path) ? wxFileSystem::FileNameToURL(wxFileName(path)).ToStdWstring()
                                                : CDlgIE1::OfficePageUrl(m_wnd.App().GetAppFolder());
    office->Navigate(url);
}

void CMainWndHostAdapter::SetWeatherLabel(const std::wstring& text, std::uint32_t colour, const std::wstring&)
{
    m_wnd.ShowWeatherLabel(text, colour);
}

// wxRect's right and bottom are the last pixels inside, while PaneRect gets the first ones
// outside. A window at x = 100 that is 300 wide has GetRight() 399, and 400 is returned.
PaneRect CMainWndHostAdapter::GetMainRect()
{
    const wxRect r = m_wnd.GetScreenRect();
    return PaneRect{r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1};
}

// The usable area of the display the window is on, without the taskbar. A window that is on no
// display, for instance because it lies outside them all, gets the area of display 0. The edges
// are converted as in GetMainRect.
PaneRect CMainWndHostAdapter::GetDesktopRect()
{
    const int index = wxDisplay::GetFromWindow(&m_wnd);
    const wxRect r = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
    return PaneRect{r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1};
}

int CMainWndHostAdapter::GetCursorX()
{
    return wxGetMousePosition().x;
}

// Both results are set to 0 first, so the caller gets defined values for a null window too.
void CMainWndHostAdapter::GetWindowSize(wxWindow* window, int& width, int& height)
{
    width = height = 0;
    if (window)
        window->GetSize(&width, &height);
}

// Moved before it is shown, so that it does not flash up at its old place. A null window is
// ignored here and in the next two methods.
void CMainWndHostAdapter::ShowWindowAt(wxWindow* window, int x, int y)
{
    if (!window)
        return;
    window->Move(x, y);
    window->Show();
    window->Raise();
}

void CMainWndHostAdapter::ShowCentredOnParent(wxWindow* window)
{
    if (!window)
        return;
    window->CentreOnParent();
    window->Show();
    window->Raise();
}

void CMainWndHostAdapter::ShowWindow(wxWindow* window)
{
    if (window)
        window->Show();
}

void CMainWndHostAdapter::PostP2PAddress()
{
    // The log line waits for the current message, as a posted message would.
    m_posts.Post([this] {
        // Tested when the call runs, not when it is posted, because the plugin host may have
        // changed in between.
        if (m_pluginHost)
            m_pluginHost->OnP2PAddress();
    });
}

// Brings the window back to its normal state, minimized first and maximized second, because a
// window can be both. It is not raised.
void CMainWndHostAdapter::ShowRestored()
{
    if (m_wnd.IsIconized())
        m_wnd.Iconize(false);
    if (m_wnd.IsMaximized())
        m_wnd.Maximize(false);
    if (!m_wnd.IsShown())
        m_wnd.Show();
}

// wxWidgets marks an unset dimension with -1. If either one is unset, the whole current size is
// used: a minimum of 300 by -1 does not keep its 300.
CSize CMainWndHostAdapter::GetMinTrackSize() const
{
    wxSize size = m_wnd.GetMinSize();
    if (!size.IsFullySpecified())
        size = m_wnd.GetSize();
    return CSize(size.x, size.y);
}

CRect CMainWndHostAdapter::GetWindowRect() const
{
    return FromWx(m_wnd.GetRect());
}

// Works in up to three steps: ask for the rectangle, ask again if the result sticks out of the
// work area, then size the client panel. The second request is made once and its result is not
// checked again.
void CMainWndHostAdapter::SetWindowRect(const CRect& rect)
{
    m_wnd.SetSize(rect.left, rect.top, rect.Width(), rect.Height());
    // A window manager may put its own frame round the skinned window, which
    // then stands larger than asked and, as wide as the work area, out of
    // it: asked again, less that frame, within the work area.
    const CRect got = FromWx(m_wnd.GetRect());
    const CRect work = GetWorkArea();
    const CRect inside = rect.Intersect(work);
    // If the wanted rectangle does not touch the work area there is nothing to fit it into, and
    // the first result stands.
    if (!inside.IsRectEmpty() &&
        (got.left < work.left || got.top < work.top || got.right > work.right || got.bottom > work.bottom)) {
        // Example: 0,0 to 1000,700 is asked for in a work area of that size, and the window comes
        // out at -4,-26 to 1004,704. It is 1008 by 730, so the frame takes 8 and 30. The second
        // request is for position 4,26 and size 992 by 670. The zero limits keep a window that
        // came out smaller, or further in, from being enlarged or pushed outwards.
        const int frameX = std::max(0, got.Width() - rect.Width());
        const int frameY = std::max(0, got.Height() - rect.Height());
        m_wnd.SetSize(inside.left + std::max(0, rect.left - got.left), inside.top + std::max(0, rect.top - got.top),
                      inside.Width() - frameX, inside.Height() - frameY);
    }
    // The client panel follows the frame's size event on a later turn of the
    // loop; the layout reads the client area at once, so it is placed now.
    const wxSize client = m_wnd.GetClientSize();
    const CRect& insets = m_wnd.GetFrameInsets();
    // The skin draws its frame inside the client area, so the insets come off both sides: 800 wide
    // with 4 on the left and 4 on the right leaves 792.
    m_wnd.SetClientAreaSize(CSize(client.x - insets.left - insets.right, client.y - insets.top - insets.bottom));
}

// Measured on the client panel, with the origin at 0,0. It is up to date right after SetWindowRect
// because that method places the panel itself.
CRect CMainWndHostAdapter::GetClientRect() const
{
    const wxSize size = m_wnd.GetClientPanel()->GetSize();
    return CRect(0, 0, size.x, size.y);
}

CRect CMainWndHostAdapter::GetWorkArea() const
{
    return GetWorkAreaOf(&m_wnd);
}

// One layout name can stand for several windows, which all get the same rectangle. With show false
// they keep their present visibility; they are not hidden.
void CMainWndHostAdapter::PlaceChild(MAIN_CHILD child, const CRect& rect, bool show)
{
    for (wxWindow* window : m_wnd.GetLayoutWindows(child)) {
        window->SetSize(ToWx(rect));
        if (show)
            window->Show();
    }
}

// Children that the layout marks as not anchored are left out, so they do not follow a resize.
void CMainWndHostAdapter::AnchorChild(MAIN_CHILD child, const CChildAnchor& anchor)
{
    if (!anchor.anchored)
        return;
    for (wxWindow* window : m_wnd.GetLayoutWindows(child))
        m_wnd.AddAnchor(window, anchor.topLeft, anchor.bottomRight);
}

void CMainWndHostAdapter::RemoveAllAnchors()
{
    m_wnd.RemoveAllAnchors();
}

// Unlike PlaceChild, false really hides the windows here.
void CMainWndHostAdapter::ShowLayoutWindows(MAIN_CHILD child, bool show)
{
    for (wxWindow* window : m_wnd.GetLayoutWindows(child))
        window->Show(show);
}

void CMainWndHostAdapter::ShowPluginBar(bool show)
{
    ShowLayoutWindows(MAIN_CHILD::PLUGIN_BAR, show);
}

// The panes share one place, so all of them are moved, including the hidden ones. Passing false
// keeps a hidden pane from appearing just because the layout ran.
void CMainWndHostAdapter::PlacePluginPanes(const CRect& rect)
{
    PlaceChild(MAIN_CHILD::PLUGIN_PANE, rect, false);
}

void CMainWndHostAdapter::HidePluginPanes()
{
    ShowLayoutWindows(MAIN_CHILD::PLUGIN_PANE, false);
}

// The first pixel to the right of the user panel: a panel at 0 that is 240 wide gives 240. Without
// a panel it is 0, as if the column took no room.
int CMainWndHostAdapter::GetFriendsPanelRight() const
{
    const CDlgUser* user = m_wnd.GetUserPanel();
    return user ? user->GetRect().GetRight() + 1 : 0;
}

// Knows two panels. A request to show another one, or one not created yet, is logged; a request to
// hide it passes quietly, since it is not visible anyway.
void CMainWndHostAdapter::ShowPanel(MainPanel panel, bool show)
{
    wxWindow* window = nullptr;
    if (panel == PANEL_USER)
        window = m_wnd.GetUserPanel();
    else if (panel == PANEL_TABIE)
        window = m_wnd.GetTabBrowser();
    if (window) {
        window->Show(show);
        return;
    }
    if (show)
        m_wnd.Host().Log(L"panel " + std::to_wstring(static_cast<int>(panel)) + L" is not available");
}

void CMainWndHostAdapter::NavigateTabPage(const std::wstring& address)
{
    if (CDlgTabIE* browser = m_wnd.GetTabBrowser())
        browser->Navigate(address);
}

void CMainWndHostAdapter::BringToForeground()
{
    m_wnd.Raise();
}

// Builds the menu from the given items, waits for the choice and passes it to the window as a
// command.
void CMainWndHostAdapter::TrackTrayMenu(const std::vector<TrayMenuItem>& items)
{
    CMenu menu;
    for (const TrayMenuItem& item : items) {
        // Id 0 means a separator. It cannot be used for a command, because 0 is also the answer
        // when nothing was chosen.
        if (item.id == 0) {
            menu.AppendSeparator();
            continue;
        }
        // The states are combined: an item that is both checked and disabled gets the tick as well
        // as the grey look.
        UINT flags = MF_STRING;
        if (!item.enabled)
            flags |= MF_GRAYED | MF_DISABLED;
        if (item.checked)
            flags |= MF_CHECKED;
        menu.AppendString(static_cast<UINT>(item.id), item.text, flags);
    }
    // The menu's states are the ones given; the window's command updating
    // would only check the same rules again.
    const wxPoint at = wxGetMousePosition();
    const UINT chosen = TrackSkinMenu(&menu, CPoint(at.x, at.y), nullptr);
    // Posted, as the menu's WM_NULL and command were: the choice runs after
    // the menu has gone.
    if (chosen != 0)
        m_wnd.PostCommand(static_cast<int>(chosen));
}

std::wstring CMainWndHostAdapter::GetProductName()
{
    return GetSkinString(2071);
}

void CMainWndHostAdapter::ShowAbout()
{
    m_wnd.ShowAbout();
}
void CMainWndHostAdapter::ShowLogWindow()
{
    m_wnd.ShowLogWindow();
}
void CMainWndHostAdapter::ShowSmsDialog()
{
    m_wnd.ShowSmsDialog();
}
void CMainWndHostAdapter::ShowOptionsPage(int page)
{
    m_wnd.ShowOptionsPage(page);
}
void CMainWndHostAdapter::ShowSearchWizard(const std::wstring& keyword, int mode)
{
    m_wnd.ShowSearchWizard(keyword, mode);
}
void CMainWndHostAdapter::DoAudioSettingWizard()
{
    m_wnd.DoAudioSettingWizard();
}
void CMainWndHostAdapter::DoVideoSettingWizard()
{
    m_wnd.DoVideoSettingWizard();
}

// Acts as if the user had clicked the tab button, so the handlers bound to it run unchanged. An
// unknown id, or a missing tab bar, is ignored.
void CMainWndHostAdapter::ClickTabButton(int id)
{
    CDlgMainTab* tabs = m_wnd.GetTabBar();
    wxWindow* button = tabs ? tabs->GetButton(static_cast<unsigned>(id)) : nullptr;
    if (!button)
        return;
    // Queued, so the handler runs after this method has returned. QueueEvent takes over the event,
    // which is why it is made with new and not deleted here.
    auto* ev = new wxCommandEvent(wxEVT_BUTTON, button->GetId());
    ev->SetEventObject(button);
    button->GetEventHandler()->QueueEvent(ev);
}

// Calls the panel's handler directly, so its work is done when this method returns, unlike the
// queued click in ClickTabButton. Ids other than the three listed do nothing.
void CMainWndHostAdapter::PressTitlePanelButton(int id)
{
    CDlgMainTop* top = m_wnd.GetTitlePanel();
    if (!top)
        return;
    switch (id) {
    case CDlgMainTop::ID_REMINDER:
        top->OnReminderButton();
        break;
    case CDlgMainTop::ID_WORKLOG:
        top->OnWorkLogButton();
        break;
    case CDlgMainTop::ID_SYSMSG:
        top->OnSysMsgButton();
        break;
    default:
        break;
    }
}

// The queued way to the title panel: the id travels as a menu event and is not checked here, so
// the panel's own handlers decide what it does. As with the tab button, the queue owns the event.
void CMainWndHostAdapter::PostTitlePanelCommand(int id)
{
    wxWindow* panel = m_wnd.GetTitlePanel();
    if (!panel)
        return;
    auto* ev = new wxCommandEvent(wxEVT_MENU, id);
    ev->SetEventObject(panel);
    panel->GetEventHandler()->QueueEvent(ev);
}
