// The presence menu's entries and check mark, and what each choice asks for.
#include <gtest/gtest.h>

#include "frame/PresenceMenu.h"

namespace {

// Builds the presence menu from a list of away replies and a reply index, then checks its entries,
// its check mark and the choice behind each command id. Two helpers reduce a menu to one number,
// the position of the mark in the away submenu. Reply ids count up from 1020, so the choice
// function must be given the same number of replies as the menu was built from.
const CPresenceEntry& AwayMenu(const std::vector<CPresenceEntry>& menu)
{
    for (const auto& e : menu) {
        if (e.kind == CPresenceEntry::SUBMENU)
            return e;
    }
    // Static, because the function returns a reference that must outlive the call.
    static const CPresenceEntry none;
    return none;
}

// Gives the first checked position, or -1 when no child is checked.
int CheckedAt(const CPresenceEntry& sub)
{
    for (std::size_t i = 0; i < sub.children.size(); ++i) {
        if (sub.children[i].checked)
            return static_cast<int>(i);
    }
    return -1;
}

TEST(PresenceMenu, EntriesInOrder)
{
    // Two replies make an away submenu of four: the replies, then the entry for no reply, then the
    // custom one.
    const auto menu = BuildPresenceMenu({L"有事外出", L"开会中"}, -1);
    // Stops the test on a wrong size, since the lines below index up to menu[6].
    ASSERT_EQ(menu.size(), 7u);
    EXPECT_EQ(menu[0].id, 1004u);
    EXPECT_EQ(menu[0].text, L"编辑个人资料(&M)...");
    EXPECT_EQ(menu[1].id, 1005u);
    EXPECT_EQ(menu[2].kind, CPresenceEntry::SEPARATOR);
    EXPECT_EQ(menu[3].text, L"在线(&O)");
    EXPECT_EQ(menu[4].text, L"忙碌(&B)");
    EXPECT_EQ(menu[5].text, L"离开(&A)");
    EXPECT_EQ(menu[6].id, 1006u);
    EXPECT_EQ(menu[6].text, L"隐身(&F)");
    const auto& away = menu[5].children;
    ASSERT_EQ(away.size(), 4u);
    EXPECT_EQ(away[0].id, 1020u);
    EXPECT_EQ(away[0].text, L"有事外出");
    EXPECT_EQ(away[1].id, 1021u);
    EXPECT_EQ(away[2].text, L"无回复信息");
    EXPECT_EQ(away[3].text, L"自定义...");
    // No entry asks for off line.
    std::vector<unsigned> ids;
    for (const auto& e : menu) {
        ids.push_back(e.id);
        for (const auto& c : e.children)
            ids.push_back(c.id);
    }
    for (unsigned id : ids) {
        // The 2 matches the replies above, so 1020 and 1021 count as reply choices.
        const CPresenceChoice c = DecidePresenceChoice(id, 2);
        if (c.action == CPresenceChoice::SET_STATUS) {
            EXPECT_NE(c.status, PRESENCE_OFFLINE) << id;
        }
    }
}

TEST(PresenceMenu, CheckMarkFollowsTheReplyIndex)
{
    struct Case {
        int replies;
        int index;
        int checkedAt;
    };
    // Index -1 marks the entry just after the replies: position 3 with three replies, position 0
    // with none. An index equal to the reply count lands on that same entry.
    const Case cases[] = {
        {3, -1, 3},  // "无回复信息", the fourth entry
        {3, 1, 1},   // the second reply
        {3, 0, 0},
        {0, -1, 0},  // no reply file: the first entry is "无回复信息"
        {3, 3, 3},   // one past the replies is "无回复信息" too
        {3, 7, -1},  // an index no entry has: no mark
        {3, -2, -1},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> replies;
        for (int i = 0; i < c.replies; ++i)
            replies.push_back(L"r" + std::to_wstring(i));
        // The menu is a temporary that lives to the end of the full expression, so the reference
        // from AwayMenu is still valid while CheckedAt reads it.
        EXPECT_EQ(CheckedAt(AwayMenu(BuildPresenceMenu(replies, c.index))), c.checkedAt)
            << c.replies << " replies, index " << c.index;
    }
}

TEST(PresenceMenu, ChoicesTable)
{
    using C = CPresenceChoice;
    struct Case {
        unsigned id;
        CPresenceChoice expected;
    };
    // With three replies the valid reply ids are 1020 to 1022, and the last field is the id less
    // 1020: 1022 gives 2. Plain away (1002) carries -1 instead, and the ids on either side of the
    // range give the default choice.
    const Case cases[] = {
        {0, {}},
        {1004, {C::PROFILE, 0, false, -1}},
        {1005, {C::PICTURE_PAGE, 0, false, -1}},
        {1000, {C::SET_STATUS, PRESENCE_ONLINE, false, -1}},
        {1001, {C::SET_STATUS, PRESENCE_BUSY, false, -1}},
        {1002, {C::SET_STATUS, PRESENCE_AWAY, true, -1}},
        {1003, {C::REPLY_SETTINGS, 0, false, -1}},
        {1006, {C::SET_STATUS, PRESENCE_INVISIBLE, false, -1}},
        {1020, {C::SET_STATUS, PRESENCE_AWAY, true, 0}},
        {1021, {C::SET_STATUS, PRESENCE_AWAY, true, 1}},
        {1022, {C::SET_STATUS, PRESENCE_AWAY, true, 2}},
        // Past the three replies of the menu: not a choice.
        {1023, {}},
        {1019, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecidePresenceChoice(c.id, 3), c.expected) << c.id;
}

TEST(PresenceMenu, UserButtonText)
{
    EXPECT_EQ(UserButtonText(DisplayName(L"小王", L"wang"), L"在线↓"), L"小王[在线↓]");
    // An empty first name falls back to the second one.
    EXPECT_EQ(UserButtonText(DisplayName(L"", L"wang"), L"隐身↓"), L"wang[隐身↓]");
}

}  // namespace
