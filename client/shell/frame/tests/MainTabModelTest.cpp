// The tab bar's TabConfig rules, selection and targets, and the main
// column's exactly-one-panel switching.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/MainTabModel.h"

namespace {

// Checks the tab bar from its stored values to its clicks: a "label,target" string is split, the
// parts are loaded through a lookup by slot number, and a click turns a tab id into a request to
// the host. The fake host records each request as a string, so a test can compare the whole list
// of calls. The host is made before the model, which reports into it for as long as the test runs.
TEST(TabConfig, SplitAtTheFirstComma)
{
    struct Case {
        std::wstring value;
        CTabConfigItem expected;
    };
    // Only the first comma divides: "a,b,c" gives the label "a" and the target "b,c". Without a
    // comma both parts stay empty, while an empty label or an empty target beside a comma is kept
    // as it is.
    const Case cases[] = {
        {L"客服,http://example.org/a", {L"客服", L"http://example.org/a"}},
        {L"a,b,c", {L"a", L"b,c"}},
        {L"label only", {}},
        {L",http://example.org/", {L"", L"http://example.org/"}},
        {L"label,", {L"label", L""}},
        {L"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitTabConfig(c.value), c.expected);
}

class FakeTabHost : public IMainTabHost {
public:
    void ShowUserPanel() override { calls.push_back(L"user"); }
    void ShowGroupPanel() override { calls.push_back(L"group"); }
    void ShowVodozadPanel() override { calls.push_back(L"vodozad"); }
    void ShowDepartPanel() override { calls.push_back(L"depart"); }
    void ShowPhonePanel() override { calls.push_back(L"phone"); }
    void ShowMcPanel() override { calls.push_back(L"mc"); }
    // Records the address itself, so a click test sees the exact page the model put together.
    void ShowTabPage(const std::wstring& address) override { calls.push_back(address); }
    std::vector<std::wstring> calls;
};

TEST(TabBar, ConfigShowsRelabelsAndHidesTheFiveSlots)
{
    struct Case {
        std::map<int, std::wstring> items;
        std::vector<unsigned> visible;
        // 0 means the case expects no changed tip.
        unsigned relabelled = 0;
        std::wstring tip;
    };
    const std::vector<unsigned> fixed = {IDC_TAB_USER, IDC_TAB_GROUP, IDC_TAB_VODOZAD, IDC_TAB_DEPART};
    // Appends to a copy of the fixed ids. The lists are compared element by element, so the extra
    // ids must follow the order of TabButtonDefs().
    const auto plus = [&fixed](std::vector<unsigned> more) {
        std::vector<unsigned> v = fixed;
        v.insert(v.end(), more.begin(), more.end());
        return v;
    };
    const Case cases[] = {
        // No section: only the four fixed tabs.
        {{}, fixed, 0, L""},
        {{{2, L"监控,http://cams"}}, plus({IDC_TAB_MONITOR}), IDC_TAB_MONITOR, L"监控"},
        {{{2, L"监控"}}, fixed, 0, L""},
        {{{2, L",http://cams"}}, fixed, 0, L""},
        {{{1, L"电话,sip"}, {3, L"客服,x"}, {4, L"主页,y"}, {5, L"注册,z"}},
         plus({IDC_TAB_PHONE, IDC_TAB_SERVICE, IDC_TAB_HOME, IDC_TAB_REG}), IDC_TAB_REG, L"注册"},
    };
    for (const Case& c : cases) {
        FakeTabHost host;
        CMainTabModel model(host, L"http://example.org");
        // A slot without an entry reads as an empty string, the same as an empty value. In the
        // cases, slot 2 stays hidden both without a comma and with an empty label.
        model.LoadConfig([&c](int n) {
            auto it = c.items.find(n);
            return it == c.items.end() ? std::wstring() : it->second;
        });
        std::vector<unsigned> visible;
        for (const CTabButtonDef& d : TabButtonDefs()) {
            if (model.IsVisible(d.id))
                visible.push_back(d.id);
        }
        EXPECT_EQ(visible, c.visible);
        if (c.relabelled) {
            EXPECT_EQ(model.GetTip(c.relabelled), c.tip);
        }
        EXPECT_EQ(model.GetTip(IDC_TAB_USER), L"农资好友");
    }
}

TEST(TabBar, TargetIsKeptPerSlot)
{
    FakeTabHost host;
    CMainTabModel model(host, L"http://example.org");
    model.LoadConfig([](int n) { return n == 2 ? std::wstring(L"监控,http://cams/1") : std::wstring(); });
    EXPECT_EQ(model.GetTarget(2), L"http://cams/1");
    EXPECT_EQ(model.GetTarget(1), L"");
    // A number outside the five slots gives an empty target.
    EXPECT_EQ(model.GetTarget(9), L"");
}

TEST(TabBar, ClickSelectsOneAndAsksTheMainWindow)
{
    FakeTabHost host;
    // The base address ends with a slash here, and the expected pages still have a single slash
    // before their names.
    CMainTabModel model(host, L"http://example.org/");
    EXPECT_EQ(model.GetSelected(), 0u);
    struct Case {
        unsigned id;
        std::wstring call;
    };
    // The vodozad tab comes first and last, so the run also returns to a tab it had left, and the
    // selection after the loop is known.
    const Case cases[] = {
        {IDC_TAB_VODOZAD, L"vodozad"},
        {IDC_TAB_USER, L"user"},
        {IDC_TAB_GROUP, L"group"},
        {IDC_TAB_DEPART, L"depart"},
        {IDC_TAB_PHONE, L"phone"},
        {IDC_TAB_MONITOR, L"mc"},
        {IDC_TAB_SERVICE, L"http://example.org/dzsw.htm"},
        {IDC_TAB_HOME, L"http://example.org/nywx.htm"},
        {IDC_TAB_REG, L"http://example.org/gamesq.htm"},
        {IDC_TAB_VODOZAD, L"vodozad"},
    };
    for (const Case& c : cases) {
        // Emptied before each click, so the comparison proves that one click makes exactly one
        // request.
        host.calls.clear();
        ASSERT_TRUE(model.Click(c.id));
        EXPECT_EQ(host.calls, std::vector<std::wstring>{c.call});
        // Walks all tabs, not just the clicked one, to catch an earlier selection left standing.
        for (const CTabButtonDef& d : TabButtonDefs())
            EXPECT_EQ(model.IsSelected(d.id), d.id == c.id) << c.id << " / " << d.id;
    }
    // An unknown id is refused and leaves the last selection in place.
    EXPECT_FALSE(model.Click(4242));
    EXPECT_EQ(model.GetSelected(), static_cast<unsigned>(IDC_TAB_VODOZAD));
}

}  // namespace
