// The tab rules of co-browsing over browsers that record what they are
// asked: where an address lands, what is shown, what is announced, which
// pop-ups become tabs and what a received command may do.
#include <gtest/gtest.h>

#include "base/TextConv.h"
#include "iesync/IESyncModel.h"

namespace {

// One log is shared by all browsers of a test, so the order of calls across tabs can be checked.
// The order between a browser call and a sent packet is not recorded, as they go to separate
// lists.
struct Log {
    std::vector<std::string> browsers;  // "<index> navigate <url>", "<index> back", ...
    std::vector<std::string> sent;      // "<cmd> <index> <url>"
    std::vector<std::string> logged;
};

class FakeBrowser : public IIESyncBrowser {
public:
    FakeBrowser(Log& log, std::uint32_t index) : m_log(log), m_index(std::to_string(index)) {}
    // A dropped tab shows up as "101 destroyed". The log must therefore outlive the browsers.
    ~FakeBrowser() override { m_log.browsers.push_back(m_index + " destroyed"); }
    void Navigate(const std::wstring& url) override { m_log.browsers.push_back(m_index + " navigate " + PW2A(url)); }
    void GoBack() override { m_log.browsers.push_back(m_index + " back"); }
    void GoForward() override { m_log.browsers.push_back(m_index + " forward"); }
    void Stop() override { m_log.browsers.push_back(m_index + " stop"); }
    void Refresh() override { m_log.browsers.push_back(m_index + " refresh"); }

private:
    Log& m_log;
    std::string m_index;
};

struct FakeView : IIESyncView {
    explicit FakeView(Log& l) : log(l) {}
    Log& log;
    // Set to make CreateBrowser return null, as when a pane cannot be made.
    bool fail = false;
    CIESyncPane* shown = nullptr;
    std::unique_ptr<IIESyncBrowser> CreateBrowser(CIESyncPane& pane) override
    {
        if (fail)
            return nullptr;
        // The pane already has its index when the browser is asked for, and it becomes the prefix
        // of the browser's log lines.
        return std::make_unique<FakeBrowser>(log, pane.numberindex);
    }
    void TabsChanged() override {}
    void PaneActivated(CIESyncPane* pane) override { shown = pane; }
};

// The member order matters: view refers to log, and model to view, log and nextIndex. Members are
// destroyed in reverse, so browsers that die with the model can still write to the log.
struct TabsFixture : ::testing::Test {
    Log log;
    FakeView view{log};
    // Local tabs are numbered 100, 101 and so on, while received commands use small numbers such
    // as 7, so an index tells where a tab came from.
    std::uint32_t nextIndex = 100;
    CIESyncModel model{view,
                       [this](CCmdPacket& p) {
                           std::string line = std::to_string(p.GetAttribUC("iesync_cmd")) + " " +
                                              std::to_string(p.GetAttribUL("numberindex"));
                           if (!p.GetAttrib("url").empty())
                               line += " " + p.GetAttrib("url");
                           log.sent.push_back(line);
                       },
                       [this] { return nextIndex++; }, [this](const std::string& l) { log.logged.push_back(l); }};

    static CCmdPacket Command(int cmd, std::uint32_t index, const std::string& url = "")
    {
        CCmdPacket p;
        p.PutAttribUC("iesync_cmd", static_cast<std::uint8_t>(cmd));
        p.PutAttribUL("numberindex", index);
        // Leaves the attribute out altogether when there is no address, which is the form
        // SendClose produces.
        if (!url.empty())
            p.PutAttrib("url", url);
        return p;
    }
    // The tab's page finished loading where its browser was sent.
    void Loaded(std::uint32_t index, const std::wstring& url)
    {
        // The fake browsers never report back, so a test decides here when a page has loaded and
        // in what order.
        CIESyncPane* pane = model.FindPaneByIndex(index);
        ASSERT_NE(pane, nullptr);
        model.OnNavigateComplete(*pane, url);
    }
    // 0 stands for no tab shown, which works as long as no test gives a tab the index 0.
    std::uint32_t Shown() const { return model.ActivePane() ? model.ActivePane()->numberindex : 0; }
    // Leaves the logged complaints in place.
    void Clear()
    {
        log.browsers.clear();
        log.sent.clear();
    }
};

TEST_F(TabsFixture, ALocalAddressOpensATabShownOnlyWhenFirstAndAnnouncedWhenLoaded)
{
    model.Navigate(L"http://a.test/");
    model.Navigate(L"http://b.test/");
    // The background tab is sent to its address at once too; it does not wait to be shown.
    EXPECT_EQ(log.browsers, (std::vector<std::string>{"100 navigate http://a.test/", "101 navigate http://b.test/"}));
    EXPECT_EQ(Shown(), 100u);
    EXPECT_EQ(model.FindPaneByIndex(101)->caption, L"正在载入...");
    EXPECT_TRUE(log.sent.empty());
    Loaded(100, L"  http://a.test/ \n");
    Loaded(101, L"http://b.test/");
    // The same address again (a frame inside the page) says nothing.
    Loaded(101, L"http://b.test/");
    EXPECT_EQ(log.sent, (std::vector<std::string>{"0 100 http://a.test/", "0 101 http://b.test/"}));

    // An address an open tab last reported shows that tab and sends nothing.
    Clear();
    model.Navigate(L"http://b.test/");
    EXPECT_EQ(Shown(), 101u);
    EXPECT_TRUE(log.browsers.empty());
    EXPECT_TRUE(log.sent.empty());
}

TEST_F(TabsFixture, ClosingTheShownTabAnnouncesItAndShowsTheFirstRemaining)
{
    for (const wchar_t* url : {L"http://a.test/", L"http://b.test/", L"http://c.test/"})
        model.Navigate(url);
    Loaded(100, L"http://a.test/");
    Loaded(101, L"http://b.test/");
    // A click on a tab is announced as command 1 with the tab's address, unlike showing a tab
    // through Navigate, which sends nothing.
    model.OnTabClicked(model.FindPaneByIndex(101));
    EXPECT_EQ(log.sent.back(), "1 101 http://b.test/");
    Clear();

    model.CloseCurrentPane();
    // The close goes out before the show of the tab that takes its place.
    EXPECT_EQ(log.sent, (std::vector<std::string>{"2 101", "1 100 http://a.test/"}));
    EXPECT_EQ(log.browsers, (std::vector<std::string>{"101 destroyed"}));
    EXPECT_EQ(Shown(), 100u);

    // The last tab: only the close.
    model.CloseCurrentPane();
    // The second close left only tab 102; the log is emptied so that the third close is checked
    // alone.
    Clear();
    model.CloseCurrentPane();
    EXPECT_EQ(log.sent, (std::vector<std::string>{"2 102"}));
    EXPECT_EQ(Shown(), 0u);
    EXPECT_TRUE(model.Panes().empty());
    Clear();
    // With no tab left, closing does nothing and sends nothing.
    model.CloseCurrentPane();
    EXPECT_TRUE(log.sent.empty());
}

TEST_F(TabsFixture, ReceivedCommandsOpenShowAndCloseTabsWithTheLeadersIds)
{
    model.OnIESyncPacket(Command(0, 7, "http://a.test/"));
    EXPECT_EQ(Shown(), 7u);  // the first tab is shown
    model.OnIESyncPacket(Command(0, 8, "http://b.test/"));
    EXPECT_EQ(Shown(), 7u);  // later ones open in the background
    model.OnIESyncPacket(Command(1, 9, "http://c.test/"));
    EXPECT_EQ(Shown(), 9u);
    EXPECT_EQ(log.browsers, (std::vector<std::string>{"7 navigate http://a.test/", "8 navigate http://b.test/",
                                                      "9 navigate http://c.test/"}));
    // Each received navigation is answered once with its address.
    Loaded(7, L"http://a.test/");
    Loaded(8, L"http://b.test/");
    Loaded(9, L"http://c.test/");
    EXPECT_EQ(log.sent, (std::vector<std::string>{"0 7 http://a.test/", "0 8 http://b.test/", "0 9 http://c.test/"}));
    Clear();

    // A tab already there moves only to a new address.
    model.OnIESyncPacket(Command(0, 8, "http://b.test/"));
    model.OnIESyncPacket(Command(0, 8, "http://b2.test/"));
    // Tab 8 last reported b.test, so the first command moves nothing and only b2.test reaches the
    // browser.
    EXPECT_EQ(log.browsers, (std::vector<std::string>{"8 navigate http://b2.test/"}));
    EXPECT_EQ(Shown(), 9u);
    // Tab 8 has not reported b2.test as loaded, yet command 1 shows it in place of tab 9.
    model.OnIESyncPacket(Command(1, 8, "http://b2.test/"));
    EXPECT_EQ(Shown(), 8u);

    // Closing another tab leaves the shown one; closing the shown one leaves
    // none shown.
    model.OnIESyncPacket(Command(2, 7));
    EXPECT_EQ(Shown(), 8u);
    model.OnIESyncPacket(Command(2, 8));
    EXPECT_EQ(Shown(), 0u);
    EXPECT_EQ(model.Panes().size(), 1u);
    // Received shows and closes are carried out but not announced again. The move to b2.test would
    // be answered only once its page had loaded.
    EXPECT_TRUE(log.sent.empty());
}

TEST_F(TabsFixture, BadCommandsAreIgnoredAndSaidOnce)
{
    // The third address is 7 + 2048 = 2055 characters long, over the limit of 2048. The close of
    // the unknown tab 404 is ignored without a log line.
    const CCmdPacket bad[] = {
        Command(3, 5, "http://a.test/"),
        Command(2, 404),
        Command(0, 5, "http://" + std::string(2048, 'a')),
        Command(0, 5, "file:///etc/passwd"),
        Command(1, 5, "javascript:alert(1)"),
        Command(0, 5, "data:text/html,<b>x</b>"),
        Command(0, 5, "about:blank"),
        Command(0, 5, ""),
        Command(1, 5, "FILE:///etc/passwd"),
    };
    for (const CCmdPacket& p : bad)
        model.OnIESyncPacket(p);
    EXPECT_TRUE(model.Panes().empty());
    EXPECT_TRUE(log.browsers.empty());
    // The file, javascript, data and about addresses share a single line, so a sender repeating
    // bad commands cannot fill the log.
    EXPECT_EQ(log.logged.size(), 3u);  // unknown kind, too long, not http(s): once each

    // Upper-case schemes and an address of exactly 2048 are taken.
    model.OnIESyncPacket(Command(0, 5, "HTTPS://a.test/"));
    // 7 characters of scheme and 2041 more make exactly 2048, the longest address taken.
    model.OnIESyncPacket(Command(0, 6, "http://" + std::string(2041, 'a')));
    EXPECT_EQ(model.Panes().size(), 2u);

    // A pane that cannot be made is no tab.
    view.fail = true;
    // Command 1 would have shown tab 9; as its browser is null, no tab is added and tab 5 stays
    // shown.
    model.OnIESyncPacket(Command(1, 9, "http://c.test/"));
    EXPECT_EQ(model.Panes().size(), 2u);
    EXPECT_EQ(Shown(), 5u);
}

TEST_F(TabsFixture, PopupsBecomeTabsOnlyInLocalTabs)
{
    model.Navigate(L"http://a.test/");
    model.OnIESyncPacket(Command(0, 7, "http://remote.test/"));
    Clear();
    // Refused because tab 7 came from a received command. The refusal uses up no index: the pop-up
    // accepted next gets 101.
    EXPECT_FALSE(model.OnNewWindow(*model.FindPaneByIndex(7), L"http://pop.test/"));
    EXPECT_TRUE(model.OnNewWindow(*model.FindPaneByIndex(100), L"http://pop.test/"));
    EXPECT_EQ(log.browsers, (std::vector<std::string>{"101 navigate http://pop.test/"}));
    CIESyncPane* popup = model.FindPaneByIndex(101);
    ASSERT_NE(popup, nullptr);
    // The right to open pop-ups passes on, so a pop-up of a pop-up would become a tab as well.
    EXPECT_TRUE(popup->mayOpenPopups);
    EXPECT_EQ(Shown(), 100u);
    Loaded(101, L"http://pop.test/");
    EXPECT_EQ(log.sent, (std::vector<std::string>{"0 101 http://pop.test/"}));
}

TEST_F(TabsFixture, APageClosingItselfTakesItsTabSilently)
{
    model.Navigate(L"http://a.test/");
    model.Navigate(L"http://b.test/");
    Clear();
    // Tab 100 is the shown one. Unlike CloseCurrentPane, this neither announces the close nor
    // shows tab 101 instead.
    model.OnPaneClosing(100);
    // An index without a tab is ignored.
    model.OnPaneClosing(555);
    EXPECT_EQ(log.browsers, (std::vector<std::string>{"100 destroyed"}));
    EXPECT_TRUE(log.sent.empty());
    EXPECT_EQ(Shown(), 0u);
    EXPECT_EQ(model.Panes().size(), 1u);
}

TEST_F(TabsFixture, TheBarActsOnTheShownTabAndBackForwardWaitForTheBrowser)
{
    model.Back();
    model.Refresh();
    EXPECT_TRUE(log.browsers.empty());
    model.Navigate(L"http://a.test/");
    Clear();
    // Back and Forward are dropped until the browser reports its command state, while Stop and
    // Refresh go through at once.
    model.Back();
    model.Forward();
    model.Stop();
    model.Refresh();
    EXPECT_EQ(log.browsers, (std::vector<std::string>{"100 stop", "100 refresh"}));
    Clear();
    model.OnCommandState(*model.ActivePane(), true, true);
    model.Back();
    model.Forward();
    EXPECT_EQ(log.browsers, (std::vector<std::string>{"100 back", "100 forward"}));
}

TEST(IESyncTabs, CaptionsAndPlaces)
{
    // Ten characters fit; the eleventh cuts the caption to the first ten plus three dots.
    EXPECT_EQ(CIESyncModel::TabCaption(L"0123456789"), L"0123456789");
    EXPECT_EQ(CIESyncModel::TabCaption(L"0123456789A"), L"0123456789...");
    // Counted in characters, not bytes: twelve go in and the first ten stay.
    EXPECT_EQ(CIESyncModel::TabCaption(L"研发周会每周研发例会议程"), L"研发周会每周研发例会...");
    EXPECT_EQ(CIESyncModel::TabCaption(L""), L"");
    // Tabs stand at a fixed step whatever their captions: 0, 93, 186, 279.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(CIESyncModel::TabLeft(i), 93 * i);
}

TEST(IESyncCmd, CommandsInTheirAttributeForm)
{
    struct Recorder : CIESyncCmd {
        std::vector<std::string> sent;
        void SendPacket(CCmdPacket& p) override { sent.push_back(p.GetString()); }
    } r;
    // An index above 2147483647 would come out negative if it were handled as signed. The "="
    // inside the address is written as it is.
    r.SendNavigate(4000000000u, L"http://a.test/x?y=1");
    r.SendShow(7, L"http://b.test/");
    r.SendClose(7);
    EXPECT_EQ(r.sent, (std::vector<std::string>{
                          "<iesync_cmd=0><numberindex=4000000000><url=http://a.test/x?y=1>",
                          "<iesync_cmd=1><numberindex=7><url=http://b.test/>",
                          "<iesync_cmd=2><numberindex=7>",
                      }));
}

}  // namespace
