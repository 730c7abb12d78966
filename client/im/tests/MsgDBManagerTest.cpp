// The message store on a real tqa.db made from the shipped schema, checked
// with the sqlite3 program: texts come back as stored, one-to-one and group
// lines stay apart, a line to several receivers is all or nothing, the
// readers page and the searches match GBK text literally.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "MessageStoreFile.h"
#include "MsgTextMatch.h"
#include "base/TextConv.h"
#include "im/MsgDBManager.h"

namespace {

// The store and the matcher work on GBK bytes, so Chinese literals go through PW2A first: 开会
// becomes the four bytes BF AA BB E1.
std::string Gbk(const std::wstring& text)
{
    return PW2A(text);
}

// Scratch paths are narrow strings while the store's Open takes a wide one.
std::wstring Wide(const std::string& path)
{
    return FSPath2WCS(path);
}

// gtest builds a new fixture for each test, so a test starts with an empty store in its own
// folder, and the uids it sees depend on its own inserts alone.
class MessageStore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store.Open(Wide(file.Path()))); }

    // One line with a face, size, colour and flags of its own.
    bool Put(std::uint32_t from, std::uint32_t to, const std::string& text, int isgroup = 0)
    {
        // Counting before the insert makes the first line n = 1: time 08:00:11, size 10, colour
        // 0x0000FF01, flags 1. Starting the seconds at 11 keeps them two digits wide, and they
        // stay a real time up to n = 49; the flags wrap to 0 at n = 16.
        ++n;
        return store.Insert(from, to, "2024-05-01 08:00:" + std::to_string(10 + n), text, Gbk(L"宋体"), 9 + n,
                            0x0000FF00u + n, n & 15, isgroup);
    }
    std::vector<std::string> Texts(const std::list<tagMsgRecord>& rows)
    {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r.message);
        return out;
    }
    // The whole conversation, as the history list reads it.
    std::vector<std::string> Conversation(std::uint32_t a, std::uint32_t b)
    {
        // Each uid read becomes the lower bound of the next call, so the loop ends only because
        // the reader returns rows with a uid above "after" and false when none is left.
        std::list<tagMsgRecord> rows;
        tagMsgRecord r;
        for (std::uint32_t after = 0; store.NextConversationLine(after, a, b, r); after = r.uid)
            rows.push_back(r);
        return Texts(rows);
    }
    std::vector<std::string> Search(const std::wstring& keyword, int group = 0)
    {
        // A failed search is reported here without stopping the test; the caller then compares
        // whatever rows arrived.
        std::list<tagMsgRecord> rows;
        EXPECT_TRUE(store.SearchAll(Gbk(keyword), rows, group));
        return Texts(rows);
    }

    // The order of these members matters: file's initializer uses dir.Path(), so dir must be built
    // first, and in the reverse order of destruction the store goes before the folder it works in.
    kvtest::ScratchDir dir;
    CMessageStoreFile file{dir.Path()};
    CMsgDBManager store;
    int n = 0;
};

TEST_F(MessageStore, TextsComeBackAsTheyWereHandedIn)
{
    // Texts that break careless storage: a quote that would end an SQL string, the LIKE wildcards
    // % and _, backslashes, double-byte text, markup, and two bytes that are not a GBK character,
    // since FF is no lead byte.
    const std::vector<std::string> texts = {
        "it's", "100% sure", "C:\\temp\\a_b", Gbk(L"你好，今天开会"), "<b>a > b</b>", std::string("\xff\x81", 2),
    };
    for (const std::string& t : texts)
        ASSERT_TRUE(Put(1001, 1002, t)) << t;
    tagMsgRecord r;
    std::uint32_t after = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The lines went from 1001 to 1002 and are asked for with the ids swapped, so this also
        // checks that a conversation has no direction.
        ASSERT_TRUE(store.NextConversationLine(after, 1002, 1001, r));
        // k is the value n had in the Put for this text, which lets the expected time, size,
        // colour and flags be computed again: i = 0 gives k = 1 and 08:00:11.
        const int k = static_cast<int>(i) + 1;
        EXPECT_EQ(r.message, texts[i]);
        EXPECT_EQ(r.fromid, 1001u);
        EXPECT_EQ(r.toid, 1002u);
        EXPECT_EQ(r.datetime, "2024-05-01 08:00:" + std::to_string(10 + k));
        EXPECT_EQ(r.fontface, Gbk(L"宋体"));
        EXPECT_EQ(r.fontsize, 9u + k);
        EXPECT_EQ(r.fontcolor, 0x0000FF00u + k);
        EXPECT_EQ(r.fontflags, static_cast<std::uint32_t>(k & 15));
        EXPECT_GT(r.uid, after);
        after = r.uid;
    }
    EXPECT_FALSE(store.NextConversationLine(after, 1001, 1002, r));
    // The bytes in the file are the GBK ones, readable by any program.
    EXPECT_EQ(file.Sql("select hex(message) from res_msg where uid = 4;"), "C4E3BAC3A3ACBDF1CCECBFAABBE1\n");
}

TEST_F(MessageStore, OnlyGroupMarkOneMakesAGroupLine)
{
    ASSERT_TRUE(Put(1001, 1002, "plain", 0));
    ASSERT_TRUE(Put(1001, 1002, "two is no mark", 2));
    ASSERT_TRUE(Put(1001, 7, "group", 1));
    // The sqlite3 program prints NULL as an empty column, so ifnull spells it out. The mark 2 ends
    // up as NULL just like 0.
    EXPECT_EQ(file.Sql("select message, ifnull(isgroup, 'NULL') from res_msg order by uid;"),
              "plain|NULL\ntwo is no mark|NULL\ngroup|1\n");
    EXPECT_EQ(Conversation(1001, 1002), (std::vector<std::string>{"plain", "two is no mark"}));
    tagMsgRecord r;
    ASSERT_TRUE(store.NextGroupLine(0, 7, r));
    EXPECT_EQ(r.message, "group");
    EXPECT_FALSE(store.NextGroupLine(r.uid, 7, r));
    // The group line does run from 1001 to 7, but 7 is a group there; a reader that ignored the
    // mark would show it as a talk with user 7.
    EXPECT_FALSE(store.NextConversationLine(0, 1001, 7, r));
}

TEST_F(MessageStore, ALineToSeveralReceiversIsStoredForAllOrNone)
{
    // The list is passed as an lvalue because the store changes it: on success it comes back
    // empty, on failure untouched.
    std::list<std::uint32_t> three = {1002, 1003, 1004};
    ASSERT_TRUE(store.InsertForReceivers(1001, three, "2024-05-01 09:00:00", "to all", "Tahoma", 10, 0, 1));
    EXPECT_TRUE(three.empty());
    EXPECT_EQ(file.Sql("select fromid, toid, datetime, message, ifnull(isgroup, 'NULL') from res_msg order by uid;"),
              "1001|1002|2024-05-01 09:00:00|to all|NULL\n"
              "1001|1003|2024-05-01 09:00:00|to all|NULL\n"
              "1001|1004|2024-05-01 09:00:00|to all|NULL\n");

    // The second receiver's row fails: the first one's goes back out, and
    // the caller still holds every receiver.
    file.Sql(
        "create trigger refuse before insert on res_msg when new.toid = 2002 "
        "begin select raise(abort, 'refused'); end;");
    // The refused receiver stands in the middle, so one row has already gone in when the trigger
    // aborts and must be rolled back; the count below stays at 3.
    std::list<std::uint32_t> failing = {2001, 2002, 2003};
    EXPECT_FALSE(store.InsertForReceivers(1001, failing, "2024-05-01 09:01:00", "half", "Tahoma", 10, 0, 0));
    EXPECT_EQ(failing, (std::list<std::uint32_t>{2001, 2002, 2003}));
    EXPECT_EQ(file.Sql("select count(*) from res_msg;"), "3\n");

    // Nothing to store: an empty transaction, and the store goes on.
    std::list<std::uint32_t> none;
    EXPECT_TRUE(store.InsertForReceivers(1001, none, "2024-05-01 09:02:00", "nobody", "Tahoma", 10, 0, 0));
    // A transaction left open by the empty call would show here: the insert has to succeed, and
    // the sqlite3 program, a separate process, sees committed rows only.
    EXPECT_TRUE(Put(1001, 2001, "after"));
    EXPECT_EQ(file.Sql("select count(*) from res_msg;"), "4\n");
}

TEST_F(MessageStore, ReadersPageAConversationAndGiveTheNewestFirst)
{
    // The six lines get uids 1 to 6. Uids 1, 3 and 5 are the conversation of 1001 and 1002; the
    // others differ by partner, by the group mark or by having 1001 at both ends.
    ASSERT_TRUE(Put(1001, 1002, "one"));
    ASSERT_TRUE(Put(1003, 1001, "other pair"));
    ASSERT_TRUE(Put(1002, 1001, "two"));
    ASSERT_TRUE(Put(1001, 1002, "group line, same ids", 1));
    ASSERT_TRUE(Put(1001, 1002, "three"));
    ASSERT_TRUE(Put(1001, 1001, "note to self"));

    EXPECT_EQ(Conversation(1001, 1002), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(Conversation(1002, 1001), (std::vector<std::string>{"one", "two", "three"}));
    tagMsgRecord r;
    ASSERT_TRUE(store.NextConversationLine(0, 1001, 1002, r));
    EXPECT_EQ(r.message, "one");
    EXPECT_FALSE(store.NextConversationLine(6, 1001, 1002, r));

    std::list<tagMsgRecord> recent;
    ASSERT_TRUE(store.RecentConversation(1001, 1002, recent, 10));
    EXPECT_EQ(Texts(recent), (std::vector<std::string>{"three", "two", "one"}));
    // The list starts with one blank record, which has to survive in front of the two newest
    // lines.
    std::list<tagMsgRecord> two = {tagMsgRecord{}};
    ASSERT_TRUE(store.RecentConversation(1002, 1001, two, 2));
    EXPECT_EQ(Texts(two), (std::vector<std::string>{"", "three", "two"})) << "appended to what the list held";
    std::list<tagMsgRecord> self;
    // With the same id twice both ends must be 1001; matching either end would bring in the other
    // one-to-one lines too.
    ASSERT_TRUE(store.RecentConversation(1001, 1001, self, 10));
    EXPECT_EQ(Texts(self), std::vector<std::string>{"note to self"});
    std::list<tagMsgRecord> none;
    // SQLite reads a negative LIMIT as no limit, so -1 has to be handled apart to give an empty
    // result, which still counts as success.
    ASSERT_TRUE(store.RecentConversation(1001, 1002, none, -1));
    EXPECT_TRUE(none.empty());
}

// The readers take lines from the file a batch at a time: what is stored
// meanwhile, by the store or another program, is still read, and readers of
// several conversations or of an earlier row each get their own lines.
TEST_F(MessageStore, ReadersSeeLinesStoredWhileTheyRead)
{
    // The three readers' lines are interleaved: uids 1, 4, 7 for "ab", 2, 5, 8 for "ac" and 3, 6,
    // 9 for the group, so a reader that mixed them up would return a neighbour's line.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Put(1001, 1002, "ab " + std::to_string(i)));
        ASSERT_TRUE(Put(1001, 1003, "ac " + std::to_string(i)));
        ASSERT_TRUE(Put(1001, 9, "group " + std::to_string(i), 1));
    }
    tagMsgRecord ab, ac, g;
    ASSERT_TRUE(store.NextConversationLine(0, 1001, 1002, ab));
    ASSERT_TRUE(store.NextConversationLine(0, 1001, 1003, ac));
    ASSERT_TRUE(store.NextGroupLine(0, 9, g));
    // ab is both the position and the output, and the ids are swapped in mid-reading; the reader
    // must carry on after uid 1 all the same.
    ASSERT_TRUE(store.NextConversationLine(ab.uid, 1002, 1001, ab));
    EXPECT_EQ(ab.message, "ab 1");
    ASSERT_TRUE(store.NextConversationLine(ac.uid, 1001, 1003, ac));
    EXPECT_EQ(ac.message, "ac 1");
    ASSERT_TRUE(store.NextGroupLine(g.uid, 9, g));
    EXPECT_EQ(g.message, "group 1");

    // Another program stores a line, the store one more: both come after
    // the last line read before them.
    ASSERT_TRUE(store.NextConversationLine(ab.uid, 1001, 1002, ab));
    EXPECT_EQ(ab.message, "ab 2");
    file.Sql("insert into res_msg(fromid, toid, message) values(1002, 1001, 'from the tool');");
    ASSERT_TRUE(store.NextConversationLine(ab.uid, 1001, 1002, ab));
    EXPECT_EQ(ab.message, "from the tool");
    ASSERT_TRUE(Put(1002, 1001, "ab 3"));
    ASSERT_TRUE(store.NextConversationLine(ab.uid, 1001, 1002, ab));
    EXPECT_EQ(ab.message, "ab 3");
    EXPECT_FALSE(store.NextConversationLine(ab.uid, 1001, 1002, ab));

    // Back to an earlier row, and a line deleted by the store is gone.
    ASSERT_TRUE(store.NextConversationLine(0, 1001, 1003, ac));
    EXPECT_EQ(ac.message, "ac 0");
    // ac stands on "ac 0", with "ac 1" and "ac 2" still ahead. Lines fetched earlier must not be
    // handed out once they are deleted.
    ASSERT_TRUE(store.DeleteWith(1003, 0));
    EXPECT_FALSE(store.NextConversationLine(ac.uid, 1001, 1003, ac));
    EXPECT_EQ(Conversation(1001, 1002), (std::vector<std::string>{"ab 0", "ab 1", "ab 2", "from the tool", "ab 3"}));
}

TEST_F(MessageStore, DeletingAUsersLinesKeepsTheGroupLines)
{
    // The last two group lines are the traps: one has user 1001 as sender, the other goes to a
    // group whose id is also 1001. Deleting by id without looking at the mark would take both.
    ASSERT_TRUE(Put(1001, 1002, "sent"));
    ASSERT_TRUE(Put(1002, 1001, "received"));
    ASSERT_TRUE(Put(1003, 1004, "others"));
    ASSERT_TRUE(Put(1001, 7, "alice in group 7", 1));
    ASSERT_TRUE(Put(1003, 1001, "group 1001", 1));
    ASSERT_TRUE(store.DeleteWith(1001, 0));
    EXPECT_EQ(file.Sql("select message from res_msg order by uid;"), "others\nalice in group 7\ngroup 1001\n");
    ASSERT_TRUE(store.DeleteWith(7, 1));
    EXPECT_EQ(file.Sql("select message from res_msg order by uid;"), "others\ngroup 1001\n");
}

TEST_F(MessageStore, SearchesMatchTheKeywordLiterally)
{
    // Several texts are near misses: "1000 行" would match 100% and "axb" would match a_b if the
    // signs acted as wildcards, and 开 alone is half of the keyword 开会.
    for (const wchar_t* t : {L"你好，今天开会", L"100% 完成", L"1000 行", L"a_b", L"axb", L"Hello World", L"开", L"丄"})
        ASSERT_TRUE(Put(1001, 1002, Gbk(t)));
    ASSERT_TRUE(Put(1001, 9, Gbk(L"小组开会"), 1));
    ASSERT_TRUE(Put(1003, 1004, Gbk(L"他们也开会")));

    EXPECT_EQ(Search(L"开会"), (std::vector<std::string>{Gbk(L"你好，今天开会"), Gbk(L"他们也开会")}));
    EXPECT_EQ(Search(L"开会", 1), std::vector<std::string>{Gbk(L"小组开会")});
    EXPECT_EQ(Search(L"100%"), std::vector<std::string>{Gbk(L"100% 完成")});
    EXPECT_EQ(Search(L"a_b"), std::vector<std::string>{"a_b"});
    EXPECT_EQ(Search(L"hello"), std::vector<std::string>{"Hello World"});
    // The keyword runs one character past the end of the first text, so a partial match at the end
    // must not count.
    EXPECT_EQ(Search(L"今天开会还").size(), 0u);

    std::list<tagMsgRecord> with;
    ASSERT_TRUE(store.SearchWith(1004, Gbk(L"开会"), with, 0));
    EXPECT_EQ(Texts(with), std::vector<std::string>{Gbk(L"他们也开会")});
}

// The matching rules one by one, on GBK bytes.
TEST(MsgTextMatch, StepsOverDoubleByteCharactersAndFoldsOnlyAscii)
{
    struct Row {
        const char* note;
        std::string text;
        std::string keyword;
        bool found;
    };
    // 开会 is BF AA BB E1, so AA BB occurs in the bytes but straddles two characters. In 81 61 62
    // the byte 81 takes "a" as its trail, leaving "b", so "ab" is not found; an 81 with nothing
    // after it stands as a character of its own. That row joins two strings because "\x81ab" would
    // be read as one long hex escape.
    const std::vector<Row> rows = {
        {"a word of two characters", Gbk(L"你好，今天开会"), Gbk(L"开会"), true},
        {"the trail of 开 and the lead of 会 are no character", Gbk(L"开会"), "\xaa\xbb", false},
        {"a lower-case trail byte is not folded", Gbk(L"丄"), "\x81\x61", false},
        {"ASCII letters fold both ways", "MiXeD", "mIxEd", true},
        {"digits and signs only match themselves", "1000", "100%", false},
        {"percent sign", "100% done", "100%", true},
        {"underscore", "axb", "a_b", false},
        {"empty keyword", "anything", "", true},
        {"keyword longer than the text", "ab", "abc", false},
        {"a lead byte at the very end", std::string("ab\x81", 3), std::string("\x81", 1), true},
        {"after a cut character", std::string("\x81", 1) + "ab", "ab", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(MsgTextContains(r.text, r.keyword), r.found) << r.note;
}

TEST(MessageStoreOpen, NeverMakesAFileAndRefusesWhatIsNoStore)
{
    kvtest::ScratchDir dir;
    CMsgDBManager store;
    const std::string missing = dir.File("tqa.db");
    // SQLite creates a missing file by default, so the absence of the file is checked as well as
    // the refusal.
    EXPECT_FALSE(store.Open(Wide(missing)));
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(store.Insert(1, 2, "t", "x", "f", 9, 0, 0, 0)) << "a closed store stores nothing";
    std::list<tagMsgRecord> rows;
    EXPECT_FALSE(store.RecentConversation(1, 2, rows, 10));

    // A sound database without the message table, and below it a file that is no database; both
    // must be refused and leave the store closed.
    const std::string other = dir.File("other.db");
    kvtest::RunCommand("sqlite3 " + kvtest::Quote(other) + " 'create table t(x);'");
    EXPECT_FALSE(store.Open(Wide(other)));
    const std::string text = dir.File("text.db");
    kvtest::WriteFile(text, "this is no database, only text that is long enough to be read as one\n");
    EXPECT_FALSE(store.Open(Wide(text)));
    EXPECT_FALSE(store.IsOpen());
}

TEST(MessageStoreOpen, AFileAnotherProgramHoldsIsRefusedAtOnce)
{
    kvtest::ScratchDir dir;
    CMessageStoreFile file(dir.Path());
    {
        // The block ends the store's life before the sqlite3 program reads the file and, further
        // down, asks for the exclusive lock on it.
        CMsgDBManager store;
        ASSERT_TRUE(store.Open(Wide(file.Path())));
        ASSERT_TRUE(store.Insert(1001, 1002, "2024-05-01 10:00:00", PW2A(L"开会"), "Tahoma", 9, 255, 1, 0));
    }
    // The sqlite3 program reads what the store wrote.
    EXPECT_EQ(file.Sql("select fromid, toid, datetime, hex(message), fontface, fontsize, fontcolor, fontflags "
                       "from res_msg;"),
              "1001|1002|2024-05-01 10:00:00|BFAABBE1|Tahoma|9|255|1\n");

    CExclusiveLock lock(file.Path(), dir.File("locked"));
    // Without the lock in place, the result of the Open below would say nothing about a busy file.
    ASSERT_TRUE(lock.Held());
    CMsgDBManager store;
    // A steady clock, so that a change of the system time cannot spoil the measurement.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(store.Open(Wide(file.Path())));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(2)) << "the busy timeout is short, not the wrapper's minute";
}

}  // namespace
