/*
 * Checks password hashing, the store's accounts, leave words and bulletins, and the loading of
 * seed text, with every database held in memory. The store tests share a fixture that opens a new
 * store and loads the demo seed into it, so the ids and counts they expect come from that seed and
 * no test sees another's changes. The hashing test needs no store. The table of bad seeds runs
 * against an unseeded store and looks at both the error text and what is left behind.
 */
#include <gtest/gtest.h>

#include "DemoSeed.h"
#include "PasswordHasher.h"
#include "SeedLoader.h"
#include "StandinStore.h"

namespace {

TEST(PasswordHasher, VerifiesOnlyTheRightPassword)
{
    CPasswordHash a, b;
    ASSERT_TRUE(CPasswordHasher::Make("alice-demo", 1000, a));
    ASSERT_TRUE(CPasswordHasher::Make("alice-demo", 1000, b));
    // Two hashes of one password differ because each gets its own salt, yet both verify, since the
    // salt is kept in the record.
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.hash, b.hash);
    EXPECT_EQ(a.hash.size(), 32u);
    EXPECT_TRUE(CPasswordHasher::Verify("alice-demo", a));
    EXPECT_TRUE(CPasswordHasher::Verify("alice-demo", b));
    EXPECT_FALSE(CPasswordHasher::Verify("alice-demo ", a));
    EXPECT_FALSE(CPasswordHasher::Verify("", a));
    // Each damage starts from a copy of the good record, so a refusal has one cause. The hash was
    // made with 1000 iterations, so 999 must not match, and a hash cut from 32 to 16 bytes must
    // not pass as a matching prefix.
    CPasswordHash damaged = a;
    damaged.iterations = 999;
    EXPECT_FALSE(CPasswordHasher::Verify("alice-demo", damaged));
    damaged = a;
    damaged.hash.resize(16);
    EXPECT_FALSE(CPasswordHasher::Verify("alice-demo", damaged));
}

class SeededStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(store.Open(":memory:", error)) << error;
        // The store has to be empty before loading, or the counts below would not be those of the
        // seed alone.
        ASSERT_TRUE(store.IsEmpty());
        CSeedLoader seed(store, 1000, "GBK");
        ASSERT_TRUE(seed.LoadText(DemoSeedText(), error)) << error;
    }
    CStandinStore store;
};

TEST_F(SeededStore, DemoOrganisationIsComplete)
{
    EXPECT_FALSE(store.IsEmpty());
    EXPECT_EQ(store.CountAccounts(), 12u);
    EXPECT_TRUE(store.DomainExists("demo"));
    EXPECT_TRUE(store.DomainExists("DEMO"));
    EXPECT_FALSE(store.DomainExists("other"));
    // Parent 0 gives the single top department. The ASSERT stops the test here if the tree has
    // another shape.
    ASSERT_EQ(store.ChildDeparts(0).size(), 1u);
    EXPECT_EQ(store.ChildDeparts(1).size(), 3u);
    EXPECT_EQ(store.GroupsOf(1001).size(), 2u);
    EXPECT_EQ(store.MemberType(1, 1001), "creator");
    EXPECT_EQ(store.MemberType(1, 1002), "manager");
    EXPECT_EQ(store.MemberType(1, 1003), "normal");
    EXPECT_TRUE(store.IsFriend(1002, 1001));  // friendships go both ways
    auto board = store.FindRoom(2);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->pass, "board-demo");
    // Texts travel in GBK: 研发部 is D1D0 B7A2 B2BF there.
    auto depart = store.FindDepart(2);
    ASSERT_TRUE(depart);
    EXPECT_EQ(depart->name, "\xD1\xD0\xB7\xA2\xB2\xBF");
}

TEST_F(SeededStore, AccountsKeepOnlyHashes)
{
    // The lookup ignores the case of the name, so ALICE finds the account seeded as alice.
    auto alice = store.FindAccount("ALICE", "demo");
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->userid, 1001u);
    CPasswordHash hash;
    ASSERT_TRUE(store.GetPasswordHash(1001, hash));
    EXPECT_EQ(hash.hash.find("alice-demo"), std::string::npos);
    EXPECT_TRUE(CPasswordHasher::Verify("alice-demo", hash));
}

TEST_F(SeededStore, LeaveWordsComeOldestFirstAndOnce)
{
    ASSERT_TRUE(store.AddLeaveWord(1002, 1001, 10, "<msg=one>"));
    ASSERT_TRUE(store.AddLeaveWord(1002, 1003, 11, "<msg=two>"));
    CLeaveWord w;
    // Taking a word also removes it. Of the two stored for 1002, the first call gives "one", the
    // second "two", and the third finds nothing and returns false.
    ASSERT_TRUE(store.TakeLeaveWord(1002, w));
    EXPECT_EQ(w.packetText, "<msg=one>");
    EXPECT_EQ(w.fromuid, 1001u);
    ASSERT_TRUE(store.TakeLeaveWord(1002, w));
    EXPECT_EQ(w.packetText, "<msg=two>");
    EXPECT_FALSE(store.TakeLeaveWord(1002, w));
}

TEST_F(SeededStore, RequestsStayUntilAnsweredAnswersGoOnDelivery)
{
    CBulletin request;
    request.touid = 1004;
    request.fromuid = 1001;
    request.type = 1;
    store.AddBulletin(request);
    CBulletin answer;
    answer.touid = 1004;
    answer.fromuid = 1005;
    answer.type = 2;
    store.AddBulletin(answer);
    CBulletin b;
    // Each bulletin is handed out once per round, so a caller can pull until false. ResetDelivered
    // starts a new round, in which the type 1 request shows up again because nobody answered it.
    ASSERT_TRUE(store.NextBulletin(1004, false, b));
    EXPECT_EQ(b.type, 1);
    ASSERT_TRUE(store.NextBulletin(1004, false, b));
    EXPECT_EQ(b.type, 2);
    EXPECT_FALSE(store.NextBulletin(1004, false, b)) << "the pull must end";
    ASSERT_TRUE(store.ResetDelivered(1004));
    ASSERT_TRUE(store.NextBulletin(1004, false, b));
    EXPECT_EQ(b.type, 1) << "an unanswered request comes again at the next sign-in";
    // Taking the request answers it and removes it, so the same call fails the second time.
    EXPECT_TRUE(store.TakeRequest(1004, 1001, 1, 0, b));
    EXPECT_FALSE(store.TakeRequest(1004, 1001, 1, 0, b));
}

// One broken seed: name becomes part of the test's name, and message is a fragment that the error
// text must contain.
struct BadSeed {
    const char* name;
    const char* text;
    const char* message;
};

class BadSeedTable : public ::testing::TestWithParam<BadSeed> {};

TEST_P(BadSeedTable, IsRefusedWholeWithAClearMessage)
{
    CStandinStore store;
    std::string error;
    ASSERT_TRUE(store.Open(":memory:", error));
    CSeedLoader seed(store, 1000, "GBK");
    EXPECT_FALSE(seed.LoadText(GetParam().text, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    // Several cases hold a valid domain and user ahead of the faulty line, so an empty store shows
    // that records read before the fault do not stay either.
    EXPECT_TRUE(store.IsEmpty()) << "nothing of a refused seed stays";
}

// The last argument names each case after its record. These names must be unique and made of
// letters and digits, as gtest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSeedTable,
    ::testing::Values(
        BadSeed{"UserBeforeDomain", "[User 1]\nUserName=a\nPassword=p\n", "[Domain]"},
        BadSeed{"UnknownFriend", "[Domain]\nName=d\n[User 1]\nUserName=a\nPassword=p\nFriends=2\n", "unknown friend"},
        BadSeed{"MissingPassword", "[Domain]\nName=d\n[User 1]\nUserName=a\n", "Password"},
        BadSeed{"BadId", "[Domain]\nName=d\n[User x]\nUserName=a\nPassword=p\n", "id"},
        BadSeed{"UnknownKind", "[Domain]\nName=d\n[Planet 1]\n", "unknown record kind"},
        BadSeed{"GroupMemberUnknown",
                "[Domain]\nName=d\n[User 1]\nUserName=a\nPassword=p\n[Group 1]\nName=g\nCreator=1\nMembers=9\n",
                "member 9"},
        BadSeed{"BadRole",
                "[Domain]\nName=d\n[User 1]\nUserName=a\nPassword=p\n[User 2]\nUserName=b\nPassword=p\n"
                "[Group 1]\nName=g\nCreator=1\nMembers=2:boss\n",
                "role"},
        BadSeed{"NotIni", "[Domain\n", "line 1"}),
    [](const ::testing::TestParamInfo<BadSeed>& info) { return std::string(info.param.name); });

}  // namespace
