// The IM session manager against the stand-in servers in this process: each
// user with the real server client, a recording host, recording session
// windows and a real tqa.db, the headless loop as user-interface loop. A
// message reaches its sender's window and the store, the automatic reply
// answers once, strangers are dropped, offline messages and file notices
// are pulled after login, also when they come before the friend list, and
// windows go at logout.
#include "ImSessions.h"

TEST_F(ImSessions, AMessageOpensOneMinimisedWindowIsStoredAndSoundsOnce)
{
    CImUser& alice = SignedIn("alice");
    CImUser& bob = SignedIn("bob");
    EXPECT_EQ(bob.host.bulletinsMade, 1);
    // The cabinet marks of the application folder are the first file icons.
    ASSERT_NE(bob.imc.GetFileIconList(), nullptr);
    EXPECT_EQ(bob.imc.GetFileIconList()->GetImageCount(), 2);

    CCmdPacket line = ChatLine(PW2A(L"你好，今天开会"));
    alice.imc.SendChatMessage(bob.Uid(), line);
    ASSERT_TRUE(Pump([&] { return bob.windows.ChatCount(alice.Uid()) == 1; }));
    ASSERT_EQ(bob.windows.Count(), 1u);
    const CWindowRecord& w = bob.windows.At(0);
    EXPECT_TRUE(w.minimised);
    EXPECT_EQ(w.peer.username, "alice");
    EXPECT_EQ(w.self.userid, bob.Uid());
    EXPECT_EQ(w.chats[0].GetFromUID(), alice.Uid());
    EXPECT_EQ(w.chats[0].GetAttrib("msg"), PW2A(L"你好，今天开会"));
    ASSERT_EQ(bob.host.sounds.size(), 1u);
    EXPECT_EQ(bob.host.sounds[0], bob.host.folder + L"sound/msg.wav");

    // The second line goes to the same window; the store has both, and the
    // sqlite3 program reads them from the file.
    CCmdPacket second = ChatLine("it's 100%");
    alice.imc.SendChatMessage(bob.Uid(), second);
    ASSERT_TRUE(Pump([&] { return bob.windows.ChatCount(alice.Uid()) == 2; }));
    EXPECT_EQ(bob.windows.Count(), 1u);
    EXPECT_EQ(bob.host.sounds.size(), 2u);
    std::list<tagMsgRecord> stored;
    ASSERT_TRUE(bob.imc.LoadRecentMessages(alice.Uid(), stored, 20));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.front().message, "it's 100%");
    EXPECT_EQ(stored.back().message, PW2A(L"你好，今天开会"));
    EXPECT_EQ(stored.back().fontface, PW2A(L"宋体"));
    EXPECT_EQ(stored.back().fontsize, 10u);
    EXPECT_EQ(bob.store.Sql("select fromid, toid, hex(message), fontcolor, fontflags from res_msg order by uid;"),
              std::to_string(alice.Uid()) + "|" + std::to_string(bob.Uid()) + "|C4E3BAC3A3ACBDF1CCECBFAABBE1|255|1\n" +
                  std::to_string(alice.Uid()) + "|" + std::to_string(bob.Uid()) + "|697427732031303025|255|1\n");

    // Sounds off, either switch: the line is shown without one.
    bob.settings.enableSoundMsg = false;
    CCmdPacket quiet = ChatLine("quiet");
    alice.imc.SendChatMessage(bob.Uid(), quiet);
    ASSERT_TRUE(Pump([&] { return bob.windows.ChatCount(alice.Uid()) == 3; }));
    bob.settings.enableSoundMsg = true;
    bob.settings.enableSound = false;
    alice.imc.SendChatMessage(bob.Uid(), quiet);
    ASSERT_TRUE(Pump([&] { return bob.windows.ChatCount(alice.Uid()) == 4; }));
    EXPECT_EQ(bob.host.sounds.size(), 2u);

    // The friends as the session windows read them, and their presence.
    const std::list<tagContactTreeGroup> tree = bob.imc.GetContactTree()->GetGroups();
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree.front().groupid, 0u);
    std::vector<std::string> names;
    for (const auto& c : tree.front().contacts)
        names.push_back(c.user.username);
    // alice is on line; the others are not, and sort by their narrow display
    // names: "戴夫" (0xB4F7 in GBK) before "卡罗尔" (0xBFA8).
    EXPECT_EQ(names, (std::vector<std::string>{"alice", "dave", "carol"}));
    EXPECT_EQ(bob.imc.GetUserStatus(alice.Uid()), 1);
    EXPECT_EQ(bob.imc.GetUserStatus(Uid("carol")), 0);
    EXPECT_EQ(bob.imc.GetUserStatus(Uid("grace")), 0);
}

TEST_F(ImSessions, TheAutomaticReplyAnswersOnlyWhileAwayAndOnce)
{
    CImUser& alice = SignedIn("alice");
    CImUser& bob = SignedIn("bob");
    struct Row {
        const char* note;
        std::uint8_t status;
        bool enabled;
        int index;
        const char* incomingType;
        int replies;
        const wchar_t* text;
    };
    const std::vector<Row> rows = {
        {"away, first reply", 3, true, 0, "", 1, L"我不在座位上"},
        {"away, last reply", 3, true, 2, "", 1, L"吃饭去了"},
        {"busy", 2, true, 0, "", 0, nullptr},
        {"online", 1, true, 0, "", 0, nullptr},
        {"automatic reply off", 3, false, 0, "", 0, nullptr},
        {"no reply chosen", 3, true, -1, "", 0, nullptr},
        {"index beyond the file", 3, true, 3, "", 0, nullptr},
        {"an automatic reply is never answered", 3, true, 0, "autoreply", 0, nullptr},
    };
    std::size_t received = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        SetStatus(bob, row.status);
        bob.settings.enableAutoReply = row.enabled;
        bob.settings.autoReplyIndex = row.index;
        const int before = AutoReplies(alice, bob.Uid());
        CCmdPacket line = ChatLine(std::string("question ") + row.note, row.incomingType);
        alice.imc.SendChatMessage(bob.Uid(), line);
        ASSERT_TRUE(Pump([&] { return bob.windows.ChatCount(alice.Uid()) == received + 1; }));
        ++received;
        Marker(bob, alice, std::string("marker ") + row.note);
        EXPECT_EQ(AutoReplies(alice, bob.Uid()) - before, row.replies);
        if (row.replies == 1) {
            const CCmdPacket& reply = alice.windows.For(bob.Uid())->chats.end()[-2];
            EXPECT_EQ(reply.GetAttrib("msg"), WCS2UTF8(row.text)) << "the reply travels as UTF-8";
            EXPECT_EQ(reply.GetAttrib("fontface"), "");
        }
    }
    // Bob's store holds what he received, none of his replies.
    EXPECT_EQ(bob.store.Sql("select count(*) from res_msg where fromid = " + std::to_string(bob.Uid()) + ";"), "0\n");
    EXPECT_EQ(bob.store.Sql("select count(*) from res_msg;"), std::to_string(rows.size()) + "\n");
}

TEST_F(ImSessions, TwoClientsAwayDoNotAnswerEachOther)
{
    CImUser& alice = SignedIn("alice");
    CImUser& bob = SignedIn("bob");
    SetStatus(alice, 3);
    SetStatus(bob, 3);
    CCmdPacket hi = ChatLine("hi");
    alice.imc.SendChatMessage(bob.Uid(), hi);
    ASSERT_TRUE(Pump([&] { return AutoReplies(alice, bob.Uid()) == 1; }));
    // A loop would put alice's answer on the wire before her marker.
    Marker(alice, bob, "marker after the reply");
    EXPECT_EQ(bob.windows.ChatCount(alice.Uid()), 2u);
    EXPECT_EQ(AutoReplies(bob, alice.Uid()), 0);
    EXPECT_EQ(AutoReplies(alice, bob.Uid()), 1);
}

TEST_F(ImSessions, AStrangerIsDroppedUntilAWindowIsOpenWithHim)
{
    CImUser& alice = SignedIn("alice");
    CImUser& grace = SignedIn("grace");
    CCmdPacket first = ChatLine("first");
    grace.imc.SendChatMessage(alice.Uid(), first);
    ASSERT_TRUE(Pump([&] { return alice.host.LogCount(L"no session window") == 1; }));
    EXPECT_EQ(alice.windows.Count(), 0u);
    EXPECT_TRUE(alice.host.sounds.empty());
    EXPECT_EQ(alice.store.Sql("select count(*) from res_msg;"), "0\n");

    // A window the user opened with her (as file sharing does) gets her lines.
    tagUserInfo record;
    record.userid = grace.Uid();
    record.username = "grace";
    ASSERT_TRUE(alice.imc.OpenSession(record, 0));
    ASSERT_TRUE(alice.imc.OpenSession(record, 1)) << "the window she has";
    ASSERT_EQ(alice.windows.Count(), 1u);
    EXPECT_FALSE(alice.windows.At(0).minimised);
    CCmdPacket second = ChatLine("second");
    grace.imc.SendChatMessage(alice.Uid(), second);
    ASSERT_TRUE(Pump([&] { return alice.windows.ChatCount(grace.Uid()) == 1; }));
    EXPECT_EQ(LastChat(alice, grace.Uid()), "second");
    EXPECT_EQ(alice.store.Sql("select message from res_msg;"), "second\n");
    EXPECT_EQ(alice.host.sounds.size(), 1u);
}

TEST_F(ImSessions, AFriendsLineWithoutAWindowIsDroppedWithoutSoundOrReply)
{
    CImUser& alice = SignedIn("alice");
    CImUser& bob = SignedIn("bob");
    SetStatus(bob, 3);
    bob.windows.refuse = true;
    CCmdPacket line = ChatLine("hello");
    alice.imc.SendChatMessage(bob.Uid(), line);
    ASSERT_TRUE(Pump([&] { return bob.host.LogCount(L"no session window") == 1; }));
    EXPECT_TRUE(bob.host.sounds.empty());
    EXPECT_EQ(bob.imc.GetSessionWindowCount(), 0u);
    // Bob's marker is the first thing alice hears of him: no reply came.
    bob.windows.refuse = false;
    Marker(bob, alice, "marker");
    EXPECT_EQ(AutoReplies(alice, bob.Uid()), 0);
    EXPECT_EQ(alice.windows.ChatCount(bob.Uid()), 1u);
}

enum class FriendListEnd { First, AfterAStoredMessage, Never };

class OfflineMessages : public ImSessions, public ::testing::WithParamInterface<FriendListEnd> {};

TEST_P(OfflineMessages, AreShownInOrderAtTheNextSignInThenThePullEnds)
{
    CImUser& alice = SignedIn("alice");
    const std::vector<std::string> lines = {PW2A(L"明天开会"), "second", "third > 2"};
    for (const std::string& text : lines) {
        CCmdPacket p = ChatLine(text);
        alice.imc.SendChatMessage(Uid("bob"), p);
    }
    // Her note to herself comes back after the server took the three.
    CCmdPacket note = ChatLine("note");
    alice.imc.SendChatMessage(alice.Uid(), note);
    ASSERT_TRUE(Pump([&] { return alice.windows.ChatCount(alice.Uid()) == 1; }));

    CImUser& bob = NewUser();
    // Late: the friends come after the first stored message; never: their
    // list has no end.
    bob.passFriendList = GetParam() != FriendListEnd::AfterAStoredMessage;
    bob.passFriendEnd = GetParam() != FriendListEnd::Never;
    ASSERT_TRUE(SignIn(bob, "bob"));
    if (GetParam() != FriendListEnd::First) {
        // The first stored message is in before the friend list counts as
        // complete: it waits, and nothing more is asked for meanwhile.
        ASSERT_TRUE(Pump([&] { return bob.leaveWords == 1 && bob.friendEnds == 1; }));
        EXPECT_TRUE(StaysTrue([&] { return bob.leaveWords == 1; }));
        EXPECT_EQ(bob.windows.Count(), 0u);
        if (GetParam() == FriendListEnd::AfterAStoredMessage) {
            bob.ReleaseFriendList();
        } else {
            clock.Advance(CIMCImpl::kFriendListWaitMs - 1);
            loop.RunPending();
            EXPECT_EQ(bob.windows.Count(), 0u);
            clock.Advance(1);
        }
    }
    ASSERT_TRUE(Pump([&] { return bob.windows.Count() == 1 && bob.windows.At(0).offline.size() == 3; }))
        << bob.windows.Count() << " windows, " << bob.leaveWords << " stored messages in, " << bob.host.LogCount(L"")
        << " log lines";
    const CWindowRecord& w = bob.windows.At(0);
    EXPECT_EQ(w.peer.userid, alice.Uid());
    EXPECT_TRUE(w.minimised);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(UTF82ANSI(w.offline[i].second), lines[i]);
        EXPECT_GT(w.offline[i].first, 1600000000u);
    }
    EXPECT_TRUE(StaysTrue([&] { return bob.leaveWords == 3; })) << "the fourth request got no answer";
    std::list<tagMsgRecord> stored;
    ASSERT_TRUE(bob.imc.LoadRecentMessages(alice.Uid(), stored, 10));
    std::vector<std::string> texts;
    for (auto it = stored.rbegin(); it != stored.rend(); ++it)
        texts.push_back(it->message);
    EXPECT_EQ(texts, lines);
    EXPECT_TRUE(bob.host.sounds.empty()) << "stored messages make no sound";
}

INSTANTIATE_TEST_SUITE_P(FriendList, OfflineMessages,
                         ::testing::Values(FriendListEnd::First, FriendListEnd::AfterAStoredMessage,
                                           FriendListEnd::Never),
                         [](const auto& info) {
                             switch (info.param) {
                             case FriendListEnd::First:
                                 return "ComesFirst";
                             case FriendListEnd::AfterAStoredMessage:
                                 return "ComesAfterAStoredMessage";
                             default:
                                 return "NeverComes";
                             }
                         });

TEST_F(ImSessions, OfflineFileNoticesOfFlagZeroAreShownAndThePullGoesOn)
{
    CImUser& bob = SignedIn("bob");
    CRecordingClient recorder;
    bob.host.client = &recorder;
    struct Row {
        std::uint8_t flag;
        std::size_t notices;
    };
    std::size_t requests = 0;
    for (const Row row : {Row{0, 1}, Row{1, 1}, Row{0, 2}}) {
        CCmdPacket notice("VUD_IM", "GET_OFFLINE_FILE", Uid("alice"), bob.Uid());
        notice.PutAttribUC("flag", row.flag);
        notice.PutAttrib("filename", PW2A(L"计划.doc"));
        ASSERT_TRUE(harness.Server().PushPacket(bob.Uid(), notice));
        ++requests;
        ASSERT_TRUE(Pump([&] { return recorder.sent.size() == requests; })) << int(row.flag);
        const CCmdPacket& next = recorder.sent.back();
        EXPECT_EQ(next.GetVud(), "VUD_IM");
        EXPECT_EQ(next.GetCmd(), "GET_OFFLINE_FILE");
        EXPECT_EQ(next.GetFromUID(), bob.Uid());
        EXPECT_EQ(next.GetToUID(), 0u);
        const CWindowRecord* w = bob.windows.For(Uid("alice"));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->minimised);
        EXPECT_EQ(w->notices.size(), row.notices);
    }
    EXPECT_EQ(bob.windows.For(Uid("alice"))->notices.back().GetAttrib("filename"), PW2A(L"计划.doc"));
    bob.host.client = bob.client;
}

TEST_F(ImSessions, StopReleasesEveryWindowAndClosesTheStore)
{
    CImUser& bob = SignedIn("bob");
    for (std::uint32_t id = 5001; id <= 5010; ++id) {
        tagUserInfo peer;
        peer.userid = id;
        ASSERT_TRUE(bob.imc.OpenSession(peer, 1));
    }
    EXPECT_EQ(bob.imc.GetSessionWindowCount(), 10u);
    bob.imc.CloseDlgMsg(6000);
    EXPECT_EQ(bob.imc.GetSessionWindowCount(), 10u);
    bob.imc.CloseDlgMsg(5001);
    EXPECT_EQ(bob.windows.Released(), 1u);
    EXPECT_EQ(bob.imc.FindSessionWindow(5001), nullptr);

    bob.imc.Stop();
    EXPECT_EQ(bob.windows.Released(), 10u);
    EXPECT_EQ(bob.imc.GetSessionWindowCount(), 0u);
    EXPECT_EQ(bob.host.bulletinsDestroyed, 1);
    EXPECT_FALSE(bob.imc.SaveMessage(1, 2, "2024-05-01 08:00:00", "after logout", "Tahoma", 9, 0, 0));
    EXPECT_EQ(bob.imc.GetFriendTree().GetFriendCount(), 0u);
    // Stopped, a friend's line finds no friend and no window.
    CCmdPacket late = ChatLine("late");
    bob.imc.OnMessage(Uid("alice"), late);
    EXPECT_EQ(bob.windows.Count(), 10u);
}

TEST_F(ImSessions, StartWithoutAStoreAsksForNothing)
{
    CImUser& bob = NewUser();
    std::filesystem::remove(bob.store.Path());
    CRecordingClient recorder;
    bob.host.client = &recorder;
    EXPECT_FALSE(bob.imc.Start());
    EXPECT_FALSE(std::filesystem::exists(bob.store.Path()));
    EXPECT_FALSE(recorder.Has("FetchFriendList"));
    EXPECT_FALSE(recorder.Has("FetchFriendGroupList"));
    EXPECT_EQ(bob.host.bulletinsMade, 0);
    bob.imc.Stop();
    EXPECT_EQ(bob.host.bulletinsDestroyed, 0);
    bob.host.client = bob.client;
}

TEST_F(ImSessions, RelayGettersWithoutAServerClientNameNoRelay)
{
    CImUser& bob = SignedIn("bob");
    std::uint32_t ip[3];
    std::uint16_t port = 0;
    IDlgMsgNotify& notify = bob.imc;
    ASSERT_TRUE(Pump([&] { return notify.GetFirstSendMCU(ip[0], ip[1], ip[2], port) == 0; }));
    EXPECT_EQ(ip[0], 0x7F000001u);
    EXPECT_EQ(port, harness.RelayPort(bob.Uid())) << "the endpoint of its session";
    EXPECT_EQ(bob.imc.GetNatIP(), "127.0.0.1");

    bob.host.client = nullptr;
    using Getter = std::function<int(std::uint32_t&, std::uint32_t&, std::uint32_t&, std::uint16_t&)>;
    const std::vector<Getter> getters = {
        [&](auto& a, auto& b, auto& c, auto& p) { return notify.GetFirstRecvMCU(a, b, c, p); },
        [&](auto& a, auto& b, auto& c, auto& p) { return notify.GetNextRecvMCU(0, a, b, c, p); },
        [&](auto& a, auto& b, auto& c, auto& p) { return notify.GetFirstSendMCU(a, b, c, p); },
        [&](auto& a, auto& b, auto& c, auto& p) { return notify.GetNextSendMCU(0, a, b, c, p); },
    };
    for (const Getter& get : getters) {
        ip[0] = ip[1] = ip[2] = 0xDEADBEEF;
        port = 7;
        EXPECT_EQ(get(ip[0], ip[1], ip[2], port), -1);
        EXPECT_EQ(ip[0] | ip[1] | ip[2], 0u);
        EXPECT_EQ(port, 0);
    }
    EXPECT_EQ(bob.imc.GetNatIP(), "");
    bob.host.client = bob.client;
}

// What a hostile or broken peer can put in front of the manager: each kind
// dropped and logged once, or shown and stored whole.
TEST_F(ImSessions, BadMessagesAreDroppedOnceLoggedOrStoredWhole)
{
    CImUser& bob = SignedIn("bob");
    const std::uint32_t alice = Uid("alice");
    auto message = [&](std::uint32_t from, const std::string* text) {
        CCmdPacket p("VUD_IM", "MESSAGE", from, bob.Uid());
        if (text)
            p.PutAttrib("msg", *text);
        return p;
    };
    const std::string plain = "plain";
    const std::string withNul("a\0b", 3);
    const std::string badGbk("\xff\xfe\x81", 3);
    struct Row {
        const char* note;
        CCmdPacket packet;
        const wchar_t* logged;  // null: shown
    };
    CCmdPacket noReceiver("VUD_FS_IM", "UPLOAD_ACK", alice, bob.Uid());
    const std::vector<Row> rows = {
        {"no sender", message(0, &plain), L"without a sender"},
        {"no text", message(alice, nullptr), L"without text"},
        {"a file-server reply without dstid", noReceiver, L"without a receiver"},
        {"text that is no GBK", message(alice, &badGbk), nullptr},
    };
    for (const Row& row : rows)
        for (int twice = 0; twice < 2; ++twice)
            ASSERT_TRUE(harness.Server().PushPacket(bob.Uid(), row.packet)) << row.note;
    // On the wire a NUL ends the packet's text, and with it the line and
    // every attribute after it: nothing of it is shown.
    ASSERT_TRUE(harness.Server().PushPacket(bob.Uid(), message(alice, &withNul)));
    const std::string end = "end";
    ASSERT_TRUE(harness.Server().PushPacket(bob.Uid(), message(alice, &end)));
    // The file-server reply is looked at on the UI thread, where it may
    // come after the last line.
    ASSERT_TRUE(Pump([&] {
        for (const Row& row : rows)
            if (row.logged && bob.host.LogCount(row.logged) == 0)
                return false;
        return LastChat(bob, alice) == end;
    }));
    for (const Row& row : rows) {
        if (row.logged) {
            EXPECT_EQ(bob.host.LogCount(row.logged), 1) << row.note;
        }
    }
    EXPECT_EQ(bob.windows.ChatCount(alice), 3u);
    EXPECT_EQ(bob.store.Sql("select hex(message) from res_msg order by uid;"), "FFFE81\nFFFE81\n656E64\n");

    // A line holding a NUL that reaches the manager some other way is
    // dropped too, never stored in part.
    CCmdPacket direct = message(alice, &withNul);
    for (int twice = 0; twice < 2; ++twice)
        bob.imc.OnMessage(alice, direct);
    EXPECT_EQ(bob.host.LogCount(L"holding a NUL"), 1);
    EXPECT_EQ(bob.windows.ChatCount(alice), 3u);
}

TEST_F(ImSessions, AMessageAtTheFrameCapIsStoredWhole)
{
    CImUser& bob = SignedIn("bob");
    const std::uint32_t alice = Uid("alice");
    CCmdPacket probe("VUD_IM", "MESSAGE", alice, bob.Uid());
    probe.PutAttrib("msg", "x");
    char* data = nullptr;
    const std::uint32_t probeLength = probe.GetData(&data);
    delete[] data;
    const std::size_t cap = 64u * 1024u * 1024u;
    CCmdPacket big("VUD_IM", "MESSAGE", alice, bob.Uid());
    big.PutAttrib("msg", std::string(cap - (probeLength - 1), 'x'));
    ASSERT_TRUE(harness.Server().PushPacket(bob.Uid(), big));
    ASSERT_TRUE(Pump([&] { return bob.windows.ChatCount(alice) == 1; }, 30000));
    EXPECT_EQ(bob.store.Sql("select length(message) from res_msg;"), std::to_string(cap - (probeLength - 1)) + "\n");
}

// Replies of the file server come on the network thread while the user
// opens and closes the window: each reaches a live window on the
// user-interface thread, or none.
TEST_F(ImSessions, FileServerRepliesRacingACloseReachOnlyLiveWindows)
{
    CImUser& bob = NewUser();
    tagUserInfo peer;
    peer.userid = 7001;
    std::atomic<bool> done{false};
    std::thread network([&] {
        CCmdPacket reply("VUD_FS_IM", "UPLOAD_ACK", 0, 0);
        reply.PutAttribUL("dstid", peer.userid);
        for (int i = 0; i < 3000; ++i)
            bob.imc.OnFileShareIMCommand(reply);
        done = true;
    });
    while (!done) {
        ASSERT_TRUE(bob.imc.OpenSession(peer, 1));
        loop.RunPending();
        bob.imc.CloseDlgMsg(peer.userid);
        loop.RunPending();
    }
    network.join();
    ASSERT_TRUE(bob.imc.OpenSession(peer, 1));
    loop.RunPending();
    int replies = 0;
    for (std::size_t i = 0; i < bob.windows.Count(); ++i) {
        replies += bob.windows.At(i).fileServerReplies;
        EXPECT_EQ(bob.windows.At(i).repliesOffThread, 0);
    }
    EXPECT_GT(replies, 0);
    EXPECT_LE(replies, 3000);
}
