// The search wizard on a real X server against the stand-in servers in this
// process, seeded with 35 accounts: alice's server client sends the
// wizard's searches and hands the answers back, as the main window does.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "uitest/DisplayTest.h"

#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "im/FriendTree.h"
#include "im/SearchWizard.h"
#include "interfaces/IKVMTC2S.h"
#include "interfaces/KVMTC2SNotifyBase.h"
#include "standin/SignInClient.h"
#include "standin/StandinHarness.h"

using namespace kvtest;

namespace {

// Registered during static initialisation, before main runs the tests. Googletest owns the
// environment, so nothing here deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new GuiEnvironment(GuiOptions{"im_search_display_tests", true, [] { wxInitAllImageHandlers(); }, {}}));
const std::string kData = KV_IM_TEST_DATA;

// The demo organisation and 23 more users: 35 accounts.
std::string SeedFile()
{
    std::ifstream in(KV_STANDIN_SEED);
    std::stringstream text;
    text << in.rdbuf();
    // Ids 1013 to 1035 are 23 sections appended to the seed text, with account names user1013 to
    // user1035; the searches below count on these names and on their number.
    for (int i = 1013; i <= 1035; ++i)
        text << "\n[User " << i << "]\nUserName = user" << i << "\nPassword = user-demo\nNickName = 用户" << i
             << "\nDepart = 3\n";
    const std::string path = std::filesystem::temp_directory_path() / "kv-search-seed.ini";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. The file name is fixed and each call overwrites it.
    std::ofstream(path) << text.str();
    return path;
}

CStandinSettings Seeded()
{
    CStandinSettings s = CStandinHarness::TestSettings();
    s.seedPath = SeedFile();
    return s;
}

// Receives the client's notifications. The two flags are what SetUp waits on; search answers and
// counts go to the wizard only while the pointer is set, which is from Open until TearDown begins.
class Session : public CKVMTC2SNotifyBase {
public:
    void OnConnected() override { connected = true; }
    void OnLogin(std::uint16_t ret, std::uint32_t) override { signedIn = ret == 0; }
    void OnSearchFriend(tagUserInfo& info) override
    {
        ++answers;
        if (wizard)
            wizard->AddSearchResult(info);
    }
    void OnIMCommand(CCmdPacket& packet) override
    {
        if (packet.GetCmd() == "TOTAL_COUNT" && wizard)
            wizard->ShowTotalCount(packet.GetAttribUL("total"), packet.GetAttribUL("online"));
    }

    IKVMTC2S* client = nullptr;
    CSearchWizard* wizard = nullptr;
    bool connected = false;
    bool signedIn = false;
    int answers = 0;
};

// Joins a server harness, a signed-in client and a wizard whose services are lambdas. The lambdas
// note what the wizard asks for, and some pass it on to the client, so a test can check both the
// request and its effect.
class SearchWizard : public FrameHost {
protected:
    SearchWizard() : FrameHost("search wizard") {}
    void SetUp() override
    {
        FrameHost::SetUp();
        SetCurrentThreadLoop(&loop);
        ASSERT_TRUE(harness.Start()) << harness.LastError();
        session.client = CreateKVClient(session);
        // The sign-in waits through Pump, so the loop keeps running while the two flags are
        // awaited.
        ASSERT_TRUE(SignInClient(
            *session.client, harness, "alice", [&](const auto& until) { return Pump(until); },
            [&] { return session.connected; }, [&] { return session.signedIn; }));
        // One group with carol in it makes her an existing friend, which the test of refused
        // additions needs.
        tagContactGroupItem group;
        group.groupid = 0;
        group.groupname = PW2A(L"我的好友");
        tree.AddOrUpdateGroup(group);
        tagUSER_ITEM carol;
        carol.userid = CStandinHarness::Demo("carol").uid;
        carol.username = "carol";
        carol.groupid = 0;
        tree.AddOrUpdateFriend(carol);
    }
    void TearDown() override
    {
        // Cleared first, so that an answer delivered by the RunPending below cannot reach a
        // destroyed wizard. The null checks matter because TearDown also runs when an assertion in
        // SetUp has failed.
        session.wizard = nullptr;
        if (wizard)
            wizard->Destroy();
        if (session.client)
            session.client->Release();
        loop.RunPending();
        SetCurrentThreadLoop(nullptr);
        harness.Stop();
        FrameHost::TearDown();
    }
    // Drains the loop before each look at the condition, and returns whether it held before the
    // time ran out. A condition that is never true simply keeps the loop running for the given
    // time.
    bool Pump(const std::function<bool()>& until, int ms = 5000)
    {
        return kvtest::WaitUntil(
            [&] {
                loop.RunPending();
                return until();
            },
            ms);
    }
    // The wizard as the main window makes it, shown without its modal loop.
    void Open(const std::wstring& keyword, SEARCH_PURPOSE purpose)
    {
        CSearchWizardServices s;
        s.ownUserId = CStandinHarness::Demo("alice").uid;
        s.appFolder = UTF82WCS(KV_BIN_DIR "/");
        s.tree = &tree;
        s.search = [this](CCmdPacket& p) {
            // Counted and copied before it is sent, so lastSearch holds the request as the wizard
            // built it.
            ++searches;
            lastSearch = p;
            session.client->SearchFriend(p);
        };
        s.addFriend = [this](std::uint32_t uid, std::uint32_t groupid, const std::wstring& message) {
            // One line per request: user id, group id and message, separated by spaces.
            added.push_back(std::to_string(uid) + " " + std::to_string(groupid) + " " + WCS2UTF8(message));
            session.client->AddFriend(uid, groupid, PW2A(message));
        };
        // Answers at once with group 0 and a fixed greeting, so no dialog opens; both values must
        // turn up again in the request that follows.
        s.chooseGroup = [this](wxWindow*) { return std::make_optional(std::make_pair(0u, std::wstring(L"你好"))); };
        s.chooseRoom = [this](const std::vector<std::uint32_t>& users) {
            chosen = users;
            return std::make_optional(std::make_pair(7u, 2));
        };
        s.addVodozadMember = [this](std::uint32_t room, std::uint32_t uid) {
            members.push_back(std::to_string(room) + " " + std::to_string(uid));
        };
        s.inform = [this](const std::wstring& text) { informed.push_back(text); };
        wizard = new CSearchWizard(frame, s, keyword, purpose);
        // Set before the totals are requested, because OnIMCommand drops a count that finds no
        // wizard.
        session.wizard = wizard;
        CCmdPacket total("VUD_IM", "TOTAL_COUNT", CStandinHarness::Demo("alice").uid, 0);
        session.client->SendCmdPacket(total);
        wizard->ShowPage(wizard->FirstPage());
        wizard->Show();
    }
    // The accounts in row order, taken from the first column; an index into the result is also the
    // row number in the list.
    std::vector<std::string> Accounts() const
    {
        std::vector<std::string> out;
        for (long r = 0; r < wizard->ResultPage()->List()->GetItemCount(); ++r)
            out.push_back(wizard->ResultPage()->List()->GetItemText(r).ToStdString());
        return out;
    }
    // Waits for exactly n rows and returns as soon as they are there, so it suits searches whose
    // number of hits is known.
    bool Rows(std::size_t n)
    {
        return Pump([&] { return static_cast<std::size_t>(wizard->ResultPage()->List()->GetItemCount()) == n; });
    }

    CHeadlessLoop loop;
    CStandinHarness harness{Seeded()};
    Session session;
    CFriendTree tree;
    CSearchWizard* wizard = nullptr;
    int searches = 0;
    CCmdPacket lastSearch;
    std::vector<std::string> added;
    std::vector<std::uint32_t> chosen;
    std::vector<std::string> members;
    std::vector<std::wstring> informed;
};

}  // namespace

// 23 accounts match, so the pages hold 10, 10 and 3 rows and start at rows 0, 10 and 20.
TEST_F(SearchWizard, KeywordOpensTheResultsAndPagesGoByTen)
{
    Open(L"user", SEARCH_ADD_FRIEND);
    EXPECT_EQ(wizard->GetCurrentPage(), wizard->ResultPage());
    ASSERT_TRUE(Rows(10));
    EXPECT_EQ(Accounts().front(), "user1013");
    EXPECT_EQ(lastSearch.GetAttrib("type"), "exact");
    EXPECT_TRUE(wizard->ResultPage()->NextButton()->IsEnabled());
    EXPECT_FALSE(wizard->ResultPage()->PreviousButton()->IsEnabled());
    EXPECT_EQ(wizard->ResultPage()->List()->GetTextColour(), wxColour(7, 19, 103));

    wizard->ResultPage()->OnNextPage();
    ASSERT_TRUE(Rows(10));
    EXPECT_EQ(lastSearch.GetAttribUL("startrow"), 10u);
    EXPECT_EQ(Accounts().front(), "user1023");
    wizard->ResultPage()->OnNextPage();
    // Three rows do not fill a page of ten, so Next is disabled after this one.
    ASSERT_TRUE(Rows(3));  // user1033 to user1035
    EXPECT_EQ(lastSearch.GetAttribUL("startrow"), 20u);
    EXPECT_FALSE(wizard->ResultPage()->NextButton()->IsEnabled());
    // Two steps back, from row 20 to 10 and then to 0, where Previous is disabled again.
    wizard->ResultPage()->OnPreviousPage();
    ASSERT_TRUE(Rows(10));
    wizard->ResultPage()->OnPreviousPage();
    ASSERT_TRUE(Rows(10));
    EXPECT_EQ(lastSearch.GetAttribUL("startrow"), 0u);
    EXPECT_FALSE(wizard->ResultPage()->PreviousButton()->IsEnabled());
    // The picture is compared only once the display has settled, or a half-drawn window could
    // differ from the reference.
    ASSERT_TRUE(kvtest::WaitUntil(Settled()));
    ExpectMatchesReference(ScreenRect(wizard), kData, "search_results");
}

TEST_F(SearchWizard, ModePageRefusesBlanksAndShowsTheCounts)
{
    Open(L"", SEARCH_ADD_FRIEND);
    EXPECT_EQ(wizard->GetCurrentPage(), wizard->SearchPage());
    // The label stays empty until the server's TOTAL_COUNT answer has come through the session.
    ASSERT_TRUE(Pump([&] { return !wizard->SearchPage()->CountLine()->GetLabel().empty(); }));
    EXPECT_EQ(wizard->SearchPage()->CountLine()->GetLabel(), L"总人数：35\t在线人数：1");
    wizard->SearchPage()->SelectByName(true);
    EXPECT_TRUE(wizard->SearchPage()->NameEntry()->IsShown());
    // Blanks alone count as no name: the page refuses to go on, informs the user and empties the
    // field.
    wizard->SearchPage()->NameEdit()->ChangeValue(L"   ");
    EXPECT_FALSE(wizard->SearchPage()->OnNext());
    EXPECT_EQ(informed, std::vector<std::wstring>{L"请输入要匹配的用户名称"});
    EXPECT_EQ(wizard->SearchPage()->NameEdit()->GetValue(), L"");
    ASSERT_TRUE(kvtest::WaitUntil(Settled()));
    ExpectMatchesReference(ScreenRect(wizard), kData, "search_mode");

    // Who is online: only alice is signed in.
    wizard->SearchPage()->SelectByName(false);
    // OnNext is called directly and only says whether the page may be left, so the test turns the
    // page itself.
    ASSERT_TRUE(wizard->SearchPage()->OnNext());
    wizard->ShowPage(wizard->ResultPage());
    ASSERT_TRUE(Rows(1));
    EXPECT_EQ(lastSearch.GetAttrib("type"), "radom");
    EXPECT_FALSE(wizard->ResultPage()->NextButton()->IsEnabled());
    // Next on a page that is not full: nothing more is asked.
    wizard->ResultPage()->List()->DeleteAllItems();
    wizard->Pager().Clear();
    const int before = searches;
    wizard->ResultPage()->OnNextPage();
    EXPECT_EQ(searches, before);
    EXPECT_FALSE(wizard->ResultPage()->NextButton()->IsEnabled());
}

TEST_F(SearchWizard, AddingRefusesSelfAndFriendsAndAsksForOthers)
{
    Open(L"", SEARCH_ADD_FRIEND);
    wizard->SearchPage()->SelectByName(true);
    wizard->SearchPage()->NameEdit()->ChangeValue(L"a");  // alice, carol, dave, ...
    ASSERT_TRUE(wizard->SearchPage()->OnNext());
    wizard->ShowPage(wizard->ResultPage());
    ASSERT_TRUE(Pump([&] { return wizard->ResultPage()->List()->GetItemCount() >= 3; }));
    // The number of hits is not fixed here, so late rows get time to arrive. The inner Pump can
    // never succeed and drains the loop for 200 ms; its false is negated, which ends the outer
    // wait after one round.
    ASSERT_TRUE(Pump([&] { return !Pump([] { return false; }, 200); }));
    // Sets the state of every row, clearing the others, so that only the named account is
    // selected; with an unknown name nothing is.
    const auto select = [&](const std::string& account) {
        const auto rows = Accounts();
        for (std::size_t i = 0; i < rows.size(); ++i)
            wizard->ResultPage()->List()->SetItemState(
                static_cast<long>(i), rows[i] == account ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    };
    select("alice");
    wizard->ResultPage()->OnAdd();
    select("carol");
    wizard->ResultPage()->OnAdd();
    // In the order of the attempts: alice herself first, then carol, who is already in the friend
    // tree. Neither reached addFriend.
    EXPECT_EQ(informed, (std::vector<std::wstring>{L"不能添加自己", L"已添加过该好友"}));
    EXPECT_TRUE(added.empty());
    select("dave");
    wizard->ResultPage()->OnAdd();
    const std::uint32_t dave = CStandinHarness::Demo("dave").uid;
    EXPECT_EQ(added, std::vector<std::string>{std::to_string(dave) + " 0 你好"});
    // The request reached the server: dave's bulletin is waiting.
    std::uint32_t daveId = 0;
    // SignIn fills in daveId, which the packet below carries as its sender, so it has to come
    // first.
    auto raw = harness.SignIn("dave", "dave-demo", &daveId);
    ASSERT_TRUE(raw);
    ASSERT_TRUE(raw->SendPacket(CCmdPacket("VUD_IM", "FETCH_BULLETIN", daveId, 0)));
    auto bulletin = raw->WaitFor("VUD_IM", "FETCH_BULLETIN");
    ASSERT_TRUE(bulletin);
    EXPECT_EQ(bulletin->GetFromUID(), CStandinHarness::Demo("alice").uid);
}

// Both alice and carol are checked, but only carol may reach chooseRoom and then addVodozadMember.
TEST_F(SearchWizard, ChoosingUsersNeverSendsTheOwnUser)
{
    Open(L"a", SEARCH_CHOOSE_USERS);
    ASSERT_TRUE(Pump([&] { return wizard->ResultPage()->List()->GetItemCount() >= 3; }));
    ASSERT_TRUE(Pump([&] { return !Pump([] { return false; }, 200); }));
    const auto rows = Accounts();
    for (std::size_t i = 0; i < rows.size(); ++i)
        wizard->ResultPage()->List()->CheckItem(static_cast<long>(i), rows[i] == "alice" || rows[i] == "carol");
    wizard->ResultPage()->OnAdd();
    const std::uint32_t carol = CStandinHarness::Demo("carol").uid;
    EXPECT_EQ(chosen, std::vector<std::uint32_t>{carol});
    // The 7 is the room number that the chooseRoom service returned.
    EXPECT_EQ(members, std::vector<std::string>{"7 " + std::to_string(carol)});
}
