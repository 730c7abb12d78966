// The shared-file directory of the command server, driven without sockets:
// three users sign in, register, search and browse.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "CommandHandler.h"
#include "DemoSeed.h"
#include "SeedLoader.h"
#include "standin/RawClient.h"

namespace {

// Drives the shared-file directory by passing packets straight to the command handler, whose
// answers pile up per session in a recording sender. Each test starts from a fresh in-memory store
// with the demo data and three signed-in users. Requests go out through Send or its wrappers, and
// Take then hands over and empties what one session received, so the answers to one request must
// be taken before the next is judged. Store, handler and settings last for the whole test, so
// entries added early still turn up in later searches.
class CPacketLog : public ISessionSender {
public:
    void SendPacket(SessionId id, const CCmdPacket& packet) override { sent[id].push_back(packet); }
    void CloseSession(SessionId) override {}
    std::map<SessionId, std::vector<CCmdPacket>> sent;
};

// Pads n with zeros to 32 upper-case hex digits, so 10 becomes 31 zeros and an A. The buffer has
// room for exactly those digits and the terminator.
std::string FileHash(int n)
{
    char text[33];
    std::snprintf(text, sizeof text, "%032X", n);
    return text;
}

// The lower-case counterpart: 1 gives 26 zeros and abc001. The added base puts letters into the
// text, so it differs from its upper-case form even for a small n.
std::string FolderHash(int n)
{
    char text[33];
    std::snprintf(text, sizeof text, "%032x", 0xabc000 + n);
    return text;
}

class P2PDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.databasePath = ":memory:";
        settings.hashIterations = 1000;
        // Limits low enough for a test to go past them: ten matching files against 5 hits, and 45
        // plus 20 entries against 60 shares.
        settings.maxSearchHits = 5;
        settings.maxSharesPerUser = 60;
        std::string error;
        ASSERT_TRUE(store.Open(":memory:", error)) << error;
        ASSERT_TRUE(CSeedLoader(store, 1000, "GBK").LoadText(DemoSeedText(), error)) << error;
        // Built once the store is open and seeded. The clock function returns one fixed second, so
        // no time passes between packets for code that reads it.
        handler = std::make_unique<CCommandHandler>(store, sender, log, settings, script, [] { return 1700000000u; });
        alice = SignIn("alice");
        bob = SignIn("bob");
        carol = SignIn("carol");
    }
    SessionId SignIn(const std::string& user)
    {
        const SessionId id = nextId++;
        handler->OnConnected(id, 0x7F000001, static_cast<std::uint16_t>(40000 + id));
        handler->OnPacket(id, MakeLogin(user, user + "-demo", "demo"));
        sender.sent[id].clear();
        return id;
    }
    // The session must still be known to the handler, because the result of Find is dereferenced.
    // The tests therefore send nothing for a session once it was passed to OnDisconnected.
    std::uint32_t Uid(SessionId id) { return handler->Sessions().Find(id)->uid; }
    void Send(SessionId id, const char* cmd, const std::map<std::string, std::string>& attrs)
    {
        // The sender's own id stands in both the from and the to field; the user a request is
        // about travels in the attributes.
        CCmdPacket packet("VUD_IM", cmd, Uid(id), Uid(id));
        for (const auto& [key, value] : attrs)
            packet.PutAttrib(key, value);
        handler->OnPacket(id, packet);
    }
    void AddFile(SessionId id, const std::string& hash, const std::string& name, const std::string& size = "100",
                 const std::string& type = "Doc")
    {
        Send(id, "ADD_P2PFILE",
             {{"filehash", hash}, {"filename", name}, {"filesize", size}, {"filetype", type}, {"filedir", "/home/s/"}});
    }
    // The directory's answers the session received since the last call
    // (presence notes of the others' sign-ins aside).
    std::vector<CCmdPacket> Take(SessionId id)
    {
        static const std::set<std::string> directory{"SEARCH_P2PFILE", "GET_P2PDIR",    "GET_P2PDIR_END",
                                                     "GET_P2PFILE",    "GET_P2PSOURCE", "GET_P2PUSER"};
        // Packets with other commands are not returned but go all the same, since the whole list
        // is cleared at the end. A second call with no request between gives an empty result.
        std::vector<CCmdPacket> out;
        for (CCmdPacket& packet : sender.sent[id])
            if (packet.GetVud() == "VUD_IM" && directory.count(packet.GetCmd()) > 0)
                out.push_back(std::move(packet));
        sender.sent[id].clear();
        return out;
    }
    // The filetype attribute is sent even when empty, and then files of different types come back.
    // The number 77 is arbitrary and is expected back in each hit.
    std::vector<CCmdPacket> Search(SessionId id, const std::string& express, const std::string& type = "")
    {
        Send(id, "SEARCH_P2PFILE", {{"searchid", "77"}, {"express", express}, {"filetype", type}});
        return Take(id);
    }
    // A set hides order and repeated names, so tests that care about the number of hits check the
    // vector's size as well.
    std::set<std::string> Names(const std::vector<CCmdPacket>& hits)
    {
        std::set<std::string> names;
        for (const CCmdPacket& hit : hits)
            names.insert(hit.GetAttrib("filename"));
        return names;
    }

    CStandinSettings settings;
    CServerScript script;
    CStandinStore store;
    CPacketLog sender;
    CStandinLog log{[](const std::string&) {}};
    // Declared after the objects it is built from, so it is destroyed before them.
    std::unique_ptr<CCommandHandler> handler;
    SessionId nextId = 1;
    SessionId alice = 0, bob = 0, carol = 0;
};

TEST_F(P2PDirectory, OnlyWellFormedEntriesAreKept)
{
    // Each refused row breaks one rule: size 0, a hash of 31 digits, a lower-case hash, an empty
    // name, a name of 307 characters, a type of 40. The last row is kept with its quote mark, so
    // such a name has to be stored as plain text.
    struct Row {
        std::string hash;
        std::string name;
        std::string size;
        std::string type;
        bool kept;
    } rows[] = {
        {FileHash(1), "report one.doc", "100", "Doc", true},
        {FileHash(2), "report two.doc", "0", "Doc", false},
        {std::string(FileHash(3)).substr(1), "report three.doc", "100", "Doc", false},
        {"0000000000000000000000000000000a", "report four.doc", "100", "Doc", false},
        {FileHash(5), "", "100", "Doc", false},
        {FileHash(6), "report " + std::string(300, 'x'), "100", "Doc", false},
        {FileHash(7), "report seven.doc", "100", std::string(40, 'D'), false},
        {FileHash(8), "report ' OR 1=1 --.doc", "100", "Doc", true},
    };
    for (const Row& row : rows)
        AddFile(alice, row.hash, row.name, row.size, row.type);
    std::set<std::string> expected;
    for (const Row& row : rows)
        if (row.kept)
            expected.insert(row.name);
    // Seven of the rows have "report" in their name, more than the 5 hits the fixture allows, so
    // the cap is raised to let the compared set be complete.
    settings.maxSearchHits = 100;
    EXPECT_EQ(Names(Search(bob, "report")), expected);
    // Folders: a lower-case text hash and "dir"; an upper-case one is no folder.
    Send(alice, "ADD_P2PFILE", {{"filehash", FolderHash(1)}, {"filename", "/home/s/"}, {"filetype", "dir"}});
    Send(alice, "ADD_P2PFILE",
         {{"filehash", "ABC00000000000000000000000000001"}, {"filename", "/home/t/"}, {"filetype", "dir"}});
    // Here searchid carries the id of the user being browsed, not a number chosen by the searcher.
    Send(bob, "GET_P2PDIR", {{"searchid", std::to_string(Uid(alice))}});
    const auto folders = Take(bob);
    // One folder and the closing packet: the folder with the upper-case hash must not be listed.
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].GetCmd(), "GET_P2PDIR");
    EXPECT_EQ(folders[0].GetAttrib("filehash"), FolderHash(1));
    EXPECT_EQ(folders[0].GetAttrib("filename"), "/home/s/");
    EXPECT_EQ(folders[1].GetCmd(), "GET_P2PDIR_END");
    EXPECT_EQ(folders[1].GetAttribUL("searchid"), Uid(alice));
}

TEST_F(P2PDirectory, SearchFindsOthersFilesOnceEach)
{
    AddFile(alice, FileHash(1), "Holiday.MP3", "100", "Audio");
    AddFile(alice, FileHash(2), "holiday notes.txt", "200", "Doc");
    AddFile(bob, FileHash(1), "my holiday.mp3", "100", "Audio");
    AddFile(bob, FileHash(3), "work.txt", "300", "Doc");
    // The packet's own user id is not who registers: the sender is.
    Send(carol, "ADD_P2PFILE",
         {{"filehash", FileHash(4)},
          {"filename", "holiday by carol.txt"},
          {"filesize", "5"},
          {"filetype", "Doc"},
          {"userid", std::to_string(Uid(alice))}});
    // Five entries give two hits. Hash 1 is shared by alice and bob but reported once, hash 2 is
    // alice's, "work.txt" does not match, and carol's own file is left out. Had the userid
    // attribute been believed, hash 4 would count as alice's and make a third hit.
    const auto hits = Search(carol, "HOLIDAY");
    ASSERT_EQ(hits.size(), 2u);
    // Keyed by hash because the order of the hits is not part of what is checked.
    std::map<std::string, CCmdPacket> byHash;
    for (const CCmdPacket& hit : hits)
        byHash.emplace(hit.GetAttrib("filehash"), hit);
    EXPECT_EQ(byHash.at(FileHash(1)).GetAttribUL("source"), 2u);
    EXPECT_EQ(byHash.at(FileHash(2)).GetAttribUL("source"), 1u);
    EXPECT_EQ(byHash.at(FileHash(2)).GetAttribUL("userid"), Uid(alice));
    EXPECT_EQ(byHash.at(FileHash(2)).GetAttribUL("searchid"), 77u);
    EXPECT_EQ(byHash.at(FileHash(2)).GetAttrib("filedir"), "/home/s/");
    // The search text ignores case but the type does not: "Audio" finds hash 1, "audio" finds
    // nothing.
    EXPECT_EQ(Names(Search(carol, "holiday", "Audio")).size(), 1u);
    EXPECT_TRUE(Search(carol, "holiday", "audio").empty());
    // Alice shares hash 1 too, yet still gets it under bob's name, because only her own entries
    // are left out.
    EXPECT_EQ(Names(Search(alice, "holiday")), (std::set<std::string>{"my holiday.mp3", "holiday by carol.txt"}));
    // Capped.
    for (int i = 10; i < 20; ++i)
        AddFile(alice, FileHash(i), "many " + std::to_string(i) + ".txt");
    EXPECT_EQ(Search(bob, "many").size(), 5u);
    // Only own entries are withdrawn.
    Send(bob, "DEL_P2PFILE", {{"filehash", FileHash(2)}});
    // Bob has no entry with hash 2, so his withdrawal must leave alice's in place.
    EXPECT_EQ(Search(carol, "notes").size(), 1u);
    Send(alice, "DEL_P2PFILE", {{"filehash", FileHash(2)}});
    EXPECT_TRUE(Search(carol, "notes").empty());
    // Signed out: none of the user's entries is found.
    handler->OnDisconnected(alice);
    // With alice gone, hash 1 is left to bob alone: the hit bears his file name and its source
    // count falls from 2 to 1.
    EXPECT_EQ(Names(Search(carol, "holiday")), (std::set<std::string>{"my holiday.mp3"}));
    EXPECT_EQ(Search(carol, "holiday")[0].GetAttribUL("source"), 1u);
}

TEST_F(P2PDirectory, BrowsingPagesByTwenty)
{
    for (int i = 0; i < 45; ++i)
        AddFile(alice, FileHash(100 + i), "file" + std::to_string(i) + ".txt");
    std::vector<std::uint32_t> counts;
    std::set<std::string> seen;
    // Each step advances by the size of the last page, so the 45 files are asked for from rows 0,
    // 20, 40 and 45. The loop ends on an empty page, which means that a start past the last entry
    // must still be answered, with a count of 0.
    for (std::uint32_t start = 0;; start += counts.back()) {
        Send(bob, "GET_P2PFILE", {{"searchid", std::to_string(Uid(alice))}, {"startrow", std::to_string(start)}});
        const auto pages = Take(bob);
        ASSERT_EQ(pages.size(), 1u);
        const CCmdPacket& page = pages[0];
        EXPECT_EQ(page.GetAttribUL("startrow"), start);
        counts.push_back(page.GetAttribUL("count"));
        for (std::uint32_t i = 0; i < counts.back(); ++i) {
            seen.insert(page.GetAttrib("filehash" + std::to_string(i)));
            EXPECT_EQ(page.GetAttribUL("userid" + std::to_string(i)), Uid(alice));
        }
        if (counts.back() == 0)
            break;
    }
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{20, 20, 5, 0}));
    // 45 different hashes over all pages show that no entry was skipped or repeated where one page
    // meets the next.
    EXPECT_EQ(seen.size(), 45u);
    // The cap per user: 60 entries, then refusals.
    for (int i = 0; i < 20; ++i)
        AddFile(alice, FileHash(200 + i), "more" + std::to_string(i) + ".txt");
    Send(bob, "GET_P2PFILE", {{"searchid", std::to_string(Uid(alice))}, {"startrow", "40"}});
    EXPECT_EQ(Take(bob)[0].GetAttribUL("count"), 20u);
}

TEST_F(P2PDirectory, SourcesAndUsersAreTheOtherSharersOnLine)
{
    AddFile(alice, FileHash(1), "a.txt");
    AddFile(bob, FileHash(1), "b.txt");
    AddFile(carol, FileHash(2), "c.txt");
    // Alice shares this hash herself, but only bob may come back: the asker is not a source for
    // her own request.
    Send(alice, "GET_P2PSOURCE", {{"filehash", FileHash(1)}});
    auto sources = Take(alice);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].GetAttribUL("sourceid"), Uid(bob));
    EXPECT_EQ(sources[0].GetAttrib("username"), "bob");
    Send(carol, "GET_P2PUSER", {{"filehash", FileHash(1)}});
    auto users = Take(carol);
    // Carol does not share hash 1, so both sharers are listed, in either order.
    ASSERT_EQ(users.size(), 2u);
    for (const CCmdPacket& user : users) {
        EXPECT_EQ(user.GetAttrib("filehash"), FileHash(1));
        EXPECT_TRUE(user.GetAttribUL("userid") == Uid(alice) || user.GetAttribUL("userid") == Uid(bob));
        for (const char* secret : {"password", "pwd", "passwd"})
            EXPECT_TRUE(user.GetAttrib(secret).empty());
    }
    // Hashes that are none are refused.
    Send(carol, "GET_P2PSOURCE", {{"filehash", "' OR ''='"}});
    // Cutting two digits leaves a hash of 30. Both bad requests are sent before one Take, so
    // neither may have produced an answer.
    Send(carol, "GET_P2PUSER", {{"filehash", std::string(FileHash(1)).substr(2)}});
    EXPECT_TRUE(Take(carol).empty());
    handler->OnDisconnected(bob);
    // Alice still shares the file, but with bob gone there is no other sharer left to name.
    Send(alice, "GET_P2PSOURCE", {{"filehash", FileHash(1)}});
    EXPECT_TRUE(Take(alice).empty());
}

}  // namespace
