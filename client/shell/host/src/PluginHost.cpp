/*
 * Routes the main window's plug-in commands, log-ins and log-outs to whichever plug-ins are
 * present, and answers the calls those plug-ins make back. Commands enter through OnCommand and
 * end in a pane switch, a window shown through the view, or the broadcast centre being created.
 * Calls in the other direction are passed on to the main window, the contacts, the rooms or the
 * server client. The plug-in set is shared state whose pointers may be null, so a missing plug-in
 * makes a call do nothing. The server client is fetched anew for each use, because it may be
 * absent too.
 */
#include "shell/host/PluginHost.h"

#include <cstdio>

#include "interfaces/IBandWidth.h"
#include "interfaces/IFileShare.h"
#include "interfaces/IKVMTC2S.h"

namespace {

constexpr std::uint32_t kSubCmdP2P = 13;
// Relative to the application folder and joined to it without a separator, so the folder in the
// context has to end with one.
const wchar_t kOfficePage[] = L"Webs/QOVOfficeTool.mht";

// Gives the button that stands for a pane. Zero means the pane has no button, as with the second
// and third IE-sync panes, and ShowPane then checks none.
int PaneCommand(PluginPane pane)
{
    switch (pane) {
    case PANE_REMINDER: return CPluginHost::CMD_REMINDER_PANE;
    case PANE_SERVICE: return CPluginHost::CMD_SERVICE_PANE;
    case PANE_WORKLOG: return CPluginHost::CMD_WORKLOG_PANE;
    case PANE_SYSMSG: return CPluginHost::CMD_SYSMSG_PANE;
    case PANE_OFFICE: return CPluginHost::CMD_OFFICE_PANE;
    default: return 0;
    }
}

}  // namespace

CPluginHost::CPluginHost(IHostWindow& window, IHostContacts& contacts, IHostVodozad& vodozad, CPluginSet& plugins,
                         IPluginAreaView& view, IThreadLoop& loop, CPluginHostContext context)
    : m_window(window),
      m_contacts(contacts),
      m_vodozad(vodozad),
      m_plugins(plugins),
      m_view(view),
      m_loop(loop),
      m_context(std::move(context))
{
}

CPluginHost::~CPluginHost()
{
    // The timer's callback holds a bare pointer to this object, so it must not outlive it.
    if (m_launchTimer != 0)
        m_loop.KillTimer(m_launchTimer);
}

// True means the id belongs here, even when the plug-in behind it is missing and nothing appears.
// False leaves the id for the caller to deal with.
bool CPluginHost::OnCommand(int id)
{
    switch (id) {
    case CMD_SYSMSG_PANE: ShowPane(PANE_SYSMSG); return true;
    case CMD_REMINDER_PANE: ShowPane(PANE_REMINDER); return true;
    case CMD_WORKLOG_PANE: ShowPane(PANE_WORKLOG); return true;
    case CMD_SERVICE_PANE: ShowPane(PANE_SERVICE); return true;
    case CMD_OFFICE_PANE: ShowPane(PANE_OFFICE); return true;
    case CMD_START_CAST: StartCast(); return true;
    case CMD_WEATHER: ShowWeatherPane(); return true;
    case CMD_BANDWIDTH: ShowBandWidth(); return true;
    case CMD_MY_SHARES:
    case CMD_MY_SHARES2: ShowMyShares(); return true;
    case CMD_USER_FILE_MGR: m_contacts.ShowUserFileMgr(); return true;
    default: return false;
    }
}

// A pane exists when its plug-in does. The office pane has no plug-in, since the view itself loads
// its page, so it is always available.
bool CPluginHost::PaneExists(PluginPane pane) const
{
    switch (pane) {
    case PANE_REMINDER: return m_plugins.reminder != nullptr;
    case PANE_SERVICE: return m_plugins.ieSync[0] != nullptr;
    case PANE_WORKLOG: return m_plugins.workLog != nullptr;
    case PANE_SYSMSG: return m_plugins.sysMsg != nullptr;
    case PANE_OFFICE: return true;
    case PANE_IESYNC2: return m_plugins.ieSync[1] != nullptr;
    case PANE_IESYNC3: return m_plugins.ieSync[2] != nullptr;
    default: return false;
    }
}

void CPluginHost::ShowPane(PluginPane pane)
{
    // This also guards the use of ieSync[0] further down, which is not tested again there.
    if (!PaneExists(pane))
        return;
    // Done before the test for an already shown pane, so a click on the current pane's button
    // still leaves that button checked.
    if (const int cmd = PaneCommand(pane))
        m_view.CheckPaneButton(cmd);
    if (m_view.IsPaneShown(pane))
        return;
    // The others are hidden first, so two panes are not asked to be visible together.
    for (int other = 0; other < PANE_COUNT; ++other) {
        if (other != pane)
            m_view.ShowPane(static_cast<PluginPane>(other), false);
    }
    m_view.ShowPane(pane, true);

    if (pane == PANE_SERVICE) {
        // Once per program run, across log-outs: the page keeps its own
        // navigation afterwards.
        const bool opened = m_context.isServicePageOpened && m_context.isServicePageOpened();
        if (!opened) {
            // The mark is set even when the address is empty, so an empty address uses up the one
            // opening as well. Without the two callbacks nothing is remembered, and the page is
            // loaded whenever the pane comes up again.
            if (m_context.setServicePageOpened)
                m_context.setServicePageOpened();
            if (!m_context.serviceAddress.empty())
                m_plugins.ieSync[0]->Navigate(m_context.serviceAddress);
        }
    } else if (pane == PANE_OFFICE) {
        // Loaded afresh each time the pane comes into view, but not on a repeated click, which has
        // returned above.
        m_view.NavigateOffice(m_context.appFolder + kOfficePage);
    }
}

// An existing broadcast centre is only brought up, if it has a window yet. Otherwise one is
// created with this object as its notify target; creation may fail and leave the pointer null.
void CPluginHost::StartCast()
{
    if (m_plugins.cast != nullptr) {
        if (wxWindow* wnd = m_plugins.cast->GetWnd())
            m_view.ShowWindow(wnd);
        return;
    }
    if (m_context.createCast)
        m_plugins.cast = m_context.createCast(*this);
    // Without a broadcast centre the launch broadcast can never play: its
    // timer would tick for the rest of the run.
    if (m_plugins.cast == nullptr && m_launchTimer != 0) {
        m_loop.KillTimer(m_launchTimer);
        m_launchTimer = 0;
    }
}

// Starts the broadcast centre and plays the launch item once its window is there. Creation goes
// through a posted command, so the timer polls for the result instead of expecting it at once. A
// second call replaces the running timer rather than adding another.
void CPluginHost::StartLaunchCast()
{
    if (m_launchTimer != 0)
        m_loop.KillTimer(m_launchTimer);
    // Set before the command is posted, so that StartCast finds the timer and can stop it when
    // creation fails.
    m_launchTimer = m_loop.SetTimer(LAUNCH_CAST_PERIOD_MS, [this] { OnLaunchCastTick(); });
    m_window.PostCommand(CMD_START_CAST);
}

void CPluginHost::OnLaunchCastTick()
{
    // Not ready yet: the timer keeps running and the next tick looks again.
    if (m_plugins.cast == nullptr || m_plugins.cast->GetWnd() == nullptr)
        return;
    tagCAST_ITEM item;
    // Without launch data the item keeps its default values and is still played.
    if (m_context.launch != nullptr) {
        item.id = static_cast<std::uint32_t>(m_context.launch->castId);
        item.name = m_context.launch->castName;
        item.status = static_cast<std::uint8_t>(m_context.launch->castKind);
    }
    // Stopped before playing, so the item is not played a second time should PlayItem let the loop
    // run.
    m_loop.KillTimer(m_launchTimer);
    m_launchTimer = 0;
    m_plugins.cast->PlayItem(item);
}

void CPluginHost::ReleaseCast()
{
    if (m_plugins.cast != nullptr) {
        ICast* cast = m_plugins.cast;
        // Cleared before Release, because OnCastClosed also leads here: a call back during the
        // release finds null and does not release twice.
        m_plugins.cast = nullptr;
        cast->Release();
    }
}

// Tells the plug-ins that a user is logged in. The phone is started rather than told, and the
// reminder gets no user record.
void CPluginHost::TellLogin(const tagUserInfo& own)
{
    if (m_plugins.mc != nullptr)
        m_plugins.mc->OnLogin(own);
    if (m_plugins.sipPhone != nullptr)
        m_plugins.sipPhone->StartSip();
    if (m_plugins.workLog != nullptr)
        m_plugins.workLog->OnLogin(own);
    if (m_plugins.reminder != nullptr)
        m_plugins.reminder->OnLogin();
    if (m_plugins.sysMsg != nullptr)
        m_plugins.sysMsg->OnLogin(own);
}

void CPluginHost::TellLogout()
{
    if (m_plugins.mc != nullptr)
        m_plugins.mc->OnLogout();
    // The broadcast centre does not survive a log-out; the next StartCast creates a new one.
    ReleaseCast();
    if (m_plugins.sipPhone != nullptr)
        m_plugins.sipPhone->StopSip();
    if (m_plugins.reminder != nullptr)
        m_plugins.reminder->OnLogout();
}

void CPluginHost::ShowBandWidthTip()
{
    if (m_plugins.bandWidth != nullptr)
        m_plugins.bandWidth->ShowTip();
}

void CPluginHost::CloseBandWidthTip()
{
    if (m_plugins.bandWidth != nullptr)
        m_plugins.bandWidth->CloseTip();
}

// The first match wins, so a text holding both 云 and 雨 gets 3.ico. A text with none of the four
// signs, an empty one included, gets 0.ico. The path is relative and the caller puts the
// application folder before it.
std::wstring CPluginHost::WeatherIconFile(const std::wstring& text)
{
    // Snow before thunder before rain before cloud: a mixed forecast shows
    // its hardest weather.
    if (text.find(L"雪") != std::wstring::npos)
        return L"Languages/1.ico";
    if (text.find(L"雷") != std::wstring::npos)
        return L"Languages/2.ico";
    if (text.find(L"雨") != std::wstring::npos)
        return L"Languages/3.ico";
    if (text.find(L"云") != std::wstring::npos)
        return L"Languages/4.ico";
    return L"Languages/0.ico";
}

void CPluginHost::WeatherPanePosition(const PaneRect& main, const PaneRect& desktop, int width, int height,
                                      int cursorX, int& x, int& y)
{
    // Left of the main window if the pane fits there, else right of it, else beside the cursor.
    // With a width of 250 and a desktop from 0 to 1024, a main window from 300 to 900 gives x =
    // 50. One from 100 to 700 has too little room on the left, but 700 + 250 is below 1024, so x =
    // 700. On the right an exact fit does not count.
    if (main.left - desktop.left >= width)
        x = main.left - width;
    else if (main.right + width < desktop.right)
        x = main.right;
    else
        x = cursorX + 20;
    // The lower edges line up: a main window ending at 700 and a pane 400 high give y = 300.
    y = main.bottom - height;
}

void CPluginHost::ShowWeatherPane()
{
    if (m_plugins.weather == nullptr)
        return;
    wxWindow* pane = m_plugins.weather->GetDialog();
    int w = 0, h = 0;
    // The size has to be known first, as both coordinates depend on it.
    m_view.GetWindowSize(pane, w, h);
    int x = 0, y = 0;
    WeatherPanePosition(m_view.GetMainRect(), m_view.GetDesktopRect(), w, h, m_view.GetCursorX(), x, y);
    m_view.ShowWindowAt(pane, x, y);
}

void CPluginHost::ShowBandWidth()
{
    if (m_plugins.bandWidth != nullptr)
        m_view.ShowCentredOnParent(m_plugins.bandWidth->GetDialog());
}

void CPluginHost::ShowMyShares()
{
    if (IFileShare* share = m_contacts.GetFileShare())
        share->ShowMyShares();
}

void CPluginHost::OnP2PAddress()
{
    IKVMTC2S* client = m_window.GetServerClient();
    if (client == nullptr)
        return;
    const std::string localText = client->GetLocalIPText();
    const std::string natText = client->GetNATIPText();
    wchar_t line[256];
    // The address texts are widened character by character, which suits the plain ASCII of dotted
    // addresses. The temporary strings live until the call ends, so their c_str pointers stay
    // valid for it.
    std::swprintf(line, 256, L"内网地址：%ls(%u):%u 外网地址：%ls(%u):%u",
                  std::wstring(localText.begin(), localText.end()).c_str(), client->GetLocalIP(),
                  static_cast<unsigned>(client->GetLocalUDPPort()), std::wstring(natText.begin(), natText.end()).c_str(),
                  client->GetNATIP(), static_cast<unsigned>(client->GetNATPort()));
    m_window.WriteLog(line, true);
}

// --- IP2PNotify ---

void CPluginHost::SendP2PCommand(std::uint32_t touid, CCmdPacket& packet)
{
    // Conference packets travel as ordinary server commands. That road takes no receiver argument,
    // so sender and receiver are written into the packet itself. The caller's packet is changed on
    // either road.
    if (packet.GetVud() == "VUD_MC") {
        packet.SetCmd("P2P");
        packet.SetFromUID(GetLocalUserID());
        packet.SetToUID(touid);
        SendMcCommand(packet);
        return;
    }
    // Other packets go as user data, where the receiver is an argument and the subcommand marks
    // them as peer-to-peer.
    packet.PutAttribUL("subcmd", kSubCmdP2P);
    if (IKVMTC2S* client = m_window.GetServerClient())
        client->SendUserData(touid, packet);
}

void CPluginHost::GetLocalNetInfo(P2P_NET_INFO& info)
{
    // Reset first, so without a client the caller gets an empty record and not its old contents.
    info = P2P_NET_INFO{};
    IKVMTC2S* client = m_window.GetServerClient();
    if (client == nullptr)
        return;
    info.localip = client->GetLocalIP();
    info.natip = client->GetNATIP();
    info.localport = client->GetLocalUDPPort();
    info.natport = client->GetNATPort();
    info.nattype = client->GetNATExtra();
    info.upnp = client->GetStateFlag() ? 1 : 0;
}

std::uint32_t CPluginHost::GetLocalUserID() { return m_window.GetLocalUserID(); }

void CPluginHost::OnNATAddress(std::uint32_t ip, std::uint16_t port)
{
    // Stored before the view is told, so a reader acting on the post finds the new address. The
    // post is made even when there is no client to store it in.
    if (IKVMTC2S* client = m_window.GetServerClient()) {
        client->SetNATIP(ip);
        client->SetNATPort(port);
    }
    m_view.PostP2PAddress();
}

// --- IMcNotify ---

void CPluginHost::SendMcCommand(CCmdPacket& packet)
{
    // The common way out for conference, broadcast and work-log style server commands. Without a
    // client the packet is dropped and the sender is not told.
    if (IKVMTC2S* client = m_window.GetServerClient())
        client->SendCmdPacket(packet);
}

int CPluginHost::GetFirstSendMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port)
{
    IKVMTC2S* client = m_window.GetServerClient();
    // Without a client the result is 0 and the output arguments keep what the caller put in them.
    return client != nullptr ? client->GetFirstMCU2(ip0, ip1, ip2, port) : 0;
}

int CPluginHost::GetNextSendMCU(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                                std::uint16_t& port)
{
    IKVMTC2S* client = m_window.GetServerClient();
    return client != nullptr ? client->GetNextMCU2(index, ip0, ip1, ip2, port) : 0;
}

void CPluginHost::OnP2PAck(CCmdPacket& packet)
{
    // The counterpart of the conference branch in SendP2PCommand: a peer-to-peer packet that came
    // by the conference road is handed to the peer-to-peer plug-in.
    if (m_plugins.p2p != nullptr)
        m_plugins.p2p->OnP2PCommand(packet);
}

// --- ICastNotify ---

void CPluginHost::SendCastCommand(CCmdPacket& packet) { SendMcCommand(packet); }

std::string CPluginHost::GetNatIP()
{
    IKVMTC2S* client = m_window.GetServerClient();
    return client != nullptr ? client->GetNATIPText() : std::string();
}

std::string CPluginHost::GetLocalIP()
{
    IKVMTC2S* client = m_window.GetServerClient();
    return client != nullptr ? client->GetLocalIPText() : std::string();
}

void CPluginHost::OpenLiveInVodozad(const tagCAST_ITEM& item) { m_vodozad.OpenLive(item); }

// Forgetting the closed broadcast centre lets the next StartCast create a fresh one instead of
// trying to show the old window.
void CPluginHost::OnCastClosed() { ReleaseCast(); }

// --- the other notify slots ---

void CPluginHost::ShowPhonePanel()
{
    m_window.ShowOrRestore();
    if (m_context.showPhonePanel)
        m_context.showPhonePanel();
}

void CPluginHost::SendIESyncPacket(CCmdPacket& /*packet*/) {}

bool CPluginHost::SelectWorkLogReceivers(std::list<tagUserInfo>& users, wxWindow* /*owner*/)
{
    return m_contacts.SelectUsers(users);
}

void CPluginHost::SendServerCommand(CCmdPacket& packet) { SendMcCommand(packet); }

void CPluginHost::SetWorkLogCount(int count) { m_window.SetWorkLogCount(count); }
void CPluginHost::SetSysMsgCount(int count) { m_window.SetSysMsgCount(count); }
void CPluginHost::SetReminderCount(int count) { m_window.SetReminderCount(count); }

void CPluginHost::ShowMainWindow()
{
    // The narrow window leaves the reminder to its button handler. The wide one is brought up
    // first and then switched to the reminder pane, and it comes up even if there is no reminder
    // plug-in.
    if (!m_window.IsWide()) {
        m_window.OnReminderButton();
        return;
    }
    m_window.ShowOrRestore();
    ShowPane(PANE_REMINDER);
}

void CPluginHost::ShowWeather(const std::wstring& text)
{
    m_view.SetWeatherLabel(text, WEATHER_COLOUR, m_context.appFolder + WeatherIconFile(text));
}
