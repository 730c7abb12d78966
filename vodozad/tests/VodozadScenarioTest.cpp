// Three members hold a meeting in 研发周会 through the stand-in: each with a
// real server client and the room engine behind a noting view.
#include <gtest/gtest.h>

#include "vodozad/testing/VodozadScenario.h"

namespace {

constexpr std::uint32_t kAlice = 1001;
constexpr std::uint32_t kBob = 1002;
constexpr std::uint32_t kCarol = 1003;

class VodozadMeeting : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(room.Start()) << room.Standin().LastError(); }

    CRoomUser& U(const std::string& name) { return room.User(name); }
    bool Knows(const std::string& name, std::uint32_t uid)
    {
        auto members = U(name).engine->GetMemberList();
        return std::find(members.begin(), members.end(), uid) != members.end();
    }

    CVodozadScenario room;
};

TEST_F(VodozadMeeting, ThreeMembersHoldAMeeting)
{
    // alice, the creator, locks the data area on entering and broadcasts.
    ASSERT_TRUE(room.Enter("alice"));
    CVodozadImpl& alice = *U("alice").engine;
    ASSERT_TRUE(room.WaitFor([&] { return alice.IsDataLocked() && alice.IsBroadcastingAudioVideo(kAlice); }));
    EXPECT_TRUE(alice.IsCreator());

    ASSERT_TRUE(room.Enter("bob"));
    ASSERT_TRUE(room.Enter("carol"));
    CVodozadImpl& bob = *U("bob").engine;
    CVodozadImpl& carol = *U("carol").engine;
    ASSERT_TRUE(room.WaitFor([&] {
        return Knows("alice", kBob) && Knows("alice", kCarol) && Knows("bob", kCarol) && Knows("carol", kBob) &&
               Knows("carol", kAlice);
    }));
    // The late joiners learn the room as it runs and receive alice.
    ASSERT_TRUE(room.WaitFor([&] { return carol.IsDataLocked() && carol.IsBroadcastingAudioVideo(kAlice); }));
    EXPECT_TRUE(U("carol").Noted("ReceiveMemberAudioVideo 1001"));
    EXPECT_TRUE(U("carol").Noted("LockWhiteboard 1") || carol.IsDataLocked());

    // carol asks for the floor: only alice is asked, and accepts.
    room.Do("carol", [](CVodozadImpl& e) { e.ApplySpokenMan(); });
    ASSERT_TRUE(room.WaitFor([&] { return U("alice").Noted("ShowRequest 0 1003"); }));
    room.Do("alice", [](CVodozadImpl& e) { e.AcceptSpokenMan(kCarol); });
    ASSERT_TRUE(room.WaitFor(
        [&] { return alice.IsSpokenMan(kCarol) && bob.IsSpokenMan(kCarol) && carol.IsSpokenMan(kCarol); }));
    EXPECT_FALSE(U("bob").Noted("ShowRequest 0 1003"));
    EXPECT_TRUE(U("alice").Noted("ReceiveMemberAudioVideo 1003"));
    EXPECT_TRUE(U("bob").Noted("ReceiveMemberAudioVideo 1003"));
    EXPECT_TRUE(U("carol").Noted("SetLocalAudioSending 1"));

    // alice locks the room: dave is kept out.
    room.Do("alice", [](CVodozadImpl& e) { e.ToggleRoomLock(); });
    ASSERT_TRUE(room.WaitFor([&] { return alice.IsLocked() && bob.IsLocked() && carol.IsLocked(); }));
    EXPECT_FALSE(room.Enter("dave"));
    EXPECT_EQ(U("dave").joinCode, 6);

    // bob, made chair, frees the discussion.
    room.Do("alice", [](CVodozadImpl& e) { e.SetHostMan(kBob); });
    ASSERT_TRUE(room.WaitFor([&] { return bob.IsOwnHostMan() && carol.IsHostMan(kBob); }));
    room.Do("bob", [](CVodozadImpl& e) { e.ToggleChatMode(); });
    ASSERT_TRUE(room.WaitFor([&] { return alice.IsFreeChatMode() && bob.IsFreeChatMode() && carol.IsFreeChatMode(); }));
    EXPECT_TRUE(carol.CanChatPrivately());
    auto kept = room.RoomState();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->chairs, (std::set<std::uint32_t>{kBob}));
    EXPECT_EQ(kept->speakers, (std::set<std::uint32_t>{kCarol}));
    EXPECT_TRUE(kept->lock && kept->datalock);
    EXPECT_EQ(kept->chatmode, 1);

    // bob drops: the others forget him.
    room.Drop("bob");
    ASSERT_TRUE(room.WaitFor([&] { return !Knows("alice", kBob) && !Knows("carol", kBob); }));
    EXPECT_TRUE(U("carol").Noted("CloseMemberAVs 1002"));
    EXPECT_FALSE(carol.IsHostMan(kBob));
    ASSERT_TRUE(room.WaitFor([&] { return room.RoomState() && room.RoomState()->inside.count(kBob) == 0; }));
    EXPECT_TRUE(room.RoomState()->chairs.empty());

    // The room's memory goes with the last member.
    room.Leave("alice");
    room.Leave("carol");
    ASSERT_TRUE(room.WaitFor([&] { return !room.RoomState(); }));
}

}  // namespace
