// The main window's side of its plug-ins: the notify slots, the panes of the
// plug-in area, the broadcast centre and the launch broadcast on a driven
// clock, the weather label and pane.
#include <gtest/gtest.h>

#include "HostFakes.h"
#include "base/HeadlessLoop.h"
#include "base/TestClock.h"
#include "shell/host/PluginHost.h"

namespace {

// Actions are written to the shared log with the prefix "view.", while the getters answer from
// public fields and leave no entry. A test that compares the whole log therefore sees what the
// host did, not what it asked. SetWeatherLabel is the exception among the actions: it keeps only
// the latest label in the fields and logs nothing.
class FakeAreaView : public IPluginAreaView {
public:
    explicit FakeAreaView(CallLog& log) : m_log(log) {}
    bool shown[PANE_COUNT] = {};
    PaneRect main{500, 100, 800, 700};
    PaneRect desktop{0, 0, 1280, 1024};
    int cursorX = 640;
    std::wstring weatherText, weatherIcon;
    std::uint32_t weatherColour = 0;

    void CheckPaneButton(int id) override { m_log.push_back("view.Check " + std::to_string(id)); }
    bool IsPaneShown(PluginPane p) override { return shown[p]; }
    void ShowPane(PluginPane p, bool s) override
    {
        shown[p] = s;
        // Hiding a pane changes the flag but writes no entry. Expected logs therefore name only
        // the pane that came up, even when the host had to put another one away first.
        if (s)
            m_log.push_back("view.ShowPane " + std::to_string(p));
    }
    void NavigateOffice(const std::wstring& path) override
    {
        // Each wide character is narrowed on its own, which keeps the path intact only while it is
        // plain ASCII, as the fixture's /opt/qov/ is.
        m_log.push_back("view.NavigateOffice " + std::string(path.begin(), path.end()));
    }
    void SetWeatherLabel(const std::wstring& t, std::uint32_t c, const std::wstring& icon) override
    {
        weatherText = t;
        weatherColour = c;
        weatherIcon = icon;
    }
    PaneRect GetMainRect() override { return main; }
    PaneRect GetDesktopRect() override { return desktop; }
    int GetCursorX() override { return cursorX; }
    void GetWindowSize(wxWindow*, int& w, int& h) override
    {
        // The same 200 x 150 that WeatherPaneBesideTheMainWindow passes by hand, so the command
        // route and the direct calculation can be compared: 500 - 200 = 300 across and 700 - 150 =
        // 550 down.
        w = 200;
        h = 150;
    }
    void ShowWindowAt(wxWindow*, int x, int y) override
    {
        m_log.push_back("view.ShowWindowAt " + std::to_string(x) + " " + std::to_string(y));
    }
    void ShowCentredOnParent(wxWindow*) override { m_log.push_back("view.ShowCentred"); }
    void ShowWindow(wxWindow*) override { m_log.push_back("view.ShowWindow"); }
    void PostP2PAddress() override { m_log.push_back("view.PostP2PAddress"); }

private:
    CallLog& m_log;
};

// The fakes hold a reference to one log, so log must be declared before them, and the order of
// calls across different receivers can be checked. The host is declared last and so is destroyed
// first, while the objects it refers to still exist. The mc and sipPhone plug-ins are left out
// here and set only by the test that needs them.
struct PluginFixture : ::testing::Test {
    CTestClock clock;
    CHeadlessLoop loop;
    CallLog log;
    FakeWindow window{log};
    FakeContacts contacts{log};
    FakeVodozad vodozad{log};
    FakeAreaView view{log};
    FakeP2P p2p{log};
    FakeReminder reminder{log};
    FakeWorkLog workLog{log};
    FakeSysMsg sysMsg{log};
    FakeIESync ie1{log, 1}, ie2{log, 2}, ie3{log, 3};
    FakeWeather weather;
    FakeBandWidth bandWidth{log};
    FakeCast castObject{log};
    CRecordingClient client;
    CPluginSet plugins;
    tagLAUNCH_PARAMS launch;
    bool serviceOpened = false;
    int castCreations = 0;
    bool castCreationFails = false;
    bool phonePanelShown = false;
    std::unique_ptr<CPluginHost> host;

    PluginFixture()
    {
        plugins.p2p = &p2p;
        plugins.reminder = &reminder;
        plugins.workLog = &workLog;
        plugins.sysMsg = &sysMsg;
        plugins.ieSync[0] = &ie1;
        plugins.ieSync[1] = &ie2;
        plugins.ieSync[2] = &ie3;
        plugins.weather = &weather;
        plugins.bandWidth = &bandWidth;
        window.client = &client;
        CPluginHostContext ctx;
        ctx.appFolder = L"/opt/qov/";
        ctx.serviceAddress = L"http://service.example/";
        ctx.launch = &launch;
        // The flag lives in the fixture and not in the host, so it outlasts one host and a second
        // one can be built on it.
        ctx.isServicePageOpened = [this] { return serviceOpened; };
        ctx.setServicePageOpened = [this] { serviceOpened = true; };
        ctx.showPhonePanel = [this] { phonePanelShown = true; };
        // The attempt is counted before it can fail, so castCreations includes failed ones. The
        // object handed out is a fixture member, and a later creation returns the same one again.
        ctx.createCast = [this](ICastNotify&) -> ICast* {
            ++castCreations;
            return castCreationFails ? nullptr : &castObject;
        };
        host = std::make_unique<CPluginHost>(window, contacts, vodozad, plugins, view, loop, std::move(ctx));
    }

    // The clock moves one millisecond at a time with the loop run after each step. A single jump
    // would give the loop one chance to run, and several timer ticks could not be told apart.
    void Run(std::uint32_t ms)
    {
        for (std::uint32_t i = 0; i < ms; ++i) {
            clock.Advance(1);
            loop.RunPending();
        }
    }
};

}  // namespace

// Both packets go in with user ids 0, so the 100 and 42 expected below must be filled in by the
// host. The kind of the packet picks the route: VUD_MC is turned into a P2P command to the server,
// and VUD_P2P goes out as user data.
TEST_F(PluginFixture, McPacketsBecomeP2PCommandsOthersTravelAsUserData)
{
    CCmdPacket mc("VUD_MC", "MC_ACK", 0, 0);
    host->SendP2PCommand(42, mc);
    ASSERT_EQ(client.sent.size(), 1u);
    EXPECT_EQ(client.calls.back(), "SendCmdPacket");
    EXPECT_EQ(client.sent[0].GetCmd(), "P2P");
    EXPECT_EQ(client.sent[0].GetFromUID(), 100u);
    EXPECT_EQ(client.sent[0].GetToUID(), 42u);
    EXPECT_EQ(client.sent[0].GetAttrib("subcmd"), "");

    CCmdPacket other("VUD_P2P", "PUNCH", 0, 0);
    host->SendP2PCommand(42, other);
    ASSERT_EQ(client.sent.size(), 2u);
    EXPECT_EQ(client.calls.back(), "SendUserData 42");
    // Sub-command 13 is the mark by which CServerNotifyDispatch::OnUserData at the receiving end
    // hands the packet to the peer-to-peer plug-in and not to the contacts.
    EXPECT_EQ(client.sent[1].GetAttribUL("subcmd"), 13u);

    window.client = nullptr;
    host->SendP2PCommand(42, other);  // no client: dropped
    EXPECT_EQ(client.sent.size(), 2u);
}

TEST_F(PluginFixture, NetInfoComesFromTheClientOrIsZero)
{
    P2P_NET_INFO info;
    host->GetLocalNetInfo(info);
    EXPECT_EQ(info.localip, client.localIp);
    EXPECT_EQ(info.natip, client.natIp);
    EXPECT_EQ(info.localport, 4000);
    EXPECT_EQ(info.natport, 5000);
    EXPECT_EQ(info.nattype, 3);
    EXPECT_EQ(info.upnp, 1);
    window.client = nullptr;
    // The struct still holds the values of the first call, so the zeros prove that the host
    // overwrites the fields when there is no client and does not just leave them alone.
    host->GetLocalNetInfo(info);
    EXPECT_EQ(info.localip, 0u);
    EXPECT_EQ(info.natport, 0);
    EXPECT_EQ(info.upnp, 0);
}

TEST_F(PluginFixture, NatAddressIsStoredAndLogged)
{
    host->OnNATAddress(0x01020304, 777);
    // 0x01020304 is 1 x 16777216 + 2 x 65536 + 3 x 256 + 4 = 16909060. The host stores the address
    // in the client and then only asks the view to post; the log line is written later, when
    // OnP2PAddress runs.
    EXPECT_EQ(client.calls, (std::vector<std::string>{"SetNATIP 16909060", "SetNATPort 777"}));
    EXPECT_EQ(log, (CallLog{"view.PostP2PAddress"}));
    host->OnP2PAddress();
    ASSERT_EQ(window.logLines.size(), 1u);
    EXPECT_EQ(window.logLines[0], L"内网地址：192.168.1.5(3232235781):4000 外网地址：203.0.113.9(3405803785):5000");
    window.client = nullptr;
    host->OnP2PAddress();
    EXPECT_EQ(window.logLines.size(), 1u);
}

TEST_F(PluginFixture, McSlotsUseTheSecondRelayRing)
{
    std::uint32_t a, b, c;
    std::uint16_t port;
    // The recorder returns 7 and 8 only from the MCU2 calls, so these results show both which ring
    // was asked and that the index comes back unchanged. Without a client the answer is 0.
    EXPECT_EQ(host->GetFirstSendMCU(a, b, c, port), 7);
    EXPECT_EQ(host->GetNextSendMCU(3, a, b, c, port), 8);
    EXPECT_EQ(client.calls, (std::vector<std::string>{"GetFirstMCU2", "GetNextMCU2 3"}));
    window.client = nullptr;
    EXPECT_EQ(host->GetFirstSendMCU(a, b, c, port), 0);
    CCmdPacket ack("VUD_MC", "ACK", 0, 0);
    // The acknowledgement goes to the peer-to-peer plug-in and needs no client, which is null by
    // now.
    host->OnP2PAck(ack);
    EXPECT_EQ(log.back(), "p2p.OnP2PCommand ACK");
}

TEST_F(PluginFixture, PanesShowOneAtATime)
{
    EXPECT_TRUE(host->OnCommand(2076));
    EXPECT_TRUE(view.shown[PANE_WORKLOG]);
    host->OnCommand(2020);
    EXPECT_TRUE(view.shown[PANE_SYSMSG]);
    EXPECT_FALSE(view.shown[PANE_WORKLOG]);
    log.clear();
    host->OnCommand(2020);  // already shown: only the button
    EXPECT_EQ(log, (CallLog{"view.Check 2020"}));
    plugins.reminder = nullptr;
    log.clear();
    host->OnCommand(2075);  // no plug-in: nothing at all
    EXPECT_TRUE(log.empty());
    // The page is the application folder joined to Webs/QOVOfficeTool.mht, so the folder has to
    // end in a slash. The missing reminder plug-in does not hold this pane back.
    host->OnCommand(2082);
    EXPECT_EQ(log, (CallLog{"view.Check 2082", "view.ShowPane 4", "view.NavigateOffice /opt/qov/Webs/QOVOfficeTool.mht"}));
}

TEST_F(PluginFixture, ServicePaneNavigatesOncePerRun)
{
    host->ShowPane(PANE_SERVICE);
    host->ShowPane(PANE_WORKLOG);
    host->ShowPane(PANE_SERVICE);
    int navigations = 0;
    // The comparison yields 1 or 0, so the sum counts the entries that match in full, the address
    // from the context included.
    for (const auto& e : log)
        navigations += e == "iesync1.Navigate http://service.example/";
    EXPECT_EQ(navigations, 1);
    EXPECT_TRUE(serviceOpened);
    // A host made after a log-out shares the program's flag.
    log.clear();
    CPluginHostContext ctx;
    // Just this one callback is filled in. The flag is already true, so the second host has no
    // need to set it or to know the service address.
    ctx.isServicePageOpened = [this] { return serviceOpened; };
    CPluginHost again(window, contacts, vodozad, plugins, view, loop, ctx);
    // The first host left this pane marked as shown. Without the reset the second host could stop
    // at the already-shown case, and the test would pass without reaching the flag.
    view.shown[PANE_SERVICE] = false;
    again.ShowPane(PANE_SERVICE);
    for (const auto& e : log)
        EXPECT_EQ(e.find("Navigate"), std::string::npos) << e;
}

TEST_F(PluginFixture, SecondStartCastOnlyShowsTheWindow)
{
    host->OnCommand(2068);
    EXPECT_EQ(castCreations, 1);
    // From here the fake reports a window, so the second start has something to show and creates
    // no new object.
    castObject.hasWnd = true;
    host->OnCommand(2068);
    EXPECT_EQ(castCreations, 1);
    EXPECT_EQ(log.back(), "view.ShowWindow");
    // Closing releases the object and clears the pointer in the shared plug-in set. A pointer left
    // behind would make the next start show the closed object instead of creating one, so the
    // count would stay at 1.
    host->OnCastClosed();
    EXPECT_EQ(plugins.cast, nullptr);
    EXPECT_EQ(log.back(), "cast.Release");
    host->OnCommand(2068);
    EXPECT_EQ(castCreations, 2);
}

TEST_F(PluginFixture, LaunchBroadcastPlaysOnceTheWindowExists)
{
    launch.castId = 31;
    launch.castName = "news";
    launch.castKind = 1;
    host->StartLaunchCast();
    // The host only posts the command to the window. The test stands in for the message loop and
    // delivers 2068 itself on the next line.
    EXPECT_EQ(window.posted, (std::vector<int>{2068}));
    host->OnCommand(2068);
    Run(1600);  // three ticks without a window
    EXPECT_TRUE(host->IsLaunchCastTimerRunning());
    castObject.hasWnd = true;
    // With a tick each 500 ms, the run so far covered 500, 1000 and 1500, and this one reaches the
    // tick at 2000, the first to find a window.
    Run(500);
    EXPECT_FALSE(host->IsLaunchCastTimerRunning());
    EXPECT_EQ(log.back(), "cast.PlayItem 31 news 1");
    // Time for several more ticks, which would add further PlayItem entries if the timer were
    // still alive.
    Run(2000);
    int plays = 0;
    for (const auto& e : log)
        plays += e.rfind("cast.PlayItem", 0) == 0;
    EXPECT_EQ(plays, 1);
}

TEST_F(PluginFixture, LaunchTimerStopsWhenTheCentreCannotBeMade)
{
    castCreationFails = true;
    host->StartLaunchCast();
    EXPECT_TRUE(host->IsLaunchCastTimerRunning());
    // The timer is already running when creation fails. It has to be stopped here, since no window
    // would ever come to end its waiting.
    host->OnCommand(2068);
    EXPECT_FALSE(host->IsLaunchCastTimerRunning());
}

TEST_F(PluginFixture, WeatherIconByHardestWeather)
{
    struct Row {
        const wchar_t* text;
        const wchar_t* icon;
    };
    // Several texts match more than one kind. The first holds rain and snow and gets the snow icon
    // 1, the second holds thunder and rain and gets 2. Clear and empty text fall through to 0.
    const Row rows[] = {
        {L"小雨转雪", L"Languages/1.ico"}, {L"雷阵雨", L"Languages/2.ico"}, {L"中雨", L"Languages/3.ico"},
        {L"多云", L"Languages/4.ico"},     {L"晴", L"Languages/0.ico"},     {L"", L"Languages/0.ico"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CPluginHost::WeatherIconFile(row.text), row.icon) << std::string(row.text, row.text + 1);
    // Rain stands before snow in this text and snow still wins, so the kind decides and not the
    // position. ShowWeather puts the application folder in front of the relative name.
    host->ShowWeather(L"雨夹雪");
    EXPECT_EQ(view.weatherIcon, L"/opt/qov/Languages/1.ico");
    EXPECT_EQ(view.weatherColour, 0xFF0000u);
    EXPECT_EQ(view.weatherText, L"雨夹雪");
}

TEST_F(PluginFixture, WeatherPaneBesideTheMainWindow)
{
    struct Row {
        PaneRect main;
        int cursorX, x, y;
    };
    // A rectangle is left, top, right, bottom. Left: 500 - 200 = 300. Right: only 100 is free on
    // the left, and 400 + 200 fits in 1280, so x = 400. Neither: 1180 + 200 = 1380 is too wide, so
    // x = 640 + 20 = 660. In the last row 200 - 200 = 0 still counts as room. The bottom edges
    // line up: 700 - 150 = 550.
    const Row rows[] = {
        {{500, 100, 800, 700}, 0, 300, 550},      // room on the left
        {{100, 100, 400, 700}, 0, 400, 550},      // right of it
        {{100, 100, 1180, 700}, 640, 660, 550},   // neither: at the cursor
        {{200, 100, 1180, 700}, 640, 0, 550},     // exactly the pane's width on the left
    };
    for (const auto& row : rows) {
        int x = 0, y = 0;
        CPluginHost::WeatherPanePosition(row.main, PaneRect{0, 0, 1280, 1024}, 200, 150, row.cursorX, x, y);
        EXPECT_EQ(x, row.x);
        EXPECT_EQ(y, row.y);
    }
    host->OnCommand(1116);
    EXPECT_EQ(log.back(), "view.ShowWindowAt 300 550");
}

TEST_F(PluginFixture, ReminderShowMainWindowWidensANarrowWindow)
{
    // In a narrow window the host leaves the whole job to the window's own reminder button. Only a
    // wide one is restored and switched to the reminder pane directly.
    window.wide = false;
    host->ShowMainWindow();
    EXPECT_EQ(log, (CallLog{"window.OnReminderButton"}));
    log.clear();
    window.wide = true;
    host->ShowMainWindow();
    EXPECT_EQ(log, (CallLog{"window.ShowOrRestore", "view.Check 2075", "view.ShowPane 0"}));
}

TEST_F(PluginFixture, CountsSendsAndSmallSlots)
{
    host->SetWorkLogCount(3);
    host->SetReminderCount(4);
    host->SetSysMsgCount(5);
    EXPECT_EQ(log, (CallLog{"window.SetWorkLogCount 3", "window.SetReminderCount 4", "window.SetSysMsgCount 5"}));
    CCmdPacket p("VUD_IM", "GET_WORKLOG", 0, 0);
    host->SendServerCommand(p);
    host->SendCastCommand(p);
    host->SendMcCommand(p);
    EXPECT_EQ(client.sent.size(), 3u);
    // This packet does not go to the server: the count stays at the three sent above.
    host->SendIESyncPacket(p);
    EXPECT_EQ(client.sent.size(), 3u);
    EXPECT_EQ(host->GetNatIP(), "203.0.113.9");
    EXPECT_EQ(host->GetLocalIP(), "192.168.1.5");
    window.client = nullptr;
    EXPECT_EQ(host->GetNatIP(), "");
    tagCAST_ITEM item;
    item.id = 8;
    host->OpenLiveInVodozad(item);
    EXPECT_EQ(log.back(), "vodozad.OpenLive 8");
    host->ShowPhonePanel();
    EXPECT_TRUE(phonePanelShown);
    std::list<tagUserInfo> users;
    EXPECT_TRUE(host->SelectWorkLogReceivers(users, nullptr));
    // The host passes on the result of the contacts' selection, so a cancelled choice reaches the
    // caller as false.
    contacts.selectResult = false;
    EXPECT_FALSE(host->SelectWorkLogReceivers(users, nullptr));
}

TEST_F(PluginFixture, BandWidthSharesAndFileManager)
{
    host->OnCommand(2081);
    EXPECT_EQ(log.back(), "view.ShowCentred");
    host->OnCommand(2016);  // no file-sharing object yet: nothing
    EXPECT_EQ(log.back(), "view.ShowCentred");
    FakeFileShare share(log);
    // The object is set after the host was built and is still found, so the host has to look it up
    // at each command and must not keep an early copy.
    contacts.fileShare = &share;
    host->OnCommand(20777);
    EXPECT_EQ(log.back(), "fileshare.ShowMyShares");
    host->OnCommand(2013);
    EXPECT_EQ(log.back(), "contacts.ShowUserFileMgr");
    // False tells the caller that the host does not know this command.
    EXPECT_FALSE(host->OnCommand(4242));
}

TEST_F(PluginFixture, SignInAndSignOutReachEachPresentPluginInTheirOrder)
{
    FakeMc mc{log};
    FakeSipPhone sip{log};
    plugins.mc = &mc;
    plugins.sipPhone = &sip;
    // The broadcast centre is present at sign-in but gets no call there. It appears only at
    // sign-out, where it is released and its pointer cleared.
    plugins.cast = &castObject;
    tagUserInfo own;
    own.userid = 100;

    host->TellLogin(own);
    host->ShowBandWidthTip();
    EXPECT_EQ(log, (CallLog{"mc.OnLogin 100", "sip.StartSip", "worklog.OnLogin 100", "reminder.OnLogin",
                            "sysmsg.OnLogin 100", "bandwidth.ShowTip"}));

    log.clear();
    host->CloseBandWidthTip();
    host->TellLogout();
    EXPECT_EQ(log, (CallLog{"bandwidth.CloseTip", "mc.OnLogout", "cast.Release", "sip.StopSip", "reminder.OnLogout"}));
    EXPECT_EQ(plugins.cast, nullptr);

    // Absent plug-ins are skipped.
    log.clear();
    // The set is replaced in place. The host refers to the fixture's set, so it sees the empty one
    // at once.
    plugins = CPluginSet{};
    host->TellLogin(own);
    host->ShowBandWidthTip();
    host->CloseBandWidthTip();
    host->TellLogout();
    EXPECT_TRUE(log.empty());
}
