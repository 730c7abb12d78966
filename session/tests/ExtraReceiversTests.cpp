// The extra receivers' colleague choice and list: the peer never listed,
// contacts without their group left out, a group's check copied to its
// colleagues, the current receivers checked again, and the list taken over.
#include <gtest/gtest.h>

#include "ExtraReceivers.h"
#include "NullDlgMsgNotify.h"

namespace {

class CTree : public IContactTree {
public:
    std::list<tagContactTreeGroup> GetGroups() const override { return groups; }
    std::list<tagContactTreeGroup> groups;
};

tagContactTreeUser Contact(std::uint32_t id, const wchar_t* nick, std::uint32_t group)
{
    tagContactTreeUser c;
    c.user = TestUser(id, L"user", nick, 1);
    c.groupid = group;
    return c;
}

CTree Colleagues()
{
    CTree tree;
    tree.groups.push_back({10, "friends", {Contact(2, L"peer", 10), Contact(3, L"carol", 10), Contact(4, L"", 10)}});
    tree.groups.push_back({20, "work", {Contact(5, L"dave", 20), Contact(6, L"erin", 99)}});
    return tree;
}

std::vector<std::uint32_t> Ids(const std::list<tagUserInfo>& users)
{
    std::vector<std::uint32_t> ids;
    for (const tagUserInfo& u : users)
        ids.push_back(u.userid);
    return ids;
}

TEST(ExtraReceivers, ChoiceListsColleaguesButThePeerAndChecksByGroup)
{
    const CTree tree = Colleagues();
    CMultiUserChoice choice;
    choice.Fill(&tree, 2);
    ASSERT_EQ(choice.Groups().size(), 2u);
    EXPECT_EQ(choice.Groups()[0].contacts.size(), 2u);                            // the peer is not there
    EXPECT_EQ(choice.Groups()[1].contacts.size(), 1u);                            // erin's group 99 is not in the tree
    EXPECT_EQ(ReceiverName(choice.Groups()[0].contacts[1].record.user), "user");  // no nickname

    choice.CheckGroup(10, true);
    choice.CheckUser(5);
    EXPECT_EQ(Ids(choice.GetCheckedUsers()), (std::vector<std::uint32_t>{3, 4, 5}));
    choice.CheckGroup(10, false);
    EXPECT_EQ(Ids(choice.GetCheckedUsers()), (std::vector<std::uint32_t>{5}));
    choice.AddGroup(20, "renamed");
    EXPECT_EQ(choice.Groups()[1].name, "renamed");
    EXPECT_EQ(choice.Groups().size(), 2u);

    CMultiUserChoice none;
    none.Fill(nullptr, 2);
    EXPECT_TRUE(none.Groups().empty());
}

TEST(ExtraReceivers, ListTakesTheChoiceAndIsCheckedAgain)
{
    const CTree tree = Colleagues();
    CMultiUserChoice choice;
    choice.Fill(&tree, 2);
    choice.CheckUser(4);
    choice.CheckUser(3);
    std::list<tagUserInfo> chosen = choice.GetCheckedUsers();
    CReceiverList list;
    list.SetReceivers(chosen);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(list.GetReceiverIds(), (std::vector<std::uint32_t>{3, 4}));

    // Opened again: the current receivers come checked.
    CMultiUserChoice again;
    again.Fill(&tree, 2);
    for (std::uint32_t id : list.GetReceiverIds())
        again.CheckUser(id);
    EXPECT_EQ(Ids(again.GetCheckedUsers()), (std::vector<std::uint32_t>{3, 4}));
    std::list<tagUserInfo> empty;
    list.SetReceivers(empty);
    EXPECT_TRUE(list.Empty());
}

}  // namespace
