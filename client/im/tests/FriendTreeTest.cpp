// The friends tree without a display: pictures by presence, the order of a
// group's friends, captions, the built-in groups, what USER_ITEM and
// UPDATE_FRIEND_GROUP do to a friend and when the list is asked for again;
// the panel's decisions (menus, renames, the search button, the end of a
// drag).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/TextConv.h"
#include "im/FriendTree.h"
#include "im/FriendsPanelRules.h"

namespace {

// The defaults make a present friend (status 1) who was never contacted and has no nickname or
// theme, so tests that name neither status nor time compare by name alone. The name goes in as
// narrow bytes, without conversion.
FRIEND_RECORD Friend(std::uint32_t uid, const std::string& name, std::uint32_t group, std::uint8_t status = 1,
                     std::uint32_t lasttime = 0)
{
    FRIEND_RECORD r;
    r.userid = uid;
    r.username = name;
    r.groupid = group;
    r.status = status;
    r.lasttime = lasttime;
    return r;
}

FRIEND_GROUP_RECORD Group(std::uint32_t id, const std::wstring& name)
{
    return {id, PW2A(name)};
}

class CCountingObserver : public IFriendTreeObserver {
public:
    void OnFriendTreeChanged() override { ++changes; }
    void OnFriendListStale() override { ++refetches; }
    int changes = 0;
    int refetches = 0;
};

// Keeps the tree's own order, so the sorting tests can compare it directly. A missing group and an
// empty one both give an empty list; where the difference matters, a caption is checked as well.
std::vector<std::uint32_t> Members(const CFriendTree& tree, std::uint32_t groupid)
{
    std::vector<std::uint32_t> out;
    if (const CFriendTree::CGroup* g = tree.FindGroup(groupid))
        for (const FRIEND_RECORD& f : g->friends)
            out.push_back(f.userid);
    return out;
}

// A missing group gives a text that no real caption here equals, so the comparison fails with a
// readable message instead of dereferencing null.
std::wstring Caption(const CFriendTree& tree, std::uint32_t groupid)
{
    const CFriendTree::CGroup* g = tree.FindGroup(groupid);
    return g ? g->caption : L"<none>";
}

}  // namespace

TEST(FriendTreeRules, ImageByStatus)
{
    struct Row {
        std::uint8_t status;
        int image;
        bool present;
    };
    // Codes 1, 2 and 3 count as present, each with its own image. 0, 4 and the codes above share
    // image 1 and count as absent; 255 is the largest value the field can hold.
    for (const Row& row : {Row{0, 1, false}, Row{1, 0, true}, Row{2, 5, true}, Row{3, 6, true}, Row{4, 1, false},
                           Row{5, 1, false}, Row{255, 1, false}}) {
        // The cast is needed because a uint8_t streams as a character, which would make the
        // failure message unreadable.
        EXPECT_EQ(CFriendTree::ImageForStatus(row.status), row.image) << int(row.status);
        EXPECT_EQ(CFriendTree::IsPresent(row.status), row.present) << int(row.status);
    }
}

TEST(FriendTreeRules, CompareFriendsOrdersPresenceThenRecentContactThenNarrowName)
{
    struct Row {
        FRIEND_RECORD a;
        FRIEND_RECORD b;
        bool aFirst;
        const char* note;
    };
    // Each row sets a lower key against the one that must win. With times 200 and 100, "zed" comes
    // before "amy" although its name sorts later; with "zed" offline at 200 and "amy" present at
    // 0, the time is not reached at all. The GBK row holds only if bytes compare as unsigned: 0xd5
    // is above 'z' (0x7a), but as a signed char it would be negative and come first.
    const std::vector<Row> rows = {
        {Friend(1, "zed", 0, 1), Friend(2, "amy", 0, 4), true, "present before offline"},
        {Friend(1, "zed", 0, 0), Friend(2, "amy", 0, 1), false, "invisible sorts with the absent"},
        {Friend(1, "zed", 0, 3), Friend(2, "amy", 0, 4), true, "away is present"},
        {Friend(1, "zed", 0, 1, 200), Friend(2, "amy", 0, 1, 100), true, "later contact first"},
        {Friend(1, "zed", 0, 4, 200), Friend(2, "amy", 0, 1, 0), false, "presence outranks the contact time"},
        {Friend(1, "amy", 0, 1, 5), Friend(2, "bob", 0, 2, 5), true, "same time: names byte by byte"},
        {Friend(1, "Bob", 0, 1), Friend(2, "amy", 0, 1), true, "case-sensitive: 'B' < 'a'"},
        {Friend(1, "\xd5\xc5", 0, 1), Friend(2, "zz", 0, 1), false, "GBK bytes above ASCII"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CFriendTree::CompareFriends(row.a, row.b), row.aFirst) << row.note;
        // A record must not come before itself: std::sort and its relatives need a strict
        // ordering, and a comparison that answers true for equal elements is undefined behaviour
        // there.
        EXPECT_FALSE(CFriendTree::CompareFriends(row.a, row.a)) << row.note;
    }
    // The nickname is the name compared.
    FRIEND_RECORD a = Friend(1, "zz", 0);
    // By user name "zz" would come after "mm"; the expected true can come only from "aa".
    a.nickname = "aa";
    EXPECT_TRUE(CFriendTree::CompareFriends(a, Friend(2, "mm", 0)));
}

TEST(FriendTreeRules, Captions)
{
    struct Row {
        std::string username, nickname, theme;
        std::wstring caption;
    };
    // The nickname replaces the user name, and a theme follows after " - ". Each "\r\n" pair
    // becomes one space, the last one too, which is why the fourth caption ends in a space; a lone
    // "\n" is left as it is.
    for (const Row& row :
         {Row{"bob", "", "", L"bob"}, Row{"bob", "Bobby", "", L"Bobby"}, Row{"bob", "", "at work", L"bob - at work"},
          Row{"bob", "", "line one\r\nline two\r\n", L"bob - line one line two "},
          Row{"bob", "", "a\nb", L"bob - a\nb"}}) {
        tagUserInfo u;
        u.username = row.username;
        u.nickname = row.nickname;
        u.theme = row.theme;
        EXPECT_EQ(CFriendTree::FriendCaption(u), row.caption) << row.theme;
    }
    CFriendTree tree;
    tree.AddOrUpdateGroup(Group(7, L"同事"));
    tree.AddOrUpdateFriend(Friend(1, "a", 7, 1));
    tree.AddOrUpdateFriend(Friend(2, "b", 7, 2));
    tree.AddOrUpdateFriend(Friend(3, "c", 7, 4));
    // Statuses 1 and 2 are present and 4 is not, hence 2 of 3.
    EXPECT_EQ(Caption(tree, 7), L"同事(2/3)");
    // A name holding "(" keeps it on every recount.
    tree.AddOrUpdateGroup(Group(8, L"项目(一)"));
    tree.AddOrUpdateFriend(Friend(4, "d", 8, 1));
    // Going offline forces the recount from 1/1 to 0/1. Had the old count been cut off at the
    // first "(", the "(一)" of the name would be lost with it.
    tree.SetFriendStatus(4, 4);
    EXPECT_EQ(Caption(tree, 8), L"项目(一)(0/1)");
}

TEST(FriendTreeRules, BuiltInGroupsComeOnceWithTheirCaptions)
{
    CFriendTree tree;
    tree.AddOrUpdateGroup(Group(9, L"客户"));
    tree.AddOrUpdateGroup(Group(2, L"老同事"));
    // Groups 9 and 2 are there already. Group 0 goes to the front, 9 and 2 keep their order, and
    // the missing 1 and 3 follow at the end. Group 2 keeps the name it came with. The second call
    // must add nothing. Groups made here have a bare caption, while those added as records show
    // "(0/0)" from the start.
    tree.CreateDefaultGroups();
    tree.CreateDefaultGroups();
    std::vector<std::pair<std::uint32_t, std::wstring>> seen;
    for (const CFriendTree::CGroup& g : tree.Groups())
        seen.emplace_back(g.record.groupid, g.caption);
    const std::vector<std::pair<std::uint32_t, std::wstring>> expected = {
        {0, L"我的好友"}, {9, L"客户(0/0)"}, {2, L"老同事(0/0)"}, {1, L"我的同学"}, {3, L"其他联系人"}};
    EXPECT_EQ(seen, expected);
    for (std::uint32_t id : {0u, 1u, 2u, 3u})
        EXPECT_TRUE(CFriendTree::IsBuiltInGroup(id));
    EXPECT_FALSE(CFriendTree::IsBuiltInGroup(4));
}

TEST(FriendTree, AFriendOfAMissingGroupShowsOnceGroupAndFriendComeAgain)
{
    CFriendTree tree;
    tree.CreateDefaultGroups();
    tree.AddOrUpdateFriend(Friend(5, "eve", 12));
    EXPECT_FALSE(tree.IsFriend(5));
    // The friend was dropped, not held back for its group: adding group 12 does not bring it in,
    // and its record has to be delivered again.
    tree.AddOrUpdateGroup(Group(12, L"新组"));
    EXPECT_FALSE(tree.IsFriend(5));
    tree.AddOrUpdateFriend(Friend(5, "eve", 12));
    EXPECT_EQ(Members(tree, 12), std::vector<std::uint32_t>{5});
    EXPECT_EQ(Caption(tree, 12), L"新组(1/1)");
}

TEST(FriendTree, ASecondUserItemWithANewGroupMovesAndResetsTheContactTime)
{
    std::uint32_t now = 1000;
    // The tree takes the contact time from this clock, so the test decides what TouchFriend
    // writes.
    CFriendTree tree([&] { return now; });
    CCountingObserver seen;
    tree.SetObserver(&seen);
    tree.CreateDefaultGroups();
    tree.AddOrUpdateGroup(Group(10, L"甲"));
    tree.AddOrUpdateGroup(Group(11, L"乙"));
    tree.AddOrUpdateFriend(Friend(5, "eve", 10));
    tree.TouchFriend(5);
    EXPECT_EQ(tree.FindFriendRecord(5)->lasttime, 1000u);
    // The friend is moved, not duplicated: group 10 is left empty and both captions are recounted.
    // The contact time falls from 1000 to 0, so the friend loses its place among recent contacts.
    tree.AddOrUpdateFriend(Friend(5, "eve", 11));
    EXPECT_TRUE(Members(tree, 10).empty());
    EXPECT_EQ(Members(tree, 11), std::vector<std::uint32_t>{5});
    EXPECT_EQ(tree.FindFriendRecord(5)->lasttime, 0u);
    EXPECT_EQ(Caption(tree, 10), L"甲(0/0)");
    EXPECT_EQ(Caption(tree, 11), L"乙(1/1)");
    EXPECT_EQ(seen.refetches, 0);
    // The same group: the record is taken, the order and the count stay.
    FRIEND_RECORD again = Friend(5, "eve", 11, 4);
    again.password = "secret";
    tree.AddOrUpdateFriend(again);
    EXPECT_EQ(tree.FindFriendRecord(5)->status, 4);
    EXPECT_TRUE(tree.FindFriendRecord(5)->password.empty());
    EXPECT_EQ(Caption(tree, 11), L"乙(1/1)");
}

TEST(FriendTree, MovesIntoOrOutOfGroupZeroAskForTheListAgain)
{
    struct Row {
        const char* how;
        std::uint32_t from, to;
        bool byUserItem;
        int refetches;
    };
    // USER_ITEM has replaced the record first: it sees only the new group.
    for (const Row& row :
         {Row{"update 10->11", 10, 11, false, 0}, Row{"update 0->10", 0, 10, false, 1},
          Row{"update 10->0", 10, 0, false, 1}, Row{"item 10->0", 10, 0, true, 1}, Row{"item 0->10", 0, 10, true, 0},
          Row{"update to a missing group", 10, 99, false, 0}, Row{"update to the own group", 10, 10, false, 0}}) {
        // A fresh tree for each row starts the count at 0. The count also covers the first
        // placing: "item 0->10" expects 0, so a new friend put straight into group 0 asks for
        // nothing.
        CFriendTree tree;
        CCountingObserver seen;
        tree.SetObserver(&seen);
        tree.CreateDefaultGroups();
        tree.AddOrUpdateGroup(Group(10, L"甲"));
        tree.AddOrUpdateGroup(Group(11, L"乙"));
        tree.AddOrUpdateFriend(Friend(5, "eve", row.from));
        if (row.byUserItem)
            tree.AddOrUpdateFriend(Friend(5, "eve", row.to));
        else
            tree.MoveFriend(5, row.to);
        EXPECT_EQ(seen.refetches, row.refetches) << row.how;
        const std::uint32_t at = tree.FindGroup(row.to) ? row.to : row.from;
        EXPECT_EQ(Members(tree, at), std::vector<std::uint32_t>{5}) << row.how;
        EXPECT_EQ(tree.FindFriendRecord(5)->groupid, tree.FindGroup(row.to) ? row.to : row.from) << row.how;
    }
}

TEST(FriendTree, StatusAndContactReSortTheGroup)
{
    std::uint32_t now = 50;
    CFriendTree tree([&] { return now; });
    tree.AddOrUpdateGroup(Group(10, L"甲"));
    tree.AddOrUpdateFriend(Friend(1, "amy", 10, 1));
    tree.AddOrUpdateFriend(Friend(2, "bob", 10, 1));
    tree.AddOrUpdateFriend(Friend(3, "cat", 10, 4));
    EXPECT_EQ(Members(tree, 10), (std::vector<std::uint32_t>{1, 2, 3}));
    // The contact time becomes 50 against 0 for the others, which lifts bob above amy but leaves
    // cat, who is offline, last.
    tree.TouchFriend(2);
    EXPECT_EQ(Members(tree, 10), (std::vector<std::uint32_t>{2, 1, 3}));
    tree.SetFriendStatus(3, 3);
    // Status 0 puts bob last in spite of his contact time of 50. amy and cat are both present with
    // time 0, so their names decide: 1, 3, 2.
    tree.SetFriendStatus(2, 0);
    EXPECT_EQ(Members(tree, 10), (std::vector<std::uint32_t>{1, 3, 2}));
    EXPECT_EQ(Caption(tree, 10), L"甲(2/3)");
    // Presence codes above 4 are shown as offline, nothing else happens.
    tree.SetFriendStatus(1, 9);
    EXPECT_EQ(Caption(tree, 10), L"甲(1/3)");
}

TEST(FriendTree, RemovalsQueriesAndUnknownIds)
{
    CFriendTree tree;
    tree.CreateDefaultGroups();
    tree.AddOrUpdateGroup(Group(10, L"甲"));
    FRIEND_RECORD eve = Friend(5, "eve", 10);
    eve.nickname = PW2A(L"伊芙");
    eve.theme = PW2A(L"忙");
    eve.onlinedays = 12;
    tree.AddOrUpdateFriend(eve);
    tree.SetFriendLocation(5, PW2A(L"本机"));
    EXPECT_EQ(tree.GetUserName(5), L"eve");
    EXPECT_EQ(tree.GetUserDisplayName(5), L"伊芙");
    EXPECT_EQ(tree.GetUserTheme(5), L"忙");
    EXPECT_EQ(tree.GetUserLocation(5), L"本机");
    EXPECT_EQ(tree.GetUserOnlineDays(5), 12);
    EXPECT_EQ(tree.GetUserStatus(5), 1);
    EXPECT_EQ(Caption(tree, 10), L"甲(1/1)");
    EXPECT_TRUE(tree.GroupNameExists(L"甲"));
    // Names are compared exactly, so a trailing space makes another name; GroupRenameRequest trims
    // the edited text before it is sent.
    EXPECT_FALSE(tree.GroupNameExists(L"甲 "));
    EXPECT_EQ(tree.GetGroupMemberCount(10), 1);
    // Unknown ids: nothing changes, queries answer empty.
    tree.RemoveFriend(77);
    tree.MoveFriend(77, 10);
    tree.SetFriendStatus(77, 1);
    tree.RemoveGroup(77);
    EXPECT_EQ(tree.GetUserName(77), L"");
    // 0 is also the status of an invisible friend, so this answer does not prove that the id is
    // unknown; IsFriend or a null FindFriendRecord does.
    EXPECT_EQ(tree.GetUserStatus(77), 0);
    EXPECT_EQ(tree.GetGroupMemberCount(77), 0);
    EXPECT_EQ(tree.FindFriendRecord(77), nullptr);
    // The group takes its friends with it. The four built-in groups stay until ClearAll, which
    // removes them too.
    tree.RemoveGroup(10);
    EXPECT_FALSE(tree.IsFriend(5));
    EXPECT_EQ(tree.Groups().size(), 4u);
    tree.ClearAll();
    EXPECT_TRUE(tree.Groups().empty());
}

TEST(FriendsPanelRules, MenusRenamesSearchAndDrags)
{
    EXPECT_STREQ(FriendTreeMenuName(FRIEND_NODE::NONE), L"CTreeUsers1");
    EXPECT_STREQ(FriendTreeMenuName(FRIEND_NODE::FRIEND), L"CTreeUsers2");
    EXPECT_STREQ(FriendTreeMenuName(FRIEND_NODE::GROUP), L"CTreeUsers3");

    // For sent, nullopt means no request, while an empty string is a request that clears a
    // friend's name. Blank input is therefore dropped for a group but sent for a friend who had a
    // name. Input is trimmed first: "  " over an empty name is no change, and " 乙 " goes out as
    // "乙". Group 0 is refused whatever is typed. The groupid is not used in the friend rows.
    struct Rename {
        bool group;
        std::uint32_t groupid;
        std::wstring before, edited;
        std::optional<std::wstring> sent;
    };
    for (const Rename& r : {Rename{true, 10, L"甲", L"甲", std::nullopt}, Rename{true, 10, L"甲", L"  ", std::nullopt},
                            Rename{true, 10, L"甲", L" 乙 ", L"乙"}, Rename{true, 0, L"我的好友", L"x", std::nullopt},
                            Rename{false, 0, L"伊芙", L"伊芙", std::nullopt}, Rename{false, 0, L"伊芙", L"", L""},
                            Rename{false, 0, L"", L"  ", std::nullopt}, Rename{false, 0, L"伊芙", L" 小伊", L"小伊"}}) {
        const auto sent =
            r.group ? GroupRenameRequest(r.groupid, r.before, r.edited) : FriendRenameRequest(r.before, r.edited);
        EXPECT_EQ(sent, r.sent) << (r.group ? "group " : "friend ") << PW2A(r.edited);
    }

    const std::wstring prompt = L"点击右侧搜索按钮添加好友";
    EXPECT_TRUE(FriendSearchFor(L"alice", prompt, L"alice").refused);
    // The untouched prompt counts as an empty keyword, not as a text to look for. The own name is
    // matched with case, so "Alice" is searched for while "alice" is refused.
    EXPECT_FALSE(FriendSearchFor(prompt, prompt, L"alice").refused);
    EXPECT_EQ(FriendSearchFor(prompt, prompt, L"alice").keyword, L"");
    EXPECT_EQ(FriendSearchFor(L"bob", prompt, L"alice").keyword, L"bob");
    EXPECT_EQ(FriendSearchFor(L"Alice", prompt, L"alice").keyword, L"Alice");

    EXPECT_EQ(DragMoveTarget(true, 10, 11), std::optional<std::uint32_t>(11));
    EXPECT_EQ(DragMoveTarget(true, 10, 10), std::nullopt);
    EXPECT_EQ(DragMoveTarget(false, 10, 11), std::nullopt);
    EXPECT_EQ(DragMoveTarget(true, 10, std::nullopt), std::nullopt);
    // Group 0 is a real target, so "no move" has to be nullopt and cannot be told by a zero.
    EXPECT_EQ(DragMoveTarget(true, 10, 0), std::optional<std::uint32_t>(0));
}
