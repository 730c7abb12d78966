// The chat and co-browsing of a vodozad between two members, alice (creator
// of room 1) and bob, each with a real server client signed in to the
// stand-in servers in this process and behind a thin room host that does
// what the vodozad room does for the two windows: it completes and sends
// their packets, forwards co-browsing only while its member leads, and hands
// every received chat line and co-browsing command to them.
#include <gtest/gtest.h>

#include <map>

#include "RoomHost.h"
#include "StandinFixture.h"
#include "base/TextConv.h"
#include "chat/ChatLogic.h"
#include "iesync/IESyncModel.h"
#include "interfaces/IIESync.h"

namespace {

using roomtest::kRoom;
using roomtest::RoomHost;

class RoomStandin : public StandinTest {
protected:
    void SetUp() override
    {
        StandinTest::SetUp();
        alice.pages.model = &alice.browse;
        bob.pages.model = &bob.browse;
        alice.leading = true;
        ASSERT_TRUE(Enter(alice, "alice"));
        ASSERT_TRUE(Enter(bob, "bob"));
    }
    void TearDown() override
    {
        for (RoomHost* h : {&alice, &bob})
            if (h->client)
                h->client->Release();
        alice.client = bob.client = nullptr;
        StandinTest::TearDown();
    }
    bool Enter(RoomHost& h, const std::string& user)
    {
        return roomtest::EnterRoom(h, harness, user,
                                   [this](const std::function<bool()>& until) { return Await(until); });
    }
    // A raw packet as a client of that member would send it.
    void SendRaw(RoomHost& h, const char* cmd, std::uint32_t from, std::uint32_t to,
                 std::vector<std::pair<std::string, std::string>> attrs)
    {
        CCmdPacket p("VUD_VODOZAD", cmd, from, to);
        p.PutAttribUL("vodozadid", kRoom);
        for (auto& [k, v] : attrs)
            p.PutAttrib(k, v);
        h.client->SendPacket(p);
    }

    RoomHost alice{1001};
    RoomHost bob{1002};
};

TEST_F(RoomStandin, ChatLinesCarryTheServersTimeAndPrivateOnesWaitForFreeDiscussion)
{
    CChatFormat format{L"Tahoma", 9, 0, 0};
    ASSERT_TRUE(alice.chat.OnSend(L"大家好", format, 0));
    ASSERT_TRUE(Await([&] { return !bob.lines.lines.empty(); }));
    // The stand-in's driven clock answers for "time".
    const std::wstring line = bob.lines.lines.back();
    EXPECT_EQ(line.rfind(L"alice@", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.find(L": ")), L": 大家好");
    EXPECT_NE(line, L"alice@0: 大家好");

    // Chat mode 0: bob's window refuses, and so does the server for a raw
    // client signed in as bob.
    EXPECT_FALSE(bob.chat.OnSend(L"私聊", format, 1001));
    EXPECT_EQ(bob.lines.lines.back(), L"系统提示: 会议没进入自由讨论模式，不支持私聊");
    SendRaw(bob, "VODOZAD_MESSAGE", 1002, 1001, {{"msg", "forged"}});
    ASSERT_TRUE(alice.chat.OnSend(L"marker", format, 1002));
    ASSERT_TRUE(Await([&] { return bob.lines.lines.back().find(L"marker") != std::wstring::npos; }));
    for (const std::wstring& l : alice.lines.lines)
        EXPECT_EQ(l.find(L"forged"), std::wstring::npos);

    // alice opens free discussion: the private line is delivered.
    SendRaw(alice, "SET_CHAT_MODE", 1001, 1001, {{"chatmode", "1"}});
    ASSERT_TRUE(Await([&] { return bob.chatMode == 1; }));
    ASSERT_TRUE(bob.chat.OnSend(L"私聊", format, 1001));
    ASSERT_TRUE(Await([&] { return alice.lines.lines.back().find(L"私聊") != std::wstring::npos; }));
    EXPECT_EQ(alice.lines.lines.back().rfind(L"bob@", 0), 0u);
}

TEST_F(RoomStandin, TheLeadersTabsFollowAtTheMemberAndTheMembersOwnGoNowhere)
{
    alice.browse.Navigate(L"http://a.test/");
    alice.pages.LoadAll();
    ASSERT_TRUE(Await([&] { return bob.browse.Panes().size() == 1; }));
    const std::uint32_t tab = alice.browse.Panes()[0]->numberindex;
    CIESyncPane* at = bob.browse.FindPaneByIndex(tab);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(bob.pages.browsers[0]->loading, L"http://a.test/");
    bob.pages.LoadAll();
    EXPECT_EQ(at->lastUrl, L"http://a.test/");

    // A second tab, shown, then closed.
    alice.browse.Navigate(L"http://b.test/");
    alice.pages.LoadAll();
    ASSERT_TRUE(Await([&] { return bob.browse.Panes().size() == 2; }));
    alice.browse.OnTabClicked(alice.browse.Panes()[1].get());
    ASSERT_TRUE(Await([&] { return bob.browse.ActivePane() == bob.browse.Panes()[1].get(); }));
    alice.browse.CloseCurrentPane();
    ASSERT_TRUE(Await([&] { return bob.browse.Panes().size() == 1 && bob.browse.ActivePane() == at; }));

    // bob's own tab is his alone; a forged command of his is refused by the
    // server.
    bob.browse.Navigate(L"http://mine.test/");
    bob.pages.LoadAll();
    SendRaw(bob, "USER_DATA", 1002, 0,
            {{"subcmd", "COMMAND_IESYNC_DATA"}, {"iesync_cmd", "1"}, {"numberindex", "99"}, {"url", "http://x.test/"}});
    // A marker from alice arrives after anything bob sent before it.
    alice.browse.Navigate(L"http://c.test/");
    alice.pages.LoadAll();
    ASSERT_TRUE(Await([&] { return bob.browse.Panes().size() == 3; }));
    EXPECT_EQ(alice.browse.Panes().size(), 2u);
    EXPECT_EQ(alice.browse.FindPaneByIndex(99), nullptr);
}

}  // namespace
