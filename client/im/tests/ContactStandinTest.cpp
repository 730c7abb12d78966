// The contact dialogs' server side against the stand-in servers in this
// process: the remark page's requests and file through a real session
// manager, the own profile's "SET_INFO" through raw clients and the next
// sign-in, and "who is online" paging.
#include <filesystem>
#include <fstream>

#include "ImSessions.h"
#include "im/LocalUserProfile.h"
#include "im/UserRemarkEditor.h"
#include "standin/RawClient.h"

namespace {

// A user whose remark answers reach an editor, counted.
class CRemarkUser : public CImUser {
public:
    using CImUser::CImUser;
    // Passes the answer to the session manager first and then to the editor, if a test has set
    // one. It counts every answer, whichever user it is about, so a test can tell whether a second
    // request went out.
    void OnMemo(std::uint32_t userid, CCmdPacket& packet) override
    {
        ++memoAnswers;
        imc.OnMemo(userid, packet);
        if (editor)
            editor->OnMemo(userid, packet);
    }
    int memoAnswers = 0;
    // Not owned. A test that makes a second editor must point this at it, or answers keep going to
    // the first.
    CUserRemarkEditor* editor = nullptr;
};

class ContactStandin : public ImSessions {
protected:
    // Returns a user that is ready for friend lookups. It uses EXPECT because gtest's ASSERT
    // macros need a function returning void, so a failed sign-in is recorded and the test goes on.
    CRemarkUser& SignedInRemarkUser(const std::string& name)
    {
        auto user = std::make_unique<CRemarkUser>(loop);
        // Taken before the move below. It stays valid because the vector owns the user through a
        // pointer, and growing the vector does not move the user itself.
        CRemarkUser& u = *user;
        users.push_back(std::move(user));
        EXPECT_TRUE(SignIn(u, name)) << name;
        // The tests dereference the results of FindFriendRecord directly, which needs the list to
        // be complete.
        EXPECT_TRUE(Pump([&] { return u.imc.IsFriendListComplete(); })) << name;
        // The editor saves its file in this folder; the test of a failing write removes it again.
        std::filesystem::create_directories(WCS2UTF8(u.host.folder) + "tqa_user_remark");
        return u;
    }
    // Reads a profile back from the server as a search result. The result is empty when no answer
    // comes, so callers assert it before use. As the answer follows earlier packets of the same
    // session, it also shows that those have been handled.
    std::optional<CCmdPacket> Found(CRawClient& client, const std::string& username)
    {
        CCmdPacket search("VUD_IM", "SEARCH_FRIEND", 0, 0);
        search.PutAttrib("type", "exact");
        search.PutAttrib("username", username);
        search.PutAttribUL("startrow", 0);
        search.PutAttribUL("rowcount", 10);
        client.SendPacket(search);
        return client.WaitFor("VUD_IM", "SEARCH_FRIEND");
    }
    // Tries a sign-in and gives the server's result code; 0 means accepted.
    std::optional<std::uint16_t> Login(const std::string& name, const std::string& password)
    {
        return harness.LoginCode(name, password, CStandinHarness::DemoDomain());
    }
};

}  // namespace

TEST_F(ContactStandin, RemarksAskTheServerOnceThenLiveInTheFile)
{
    CRemarkUser& alice = SignedInRemarkUser("alice");
    const std::uint32_t bob = Uid("bob");
    CCmdPacket stored;
    stored.PutAttrib("musermemo", PW2A(L"服务器上的备注"));
    stored.PutAttrib("muserphone", "010-1");
    // Stored before the editor exists, so the server has notes while there is no local file. That
    // is the state in which Fill must ask.
    alice.imc.SetMemo(bob, stored);

    CUserRemarkEditor editor(alice.imc, alice.host.folder, alice.Uid());
    alice.editor = &editor;
    const FRIEND_RECORD* record = alice.imc.GetFriendTree().FindFriendRecord(bob);
    ASSERT_NE(record, nullptr);
    // False means the page has nothing to show yet; the content arrives later through OnMemo.
    EXPECT_FALSE(editor.Fill(*record));  // no file: the server is asked
    ASSERT_TRUE(Pump([&] { return alice.memoAnswers == 1; }));
    EXPECT_EQ(editor.Shown().userRemark, L"服务器上的备注");
    EXPECT_EQ(editor.Shown().tel, L"010-1");
    // An answer about another user is not the page's.
    CCmdPacket other;
    other.PutAttrib("musermemo", "x");
    EXPECT_FALSE(editor.OnMemo(Uid("carol"), other));
    EXPECT_EQ(editor.Shown().userRemark, L"服务器上的备注");

    CUserRemark typed;
    typed.remarkName = L"老鲍";
    // A line break, angle brackets, an ampersand and quotes: characters that a text format might
    // treat as its own. The comparison after the reload below shows that they come back unchanged.
    typed.userRemark = L"两行\n<&\"备注\">";
    ASSERT_TRUE(editor.Save(typed));
    EXPECT_TRUE(std::filesystem::exists(WCS2UTF8(editor.FilePath())));
    // The remark name is alice's name for bob only.
    ASSERT_TRUE(Pump([&] { return alice.imc.GetFriendTree().GetUserDisplayName(bob) == L"老鲍"; }));

    // The next look reads the file and asks nothing.
    CUserRemarkEditor again(alice.imc, alice.host.folder, alice.Uid());
    // If a request did go out by mistake, its answer would reach the editor now being tested.
    alice.editor = &again;
    EXPECT_TRUE(again.Fill(*alice.imc.GetFriendTree().FindFriendRecord(bob)));
    EXPECT_EQ(again.Shown().remarkName, L"老鲍");
    EXPECT_EQ(again.Shown().userRemark, typed.userRemark);
    // A request that is not made can only be seen by watching for a while: the count must stay at
    // the 1 from the first look.
    EXPECT_TRUE(StaysTrue([&] { return alice.memoAnswers == 1; }));

    // The server kept the notes: a raw look at them.
    auto raw = harness.SignIn("carol", CStandinHarness::Demo("carol").password);
    ASSERT_TRUE(raw);
    // Carol asks about bob, the same user alice wrote about. Notes belong to the pair of writer
    // and subject, so the answer must be empty although alice has stored some.
    CCmdPacket ask("VUD_IM", "GET_MEMO", Uid("carol"), bob);
    raw->SendPacket(ask);
    auto answer = raw->WaitFor("VUD_IM", "GET_MEMO");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->GetAttrib("musermemo"), "");  // carol's notes, not alice's

    // An all-empty save sends an empty remark name: bob's own name again.
    ASSERT_TRUE(again.Save(CUserRemark()));
    EXPECT_TRUE(Pump([&] { return alice.imc.GetFriendTree().GetUserDisplayName(bob) == L"鲍勃"; }));
}

TEST_F(ContactStandin, RemarkFileThatCannotBeWrittenSendsButSaysNothing)
{
    CRemarkUser& alice = SignedInRemarkUser("alice");
    // Undoes what SignedInRemarkUser prepared, so the save has no folder to write into.
    std::filesystem::remove_all(WCS2UTF8(alice.host.folder) + "tqa_user_remark");
    CUserRemarkEditor editor(alice.imc, alice.host.folder, alice.Uid());
    alice.editor = &editor;
    EXPECT_FALSE(editor.Fill(*alice.imc.GetFriendTree().FindFriendRecord(Uid("bob"))));
    CUserRemark typed;
    typed.remarkName = L"B";
    // The result tells whether the file was written, not whether the server was told. The new
    // display name below proves that the request went out all the same.
    EXPECT_FALSE(editor.Save(typed));
    EXPECT_TRUE(Pump([&] { return alice.imc.GetFriendTree().GetUserDisplayName(Uid("bob")) == L"B"; }));
}

TEST_F(ContactStandin, OwnProfileChangesOnlyTheSenderAndTheTypedPassword)
{
    std::uint32_t aliceId = 0;
    auto alice = harness.SignIn("alice", "alice-demo", &aliceId);
    ASSERT_TRUE(alice);
    // Only the id and the nickname are filled in. The password stays empty, which in the packet
    // means that it is not to be changed.
    tagUserInfo own;
    own.userid = aliceId;
    own.nickname = PW2A(L"艾丽丝");
    // Untouched password: the profile changes, the password stays.
    CLocalUserProfile p = CLocalUserProfile::FromRecord(own);
    // The line break inside the nickname must survive the way to the server and back.
    p.nickname = L"新名字\r\n第二行";
    p.job = L"研发部";
    CCmdPacket info = p.MakeSetInfo(aliceId);
    // The sender the packet names is not who changes: the session's user is.
    info.SetFromUID(Uid("bob"));
    ASSERT_TRUE(alice->SendPacket(info));
    auto found = Found(*alice, "alice");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetAttrib("nickname"), PW2A(p.nickname));
    EXPECT_EQ(found->GetAttrib("job"), PW2A(L"研发部"));
    // A search result must not carry the password, even when the user looks up the own account.
    EXPECT_EQ(found->GetAttrib("password"), "");
    auto bob = Found(*alice, "bob");
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->GetAttrib("nickname"), PW2A(L"鲍勃"));

    // A text above the registration bound changes nothing.
    CLocalUserProfile longer = p;
    // One text that is too long makes the server refuse the whole packet: the nickname remains the
    // one set before, and the session still answers the search.
    longer.nickname = std::wstring(200, L'x');
    ASSERT_TRUE(alice->SendPacket(longer.MakeSetInfo(aliceId)));
    found = Found(*alice, "alice");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetAttrib("nickname"), PW2A(p.nickname));
    // Two profile packets without a typed password have gone out by now, and the old password must
    // still be accepted.
    EXPECT_EQ(Login("alice", "alice-demo"), std::optional<std::uint16_t>(0));

    // A typed password: the next sign-in takes it and refuses the old one.
    alice = harness.SignIn("alice", "alice-demo", &aliceId);
    ASSERT_TRUE(alice);
    p.password = L"n3w-secret";
    ASSERT_TRUE(alice->SendPacket(p.MakeSetInfo(aliceId)));
    // The hash is made off the I/O thread; the session's next answer comes
    // after it is stored.
    ASSERT_TRUE(Found(*alice, "alice"));
    // Both checks are needed: the first alone would also pass if the server accepted the new
    // password beside the old one.
    EXPECT_EQ(Login("alice", "n3w-secret"), std::optional<std::uint16_t>(0));
    EXPECT_NE(Login("alice", "alice-demo"), std::optional<std::uint16_t>(0));
}

TEST_F(ContactStandin, WhoIsOnlinePagesThroughVisibleSignedInUsers)
{
    std::uint32_t aliceId = 0;
    auto alice = harness.SignIn("alice", "alice-demo", &aliceId);
    auto bob = harness.SignIn("bob", "bob-demo");
    auto carol = harness.SignIn("carol", "carol-demo");
    ASSERT_TRUE(alice && bob && carol);
    CCmdPacket hide("VUD_IM", "UPDATE_USER_STATUS", 0, 0);
    // Status 0 makes carol invisible while she stays signed in. Waiting for the answer below
    // ensures the server has applied it before alice searches.
    hide.PutAttribUC("status", 0);
    ASSERT_TRUE(carol->SendPacket(hide));
    ASSERT_TRUE(carol->WaitFor("VUD_IM", "UPDATE_USER_STATUS"));
    // Asks for one row from the given start and collects names until 300 pass without a further
    // answer. Reading to the end matters: a leftover answer would be taken for part of the next
    // page.
    auto page = [&](std::uint32_t start) {
        CCmdPacket search("VUD_IM", "SEARCH_FRIEND", aliceId, 0);
        // The request sends this value literally, so its spelling must stay as it is.
        search.PutAttrib("type", "radom");
        search.PutAttribUL("startrow", start);
        search.PutAttribUL("rowcount", 1);
        alice->SendPacket(search);
        std::vector<std::string> names;
        while (auto p = alice->WaitFor("VUD_IM", "SEARCH_FRIEND", 300))
            names.push_back(p->GetAttrib("username"));
        return names;
    };
    // The searching user is listed too. With one row per page, row 0 is alice and row 1 is bob, so
    // row 2 would be carol if she were visible.
    EXPECT_EQ(page(0), std::vector<std::string>{"alice"});
    EXPECT_EQ(page(1), std::vector<std::string>{"bob"});
    EXPECT_EQ(page(2), std::vector<std::string>{});  // carol is invisible
}

namespace {

// Writes each call to a log shared with the test, which fixes the order of calls across several
// cards. The log is held by reference and must outlive the card. CloseView only logs; it does not
// call the closed callback.
class CFakeCard : public ICardView {
public:
    CFakeCard(std::uint32_t uid, std::vector<std::string>& log) : m_uid(uid), m_log(log) {}
    std::uint32_t GetUserId() const override { return m_uid; }
    void SetPicture(const std::wstring& path) override { m_log.push_back("picture " + WCS2UTF8(path)); }
    void CloseView() override { m_log.push_back("close " + std::to_string(m_uid)); }

private:
    std::uint32_t m_uid;
    std::vector<std::string>& m_log;
};

class CFakeInfoView : public IUserInfoView {
public:
    explicit CFakeInfoView(std::vector<std::string>& log) : m_log(log) {}
    void ShowUser(const tagUserInfo& user) override { m_log.push_back("show " + user.username); }
    void OnMemo(std::uint32_t userid, const CCmdPacket&) override { m_log.push_back("memo " + std::to_string(userid)); }
    void CloseView() override { m_log.push_back("close view"); }

private:
    std::vector<std::string>& m_log;
};

}  // namespace

TEST_F(ContactStandin, OneCardAndOneUserInformationWindowAtATime)
{
    CRemarkUser& alice = SignedInRemarkUser("alice");
    std::vector<std::string> log;
    std::vector<std::unique_ptr<CFakeCard>> cards;
    std::function<void()> cardClosed;
    // Keeps the callback so that the test can play a card closing itself. Closed cards stay in the
    // vector, so the pointers handed out remain valid for the whole test.
    alice.imc.SetCardViewFactory([&](const tagUserInfo& user, int x, int y, std::function<void()> closed) {
        log.push_back("card " + user.username + " " + std::to_string(x) + "," + std::to_string(y));
        cardClosed = std::move(closed);
        cards.push_back(std::make_unique<CFakeCard>(user.userid, log));
        return cards.back().get();
    });
    // Copies, so the test does not depend on the records staying in place in the friend tree.
    const tagUserInfo bob = *alice.imc.GetFriendTree().FindFriendRecord(Uid("bob"));
    const tagUserInfo carol = *alice.imc.GetFriendTree().FindFriendRecord(Uid("carol"));
    alice.imc.ShowUserCard(bob, 10, 20);
    alice.imc.ShowUserCard(bob, 30, 40);  // the same user: the card stays
    alice.imc.ShowUserCard(carol, 50, 60);
    // The second call for bob leaves no trace, while carol's closes bob's card before her own is
    // made.
    EXPECT_EQ(log, (std::vector<std::string>{"card bob 10,20", "close 1002", "card carol 50,60"}));
    cardClosed();  // the card closed itself
    EXPECT_FALSE(alice.imc.IsCardOpen());
    // The same user again, but unlike bob's second call this one makes a card, because the
    // callback has told the manager that none is open.
    alice.imc.ShowUserCard(carol, 1, 2);
    EXPECT_EQ(log.back(), "card carol 1,2");

    log.clear();
    std::unique_ptr<CFakeInfoView> view;
    int made = 0;
    alice.imc.SetUserInfoViewFactory([&](std::function<void()>) {
        ++made;
        view = std::make_unique<CFakeInfoView>(log);
        return view.get();
    });
    tagUserInfo copy = bob;
    alice.imc.ShowUserInfo(copy);
    alice.imc.ShowUserInfoById(Uid("carol"));
    alice.imc.ShowUserInfoById(4242);  // nobody: nothing
    // Carol was shown in the window made for bob; the factory ran once.
    EXPECT_EQ(made, 1);
    // The answer travels from the server through CRemarkUser::OnMemo and the session manager to
    // the open view, which logs it as "memo 1002". No editor is set here.
    alice.imc.GetMemo(Uid("bob"));
    ASSERT_TRUE(Pump([&] { return alice.memoAnswers == 1; }));
    alice.imc.Stop();
    EXPECT_EQ(log, (std::vector<std::string>{"show bob", "show carol", "memo 1002", "close view"}));
    EXPECT_FALSE(alice.imc.IsUserInfoOpen());
    EXPECT_TRUE(alice.imc.IsCardOpen());  // logging out leaves the card alone
    // Makes the manager forget the card. The cards are locals and end with this test, while alice
    // belongs to the fixture and lives longer.
    cardClosed();
}

TEST_F(ContactStandin, TotalCountReachesTheListener)
{
    CRemarkUser& alice = SignedInRemarkUser("alice");
    // The returned reference is not needed; the fixture keeps bob signed in, which makes the
    // online count 2.
    SignedInRemarkUser("bob");
    // Empty until the listener runs, so an answer of zeros could not be mistaken for no answer.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> counts;
    alice.imc.SetTotalCountListener([&](std::uint32_t total, std::uint32_t online) { counts.emplace(total, online); });
    alice.imc.RequestTotalCount();
    ASSERT_TRUE(Pump([&] { return counts.has_value(); }));
    // The total covers all demo accounts, whether signed in or not.
    EXPECT_EQ(counts->first, static_cast<std::uint32_t>(CStandinHarness::DemoAccounts().size()));
    EXPECT_EQ(counts->second, 2u);
}
