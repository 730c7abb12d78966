#pragma once
// CPluginHost: the main window's side of every plug-in library it hosts:
// the notify slots the plug-ins call, the panes of the plug-in area, the
// broadcast centre with the launch broadcast, the weather label and pane.
// Every command-server packet a plug-in sends goes out through the window's
// server client; without one it is dropped.
//
// Threads: user-interface thread; the launch-broadcast timer runs on the
// loop given.
#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "base/ThreadLoop.h"
#include "interfaces/ICast.h"
#include "interfaces/IIESync.h"
#include "interfaces/IMc.h"
#include "interfaces/IP2P.h"
#include "interfaces/IReminder.h"
#include "interfaces/ISipPhone.h"
#include "interfaces/ISysMsg.h"
#include "interfaces/IWeather.h"
#include "interfaces/IWorkLog.h"
#include "shell/LaunchParams.h"
#include "shell/host/HostReceivers.h"

// The panes of the plug-in area: the reminder, service (first co-browsing),
// work-log, system-message and office panes, and the two hidden co-browsing
// panes.
enum PluginPane {
    PANE_REMINDER = 0,
    PANE_SERVICE,
    PANE_WORKLOG,
    PANE_SYSMSG,
    PANE_OFFICE,
    PANE_IESYNC2,
    PANE_IESYNC3,
    PANE_COUNT
};

struct PaneRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// What the plug-in host asks of the main window's furniture.
class IPluginAreaView {
public:
    virtual ~IPluginAreaView() = default;
    // The pane's check button on the plug-in bar (by its command id).
    virtual void CheckPaneButton(int commandId) = 0;
    virtual bool IsPaneShown(PluginPane pane) = 0;
    virtual void ShowPane(PluginPane pane, bool show) = 0;
    virtual void NavigateOffice(const std::wstring& path) = 0;
    // The weather label's text and colour (a COLORREF) and the icon beside it.
    virtual void SetWeatherLabel(const std::wstring& text, std::uint32_t colour, const std::wstring& iconFile) = 0;
    virtual PaneRect GetMainRect() = 0;
    virtual PaneRect GetDesktopRect() = 0;
    virtual int GetCursorX() = 0;
    virtual void GetWindowSize(wxWindow* window, int& width, int& height) = 0;
    virtual void ShowWindowAt(wxWindow* window, int x, int y) = 0;
    virtual void ShowCentredOnParent(wxWindow* window) = 0;
    virtual void ShowWindow(wxWindow* window) = 0;
    // Posts WM_P2P_ADDRESS to the window: the log line comes later.
    virtual void PostP2PAddress() = 0;
};

// Where the program keeps what the host reads once per run.
struct CPluginHostContext {
    std::wstring appFolder;        // ends with '/'
    std::wstring serviceAddress;   // [Url] "Service" followed by the maker's site
    tagLAUNCH_PARAMS* launch = nullptr;
    std::function<bool()> isServicePageOpened;
    std::function<void()> setServicePageOpened;
    // The phone panel of the main column (the panel commands).
    std::function<void()> showPhonePanel;
    // CreateCast with the window as parent and the own user record.
    std::function<ICast*(ICastNotify&)> createCast;
};

class CPluginHost : public IP2PNotify,
                    public IMcNotify,
                    public ICastNotify,
                    public ISipPhoneNotify,
                    public IIESyncNotify,
                    public IWorkLogNotify,
                    public IReminderNotify,
                    public ISysMsgNotify,
                    public IWeatherNotify {
public:
    enum : int {
        CMD_SYSMSG_PANE = 2020,
        CMD_SERVICE_PANE = 2073,
        CMD_REMINDER_PANE = 2075,
        CMD_WORKLOG_PANE = 2076,
        CMD_OFFICE_PANE = 2082,
        CMD_START_CAST = 2068,  // ID_START_CAST
        CMD_BANDWIDTH = 2081,
        CMD_WEATHER = 1116,
        CMD_MY_SHARES = 2016,
        CMD_MY_SHARES2 = 20777,
        CMD_USER_FILE_MGR = 2013,
        TIMER_LAUNCH_CAST = 3003,
        LAUNCH_CAST_PERIOD_MS = 500,
        WEATHER_COLOUR = 0xFF0000,
    };

    CPluginHost(IHostWindow& window, IHostContacts& contacts, IHostVodozad& vodozad, CPluginSet& plugins,
                IPluginAreaView& view, IThreadLoop& loop, CPluginHostContext context);
    ~CPluginHost();
    CPluginHost(const CPluginHost&) = delete;
    CPluginHost& operator=(const CPluginHost&) = delete;

    // A command of the plug-ins; false when the id is not one of them.
    bool OnCommand(int id);

    void ShowPane(PluginPane pane);
    void StartCast();
    // After the login of a broadcast link: ID_START_CAST and timer 3003.
    void StartLaunchCast();
    bool IsLaunchCastTimerRunning() const { return m_launchTimer != 0; }
    void ShowWeatherPane();
    void ShowBandWidth();
    void ShowMyShares();
    // The WM_P2P_ADDRESS handler: the log line of both addresses.
    void OnP2PAddress();
    // DoLogout releases the broadcast centre.
    void ReleaseCast();

    // The sign-in, as each present plug-in hears of it: the monitoring
    // viewer, the SIP phone (its registration), the work log, the reminders
    // and the system messages, in this order.
    void TellLogin(const tagUserInfo& own);
    // The sign-out: the monitoring viewer, the broadcast centre (released),
    // the SIP phone and the reminders.
    void TellLogout();
    // The bandwidth test's tip, shown after a sign-in and closed at a
    // sign-out.
    void ShowBandWidthTip();
    void CloseBandWidthTip();

    static std::wstring WeatherIconFile(const std::wstring& text);
    // The pane beside the main window: left of it when there is room, else
    // right of it, else at the cursor; its bottom on the main window's.
    static void WeatherPanePosition(const PaneRect& main, const PaneRect& desktop, int width, int height,
                                    int cursorX, int& x, int& y);

    // IP2PNotify.
    void SendP2PCommand(std::uint32_t touid, CCmdPacket& packet) override;
    void GetLocalNetInfo(P2P_NET_INFO& info) override;
    std::uint32_t GetLocalUserID() override;
    void OnNATAddress(std::uint32_t ip, std::uint16_t port) override;
    // IMcNotify.
    void SendMcCommand(CCmdPacket& packet) override;
    int GetFirstSendMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) override;
    int GetNextSendMCU(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                       std::uint16_t& port) override;
    void OnP2PAck(CCmdPacket& packet) override;
    // ICastNotify.
    void SendCastCommand(CCmdPacket& packet) override;
    std::string GetNatIP() override;
    std::string GetLocalIP() override;
    void OpenLiveInVodozad(const tagCAST_ITEM& item) override;
    void OnCastClosed() override;
    // ISipPhoneNotify.
    void ShowPhonePanel() override;
    // IIESyncNotify: browsing is shared only inside vodozads.
    void SendIESyncPacket(CCmdPacket& packet) override;
    // IWorkLogNotify and ISysMsgNotify.
    bool SelectWorkLogReceivers(std::list<tagUserInfo>& users, wxWindow* owner) override;
    void SendServerCommand(CCmdPacket& packet) override;
    void SetWorkLogCount(int count) override;
    void SetSysMsgCount(int count) override;
    // IReminderNotify.
    void SetReminderCount(int count) override;
    void ShowMainWindow() override;
    // IWeatherNotify.
    void ShowWeather(const std::wstring& text) override;

private:
    bool PaneExists(PluginPane pane) const;
    void OnLaunchCastTick();

    IHostWindow& m_window;
    IHostContacts& m_contacts;
    IHostVodozad& m_vodozad;
    CPluginSet& m_plugins;
    IPluginAreaView& m_view;
    IThreadLoop& m_loop;
    CPluginHostContext m_context;
    IThreadLoop::TimerId m_launchTimer = 0;
};
