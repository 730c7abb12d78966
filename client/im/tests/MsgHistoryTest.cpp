// The history window's decisions without a display: the pages of loaded
// rows as a table over row counts and button presses, the names of loaded
// and found rows, loads over a real tqa.db (and one that fails half-way),
// the export's bytes against a golden file and its failures, the contact
// tree's plan and the panes' rectangles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "MessageStoreFile.h"
#include "base/TextConv.h"
#include "im/MsgDBManager.h"
#include "im/MsgHisExport.h"
#include "im/MsgHisLayout.h"
#include "im/MsgHisListModel.h"
#include "im/MsgHisTreePlan.h"

namespace {

// Expected texts are written as wide literals and turned into the narrow bytes that the store, the
// rows and the export hold, so the comparisons below are made byte by byte.
std::string Gbk(const std::wstring& text)
{
    return PW2A(text);
}

// Alice is the own user throughout the model tests. NullTextsLoadAsEmpty writes 1002 and 1001
// directly in its SQL, so these values must change together with that statement.
constexpr std::uint32_t kAlice = 1001, kBob = 1002, kCarol = 1003;

// A reader over rows made in memory: n one-to-one rows with ids 1..n,
// alternately from alice and from bob; failAfter rows and then an error.
CMsgHisListModel::NextLine Rows(int n, int failAfter = -1)
{
    // The reader keeps no position of its own: the caller passes the id of the last row it got, 0
    // to begin, and receives the next one. With Rows(60, 30), after = 29 yields row 30 and after =
    // 30 yields false.
    return [n, failAfter](std::uint32_t after, tagMsgRecord& out) {
        const int next = static_cast<int>(after) + 1;
        // The end of the rows and the simulated error look the same to the caller, a plain false.
        // The default failAfter of -1 turns the error off, while 0 would fail on the first read.
        if (next > n || (failAfter >= 0 && next > failAfter))
            return false;
        // Callers may pass the same record again for each row, as the search branch of Paging
        // does, so it is reset before the fields are filled.
        out = tagMsgRecord{};
        out.uid = static_cast<std::uint32_t>(next);
        out.fromid = next % 2 ? kAlice : kBob;
        out.toid = next % 2 ? kBob : kAlice;
        out.datetime = "2024-05-01 08:00:00";
        out.message = "line " + std::to_string(next);
        return true;
    };
}

// The rows a page shows, as "first-last" of their 1-based numbers.
std::string Shown(const CMsgHisListModel& m)
{
    // The range holds 0-based indices with the end excluded. An empty range has to be caught
    // before e - 1 is used as an index, or an empty model would be read out of bounds.
    const auto [b, e] = m.ShownRange();
    if (b == e)
        return "none";
    // Row ids from Rows() are the index plus one, so the ids serve as row numbers: with 60 rows
    // and the range 52 to 60, this gives "53-60".
    return std::to_string(m.Rows()[b].uid) + "-" + std::to_string(m.Rows()[e - 1].uid);
}

// One line of the paging table: how many rows are loaded and by which way, the buttons pressed in
// order, and what must then be visible. An empty press string checks the state straight after the
// load.
struct PagingCase {
    int rows;
    bool search;        // loaded as a search result (first page) instead
    const char* press;  // F 首页, P 上页, N 下页, L 末页
    const char* shown;
    const wchar_t* label;
    bool back;     // 首页 and 上页 enabled
    bool forward;  // 下页 and 末页 enabled
};

class Paging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(Paging, ShowsTheRowsLabelAndButtonsOfThePage)
{
    const PagingCase& c = GetParam();
    CMsgHisListModel m;
    // The two loads differ in where they start: a conversation opens on its last page, a search
    // result on its first. That is why the table has 60 rows with no presses twice, with different
    // expectations.
    if (c.search) {
        std::list<tagMsgRecord> found;
        tagMsgRecord r;
        const auto next = Rows(c.rows);
        // The id of the row just read is the cursor for the next read, so the loop drains the
        // reader into the list in id order.
        for (std::uint32_t after = 0; next(after, r); after = r.uid)
            found.push_back(r);
        m.LoadSearchResult(found, kAlice, "alice", [](std::uint32_t) { return std::string("bob"); });
    } else {
        m.LoadConversation(Rows(c.rows), kAlice, "alice", kBob, "bob");
    }
    // Presses go directly to the model, also where its button would be disabled, so the table can
    // show that a press past either end leaves the page as it was.
    for (const char* p = c.press; *p; ++p) {
        switch (*p) {
        case 'F':
            m.First();
            break;
        case 'P':
            m.Prev();
            break;
        case 'N':
            m.Next();
            break;
        case 'L':
            m.Last();
            break;
        }
    }
    EXPECT_EQ(Shown(m), c.shown);
    EXPECT_EQ(m.Label(), c.label);
    EXPECT_EQ(m.CanGoBack(), c.back);
    EXPECT_EQ(m.CanGoForward(), c.forward);
}

// The row counts sit around the page size of 26: 26 rows just fill one page, 27 spill one row onto
// a second, and 60 make 26 + 26 + 8. A different page size would change nearly all the expected
// ranges and labels.
INSTANTIATE_TEST_SUITE_P(RowCountsAndPresses, Paging,
                         ::testing::Values(
                             // Nothing loaded: no page, every button off, presses change nothing.
                             PagingCase{0, false, "", "none", L"当前第0/0页", false, false},
                             PagingCase{0, false, "FPNL", "none", L"当前第0/0页", false, false},
                             PagingCase{0, true, "", "none", L"当前第0/0页", false, false},
                             // One page: all four off.
                             PagingCase{1, false, "", "1-1", L"当前第1/1页", false, false},
                             PagingCase{26, false, "", "1-26", L"当前第1/1页", false, false},
                             PagingCase{26, false, "PNL", "1-26", L"当前第1/1页", false, false},
                             PagingCase{26, false, "F", "1-26", L"当前第1/1页", false, false},
                             // Two pages, the second of one row, shown after the load.
                             PagingCase{27, false, "", "27-27", L"当前第2/2页", true, false},
                             PagingCase{27, false, "N", "27-27", L"当前第2/2页", true, false},
                             PagingCase{27, false, "P", "1-26", L"当前第1/2页", false, true},
                             PagingCase{27, false, "PP", "1-26", L"当前第1/2页", false, true},
                             PagingCase{27, false, "PN", "27-27", L"当前第2/2页", true, false},
                             PagingCase{27, false, "F", "1-26", L"当前第1/2页", false, true},
                             PagingCase{27, false, "FL", "27-27", L"当前第2/2页", true, false},
                             // Three pages, the last of 8 rows: nothing past row 60 is shown.
                             PagingCase{60, false, "", "53-60", L"当前第3/3页", true, false},
                             PagingCase{60, false, "P", "27-52", L"当前第2/3页", true, true},
                             PagingCase{60, false, "PP", "1-26", L"当前第1/3页", false, true},
                             PagingCase{60, false, "PPP", "1-26", L"当前第1/3页", false, true},
                             PagingCase{60, false, "FN", "27-52", L"当前第2/3页", true, true},
                             PagingCase{60, false, "FNN", "53-60", L"当前第3/3页", true, false},
                             PagingCase{60, false, "FNNN", "53-60", L"当前第3/3页", true, false},
                             PagingCase{60, false, "FLP", "27-52", L"当前第2/3页", true, true},
                             PagingCase{60, false, "FLPP", "1-26", L"当前第1/3页", false, true},
                             // A search result starts on its first page.
                             PagingCase{60, true, "", "1-26", L"当前第1/3页", false, true},
                             PagingCase{60, true, "L", "53-60", L"当前第3/3页", true, false},
                             PagingCase{60, true, "LP", "27-52", L"当前第2/3页", true, true},
                             PagingCase{60, true, "NL", "53-60", L"当前第3/3页", true, false}));

TEST(MsgHisListModel, TheLastPageKeepsTheStepOfTheIndicesItIsGivenNotOfTheRows)
{
    CMsgHisListModel m;
    m.LoadConversation(Rows(60), kAlice, "alice", kBob, "bob");
    // The third page starts at 2 * 26 = 52 and its nominal last index is 52 + 25 = 77, although
    // the last loaded row has index 59. LastIndex() is therefore no valid index into Rows() on a
    // short page; ShownRange() is the one cut to the rows present.
    EXPECT_EQ(m.FirstIndex(), 52);
    EXPECT_EQ(m.LastIndex(), 77);
    EXPECT_EQ(Shown(m), "53-60");
}

TEST(MsgHisListModel, AStoreThatFailsHalfWayKeepsAndPagesTheRowsReadSoFar)
{
    CMsgHisListModel m;
    // The reader fails when asked for row 31. The page count comes from the 30 rows that arrived,
    // 26 + 4, so there are two pages and the second shows rows 27 to 30.
    m.LoadConversation(Rows(60, 30), kAlice, "alice", kBob, "bob");
    EXPECT_EQ(m.Rows().size(), 30u);
    EXPECT_EQ(m.Label(), L"当前第2/2页");
    EXPECT_EQ(Shown(m), "27-30");
}

TEST(MsgHisListModel, ARowIdThatDoesNotGrowEndsTheLoad)
{
    // A reader that hands out the same row again would never end.
    CMsgHisListModel m;
    // The first call is made with 0, and id 5 is accepted as larger. The second returns 5 again,
    // which is not larger than the last id, so the load stops and the repeated row is not added.
    m.LoadConversation(
        [](std::uint32_t, tagMsgRecord& out) {
            out = tagMsgRecord{};
            out.uid = 5;
            return true;
        },
        kAlice, "alice", kBob, "bob");
    EXPECT_EQ(m.Rows().size(), 1u);
}

TEST(MsgHisListModel, SearchNamesFollowTheOwnUserTheTreeAndTheMode)
{
    // Three rows cover the cases: the own user as sender, the own user as receiver, and two users
    // that the lookup does not know.
    std::list<tagMsgRecord> found(3);
    auto it = found.begin();
    it->uid = 1, it->fromid = kAlice, it->toid = kBob;
    (++it)->uid = 2, it->fromid = kCarol, it->toid = kAlice;
    (++it)->uid = 3, it->fromid = 4711, it->toid = 4712;
    // The lookup has no entry for alice, so her name in the results can only come from the
    // own-user name passed to LoadSearchResult.
    const auto tree = [](std::uint32_t uid) {
        return uid == kBob ? std::string("bob") : uid == kCarol ? std::string("carol") : std::string();
    };
    CMsgHisListModel m;
    m.LoadSearchResult(found, kAlice, "alice", tree);
    ASSERT_EQ(m.Rows().size(), 3u);
    EXPECT_EQ(m.Rows()[0].sender + ">" + m.Rows()[0].receiver, "alice>bob");
    EXPECT_EQ(m.Rows()[1].sender + ">" + m.Rows()[1].receiver, "carol>alice");
    // Users not in the tree have no name.
    EXPECT_EQ(m.Rows()[2].sender + ">" + m.Rows()[2].receiver, ">");

    // After a work group was shown, the receiver is that group.
    m.LoadGroupHistory(Rows(0), "client team", [](std::uint32_t) { return std::string(); });
    // The search keeps the mode that the preceding group load left, even though that load brought
    // no rows. The same row that read "carol>alice" before now names the group as receiver, so the
    // order of these two loads matters.
    m.LoadSearchResult(found, kAlice, "alice", tree);
    EXPECT_EQ(m.GetMode(), CMsgHisListModel::kWorkGroup);
    EXPECT_EQ(m.Rows()[1].sender + ">" + m.Rows()[1].receiver, "carol>client team");
}

// Loads over a real tqa.db.
class HistoryStore : public ::testing::Test {
protected:
    // The assertion is fatal, so if the store does not open, the test body is not run at all.
    void SetUp() override { ASSERT_TRUE(store.Open(FSPath2WCS(file.Path()))); }
    // With a non-zero group the receiver id is that of a work group, otherwise that of a user. The
    // two share one number range, which is why the tests store both kinds with id 1.
    void Put(std::uint32_t from, std::uint32_t to, const std::string& text, int group = 0)
    {
        ASSERT_TRUE(store.Insert(from, to, "2024-05-01 08:00:00", text, "Tahoma", 9, 0, 0, group));
    }
    // The order of these members matters: the file is built from the folder's path, and
    // destruction runs in reverse, so the store goes first and the folder last.
    kvtest::ScratchDir dir;
    CMessageStoreFile file{dir.Path()};
    CMsgDBManager store;
};

TEST_F(HistoryStore, AConversationLoadsBothDirectionsInStoreOrderAndNamesEachSide)
{
    Put(kAlice, kBob, Gbk(L"你好"));
    Put(kBob, kAlice, "hi");
    Put(kAlice, kCarol, "not bob's");
    Put(kAlice, 1, "a group line", 1);
    Put(kBob, kAlice, "");
    CMsgHisListModel m;
    m.LoadConversation(CMsgHisListModel::ConversationReader(store, kAlice, kBob), kAlice, "alice", kBob, "bob");
    // Of the five lines put, three remain: the one to carol and the group line drop out. The line
    // with an empty text still counts as a row.
    ASSERT_EQ(m.Rows().size(), 3u);
    EXPECT_EQ(m.Rows()[0].sender + ">" + m.Rows()[0].receiver + ":" + m.Rows()[0].text, "alice>bob:" + Gbk(L"你好"));
    EXPECT_EQ(m.Rows()[1].sender + ">" + m.Rows()[1].receiver + ":" + m.Rows()[1].text, "bob>alice:hi");
    EXPECT_EQ(m.Rows()[2].text, "");
    EXPECT_EQ(m.Peer(), kBob);
}

TEST_F(HistoryStore, NullTextsLoadAsEmpty)
{
    // Only the two id columns are given, from bob to alice, to get a row whose text and time are
    // null, which Put() cannot produce as it passes a value for both.
    file.Sql("insert into res_msg(fromid, toid) values(1002, 1001);");
    CMsgHisListModel m;
    m.LoadConversation(CMsgHisListModel::ConversationReader(store, kAlice, kBob), kAlice, "alice", kBob, "bob");
    ASSERT_EQ(m.Rows().size(), 1u);
    EXPECT_EQ(m.Rows()[0].text, "");
    EXPECT_EQ(m.Rows()[0].time, "");
}

TEST_F(HistoryStore, AGroupLoadsItsOwnLinesWithTheMembersNames)
{
    Put(kAlice, 1, "one", 1);
    Put(kBob, 2, "other group", 1);
    Put(kBob, 1, "two", 1);
    Put(kBob, 1, "one-to-one with id 1");
    CMsgHisListModel m;
    // Falling back to the number is done by this lambda, not by the model, and it makes "1002" the
    // sender of bob's line. Group 2's line and the one-to-one line to id 1 must both be left out,
    // so neither the receiver id nor the group flag alone is enough to select rows.
    m.LoadGroupHistory(CMsgHisListModel::GroupReader(store, 1), "team",
                       [](std::uint32_t uid) { return uid == kAlice ? std::string("alice") : std::to_string(uid); });
    ASSERT_EQ(m.Rows().size(), 2u);
    EXPECT_EQ(m.Rows()[0].sender + ">" + m.Rows()[0].receiver + ":" + m.Rows()[0].text, "alice>team:one");
    EXPECT_EQ(m.Rows()[1].sender + ">" + m.Rows()[1].receiver + ":" + m.Rows()[1].text, "1002>team:two");
    EXPECT_EQ(m.GetMode(), CMsgHisListModel::kWorkGroup);
}

TEST_F(HistoryStore, AClosedStoreLoadsNothing)
{
    store.Close();
    CMsgHisListModel m;
    // The reader is made and used after the close. It must act like one with no rows, leaving the
    // model in the same state as an empty conversation.
    m.LoadConversation(CMsgHisListModel::ConversationReader(store, kAlice, kBob), kAlice, "alice", kBob, "bob");
    EXPECT_TRUE(m.Rows().empty());
    EXPECT_EQ(m.Label(), L"当前第0/0页");
}

// The export.
std::vector<MsgHisRow> GoldenRows()
{
    // The second text holds a line break of its own and a percent sign, and the names and
    // punctuation are multi-byte. The golden file was made for exactly these rows, so a change
    // here needs a matching change there.
    return {{1, Gbk(L"艾丽丝"), Gbk(L"鲍勃"), "2024-05-01 08:00:01", Gbk(L"你好，今天开会吗？")},
            {2, Gbk(L"鲍勃"), Gbk(L"艾丽丝"), "2024-05-01 08:00:02", Gbk(L"开会\r\n下午三点，100% 到场")}};
}

TEST(MsgHisExport, TheBytesAreTwoCrLfLinesPerRowInGbkAsTheGoldenFile)
{
    EXPECT_EQ(MsgHisExportText(GoldenRows()), kvtest::ReadFile(KV_IM_TEST_DATA "/history_export.txt"));
}

TEST(MsgHisExport, BytesThatAreNotGbkAreWrittenAsStored)
{
    // Neither part is valid GBK: 0xFF is no lead byte, and the byte after a lead such as 0x81 must
    // be at least 0x40. A conversion on the way out would alter or drop them.
    const std::string odd("\xff\x81\x30", 3);
    const std::string text = MsgHisExportText({{1, "a", "b", "t", odd}});
    EXPECT_NE(text.find("\r\n" + odd + "\r\n"), std::string::npos);
}

TEST(MsgHisExport, AFileIsReplacedAndAFolderThatCannotBeWrittenSaysWhy)
{
    kvtest::ScratchDir dir;
    const std::string path = dir.Path() + "/export.txt";
    // The old content is longer than the new, so a write that did not cut the file would leave 995
    // of the old bytes behind the new text.
    kvtest::WriteFile(path, std::string(1000, 'x'));
    std::wstring reason;
    ASSERT_TRUE(WriteMsgHisExport(FSPath2WCS(path), "abc\r\n", reason));
    EXPECT_EQ(kvtest::ReadFile(path), "abc\r\n");
    EXPECT_TRUE(reason.empty());

    // The parent folder does not exist, and the export is expected to fail with a reason instead
    // of creating it.
    EXPECT_FALSE(WriteMsgHisExport(FSPath2WCS(dir.Path() + "/missing/export.txt"), "abc", reason));
    EXPECT_FALSE(reason.empty());
    // Root is not held back by permission bits, so the write into the locked folder would succeed
    // and the check would fail; it is run for ordinary users only.
    if (::geteuid() != 0) {
        const std::string locked = dir.Path() + "/locked";
        std::filesystem::create_directory(locked);
        ::chmod(locked.c_str(), 0500);
        // The reason is emptied before each further failure, since text left from the one before
        // would satisfy the check by itself.
        reason.clear();
        EXPECT_FALSE(WriteMsgHisExport(FSPath2WCS(locked + "/export.txt"), "abc", reason));
        EXPECT_FALSE(reason.empty());
        ::chmod(locked.c_str(), 0700);
    }
    // A full device: the bytes cannot all be written.
    if (std::filesystem::exists("/dev/full")) {
        reason.clear();
        // /dev/full accepts being opened but fails writes with "no space left", so this reaches an
        // error that comes later than those of the folders above. The 65536 bytes are meant to be
        // more than a small write that could stay unnoticed in a buffer.
        EXPECT_FALSE(WriteMsgHisExport(L"/dev/full", std::string(1 << 16, 'x'), reason));
        EXPECT_FALSE(reason.empty());
    }
}

// The contact tree's plan.
FRIEND_RECORD Friend(std::uint32_t uid, std::uint32_t group, const std::string& nick, const std::string& user)
{
    FRIEND_RECORD f;
    f.userid = uid;
    f.groupid = group;
    f.nickname = nick;
    f.username = user;
    f.status = 1;
    return f;
}

FRIEND_GROUP_RECORD Group(std::uint32_t id, const std::wstring& name)
{
    FRIEND_GROUP_RECORD g;
    g.groupid = id;
    g.groupname = Gbk(name);
    return g;
}

TEST(MsgHisTreePlan, FriendGroupsWithContactsThenTheWorkGroupsKnownByKindNotByName)
{
    CFriendTree friends([] { return 0u; });
    friends.AddOrUpdateGroup(Group(0, L"我的好友"));
    // A friend group that is called as the work-groups node stays a friend
    // group with its contacts.
    friends.AddOrUpdateGroup(Group(10, L"工作组"));
    friends.AddOrUpdateFriend(Friend(kBob, 0, Gbk(L"鲍勃"), "bob"));
    friends.AddOrUpdateFriend(Friend(kCarol, 10, "", "carol"));
    tagGROUP_ITEM team;
    team.groupid = 1;
    team.groupname = Gbk(L"客户端项目组");
    // The work group is passed twice on purpose: the plan must hold it once, which the single
    // child of the last node checks below.
    const std::vector<CMsgHisNode> tree = PlanMsgHisTree(friends, {team, team});
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[0].kind, MSGHIS_NODE::FRIEND_GROUP);
    ASSERT_EQ(tree[0].children.size(), 1u);
    EXPECT_EQ(tree[0].children[0].name, Gbk(L"鲍勃"));
    EXPECT_EQ(tree[1].kind, MSGHIS_NODE::FRIEND_GROUP);
    EXPECT_EQ(tree[1].id, 10u);
    ASSERT_EQ(tree[1].children.size(), 1u);
    // No nickname: the account name.
    EXPECT_EQ(tree[1].children[0].name, "carol");
    EXPECT_EQ(tree[1].children[0].kind, MSGHIS_NODE::USER);
    EXPECT_EQ(tree[2].kind, MSGHIS_NODE::WORK_GROUPS);
    EXPECT_EQ(tree[2].name, Gbk(L"工作组"));
    ASSERT_EQ(tree[2].children.size(), 1u);
    EXPECT_EQ(tree[2].children[0].kind, MSGHIS_NODE::WORK_GROUP);
    EXPECT_EQ(tree[2].children[0].group.groupname, Gbk(L"客户端项目组"));

    // The finders return pointers into the planned tree, not copies, so they are compared by
    // address and are good only as long as the tree lives and its vectors are not changed.
    EXPECT_EQ(FindMsgHisUser(tree, kCarol), &tree[1].children[0]);
    EXPECT_EQ(FindMsgHisUser(tree, 4711), nullptr);
    EXPECT_EQ(FindMsgHisGroup(tree, 1), &tree[2].children[0]);
    // A work group's id is no user's.
    EXPECT_EQ(FindMsgHisUser(tree, 1), nullptr);
    // Without work groups there is no work-groups node.
    EXPECT_EQ(PlanMsgHisTree(friends, {}).size(), 2u);
}

// The rectangles, worked out by hand from the margins and sizes.
struct LayoutCase {
    CSize client;
    CMsgHistroyLayout window;
};

TEST(MsgHisLayout, PanesAndButtonsAtTheMinimumAndALargerSize)
{
    // Rectangles are left, top, right, bottom. From the first size to the second, 400 wider and
    // 250 taller, the buttons, the tree's width of 181 and the view's height of 202 stay fixed.
    // The search box and both right-hand panes take the extra width, and the list alone takes the
    // extra height beside the tree: 204 + 250 = 454.
    const LayoutCase cases[] = {
        {{500, 450},
         {{2, 2, 76, 37},
          {76, 2, 150, 37},
          {150, 2, 224, 37},
          {236, 2, 498, 37},
          {2, 39, 183, 448},
          {186, 39, 498, 243},
          {186, 246, 498, 448}}},
        {{900, 700},
         {{2, 2, 76, 37},
          {76, 2, 150, 37},
          {150, 2, 224, 37},
          {236, 2, 898, 37},
          {2, 39, 183, 698},
          {186, 39, 898, 493},
          {186, 496, 898, 698}}},
    };
    for (const LayoutCase& c : cases) {
        const CMsgHistroyLayout l = LayoutMsgHistroy(c.client);
        EXPECT_EQ(l.exportButton, c.window.exportButton);
        EXPECT_EQ(l.deleteButton, c.window.deleteButton);
        EXPECT_EQ(l.refreshButton, c.window.refreshButton);
        EXPECT_EQ(l.search, c.window.search);
        EXPECT_EQ(l.tree, c.window.tree);
        EXPECT_EQ(l.list, c.window.list);
        EXPECT_EQ(l.view, c.window.view);
    }
    // The list pane of 312 x 204: the strip's buttons from the right.
    const CMsgHisListLayout list = LayoutMsgHisList({312, 204});
    // The pane size is that of the list at the minimum window: 498 - 186 = 312 by 243 - 39 = 204.
    // The strip takes the lowest 27, leaving 177 for the rows.
    EXPECT_EQ(list.list, CRect(0, 0, 312, 177));
    // Going left from 310, the widths are 55, 50, 50 and 55, which gives the edges 255, 205, 155
    // and 100. The label gets what is left, from 5 to 100.
    EXPECT_EQ(list.last, CRect(255, 179, 310, 200));
    EXPECT_EQ(list.next, CRect(205, 179, 255, 200));
    EXPECT_EQ(list.prev, CRect(155, 179, 205, 200));
    EXPECT_EQ(list.first, CRect(100, 179, 155, 200));
    EXPECT_EQ(list.label, CRect(5, 182, 100, 199));
    EXPECT_EQ(list.separator, CRect(0, 201, 312, 203));
    // This is the view pane at the minimum window, 312 by 448 - 246 = 202. Sender and receiver
    // take 150 each from x = 10, so the time field starts at 310 and keeps only 2 at this width.
    const CMsgHisViewLayout view = LayoutMsgHisView({312, 202});
    EXPECT_EQ(view.sender, CRect(10, 5, 160, 20));
    EXPECT_EQ(view.receiver, CRect(160, 5, 310, 20));
    EXPECT_EQ(view.time, CRect(310, 5, 312, 20));
    EXPECT_EQ(view.text, CRect(0, 28, 312, 202));
}

}  // namespace
