// The stores of the work log, the reminder and the system messages on real
// remind.db files: made by the sqlite3 program from the shipped schema, read
// back and tampered with by the same program, as another plug-in or an
// older build would leave the file.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TextTestHelpers.h"
#include "base/testing/TzGuard.h"
#include "reminder/RemindStore.h"
#include "sysmsg/SysMsgStore.h"
#include "worklog/WorkLogStore.h"

namespace {

// Output of the sqlite3 program running sql on the file ("|" between
// columns, one line per row).
std::string Sqlite(const std::string& path, const std::string& sql)
{
    // Starting at -1 makes a command that never reports an exit code count as failed too.
    int rc = -1;
    // With -bail sqlite3 stops at the first statement that fails and exits with a nonzero code, so
    // a script of several statements cannot fail halfway unnoticed.
    const std::string out =
        kvtest::RunCommand(std::string(KV_SQLITE3) + " -bail " + kvtest::Quote(path) + " " + kvtest::Quote(sql), &rc);
    // The exception fails the running test: GoogleTest catches it, in SetUp as well as in a test
    // body, and reports its text.
    if (rc != 0)
        throw std::runtime_error("sqlite3 failed on " + sql);
    return out;
}

// GoogleTest builds a new fixture object for each test, so each one starts on its own file with
// the schema just read in. The tests rely on that when they expect 1 as a table's first key.
class PluginStoreFile : public ::testing::Test {
protected:
    void SetUp() override { Sqlite(path, ".read " + std::string(KV_REMIND_SQL)); }

    kvtest::ScratchDir dir;
    // Initialised from dir, so it has to stay declared after it: members are built in the order of
    // declaration.
    std::string path = dir.File("remind.db");
};

// One body as each store keeps it: what a record holds after the add (for
// the stores that clean the caller's record) and what reads back.
struct BodyCase {
    // Shown by SCOPED_TRACE with a failure, to tell which row of the table broke.
    const char* note;
    std::string given;
    std::string stored;
};

// The third row fixes a single pass over the text: in "\r\r\n\n" the pair at index 1 goes and
// leaves "\r\n", and the search goes on from index 1, past the first CR, so the newly joined pair
// stays. Repeating until no pair is left would give an empty body. The last row puts the pair
// between two-byte characters, whose bytes must come through unchanged.
const BodyCase kBodies[] = {
    {"a quote in text", "it's <B>'x'</B>", "it's <B>'x'</B>"},
    {"a CR LF pair goes", "A\r\nB", "AB"},
    {"the search resumes where the pair stood", "\r\r\n\n", "\r\n"},
    {"a lone line feed stays", "a\nb\rc", "a\nb\rc"},
    {"GBK bytes pass as they are", "\xB9\xA4\xD7\xF7\r\n\xC8\xD5\xD6\xBE", "\xB9\xA4\xD7\xF7\xC8\xD5\xD6\xBE"},
};

// Sends each body through the four kinds of record. The work log and the system messages write the
// cleaned body back into the record passed to the add, while the memo store leaves its caller's
// record alone. The updates of memos and system messages are checked apart, since they store the
// body uncleaned.
TEST_F(PluginStoreFile, EveryStoreKeepsQuotesAndDropsCrLfPairsFromTheBody)
{
    CWorkLogStore worklog;
    CRemindStore remind;
    CSysMsgStore sysmsg;
    ASSERT_TRUE(worklog.Open(path.c_str()));
    ASSERT_TRUE(remind.Open(path.c_str()));
    ASSERT_TRUE(sysmsg.Open(path.c_str()));
    for (const BodyCase& c : kBodies) {
        SCOPED_TRACE(c.note);
        tagSendLogItem sent;
        sent.title = "it's sent";
        sent.msg = c.given;
        ASSERT_TRUE(worklog.AddSendLog(sent));
        EXPECT_EQ(sent.msg, c.stored) << "the caller's record carries the cleaned body";
        tagSendLogItem sentBack;
        ASSERT_TRUE(worklog.GetSendLog(sent.uid, sentBack));
        EXPECT_EQ(sentBack.msg, c.stored);
        EXPECT_EQ(sentBack.title, "it's sent");

        tagRecvLogItem recv;
        recv.truename = "o'brien";
        recv.msg = c.given;
        ASSERT_TRUE(worklog.AddRecvLog(recv));
        EXPECT_EQ(recv.msg, c.stored);
        tagRecvLogItem recvBack;
        ASSERT_TRUE(worklog.GetRecvLog(recv.uid, recvBack));
        EXPECT_EQ(recvBack.msg, c.stored);
        EXPECT_EQ(recvBack.truename, "o'brien");

        tagRemindItem memo;
        memo.title = "it's a memo";
        memo.msg = c.given;
        ASSERT_TRUE(remind.AddRemind(memo));
        EXPECT_EQ(memo.msg, c.given) << "the memo store cleans a copy";
        EXPECT_EQ(memo.uid, 0) << "and reads no key back";
        // The add hands back no key, so the file is asked for it. This test only adds memos, which
        // makes the highest uid the newest row; stoi stops at the line feed that ends the output.
        const int memoUid = std::stoi(Sqlite(path, "SELECT max(uid) FROM Remind"));
        tagRemindItem memoBack;
        ASSERT_TRUE(remind.GetRemind(memoUid, memoBack));
        EXPECT_EQ(memoBack.msg, c.stored);
        EXPECT_EQ(memoBack.title, "it's a memo");
        // Puts the uncleaned body into the row just read: for "A\r\nB" the add stored "AB", and
        // after the update all four characters must read back.
        memoBack.msg = c.given;
        ASSERT_TRUE(remind.UpdateRemind(memoBack));
        tagRemindItem updated;
        ASSERT_TRUE(remind.GetRemind(memoUid, updated));
        EXPECT_EQ(updated.msg, c.given) << "an update keeps the line breaks";

        tagSysMsgItem msg;
        msg.title = "it's news";
        msg.msg = c.given;
        ASSERT_TRUE(sysmsg.AddSysMsg(msg));
        EXPECT_EQ(msg.msg, c.stored);
        tagSysMsgItem msgBack;
        ASSERT_TRUE(sysmsg.GetSysMsg(msg.uid, msgBack));
        EXPECT_EQ(msgBack.msg, c.stored);
        // Same check as for the memo: the row holds the cleaned body at this point, so getting the
        // given one back shows that the update wrote it unchanged.
        msgBack.msg = c.given;
        ASSERT_TRUE(sysmsg.UpdateSysMsg(msgBack));
        ASSERT_TRUE(sysmsg.GetSysMsg(msg.uid, msgBack));
        EXPECT_EQ(msgBack.msg, c.given);
    }
}

TEST_F(PluginStoreFile, KeysCountsDeletesAndUpdatesOfMissingRows)
{
    CWorkLogStore worklog;
    CRemindStore remind;
    CSysMsgStore sysmsg;
    ASSERT_TRUE(worklog.Open(path.c_str()));
    ASSERT_TRUE(remind.Open(path.c_str()));
    ASSERT_TRUE(sysmsg.Open(path.c_str()));

    tagSendLogItem sent;
    // 4294967280, which a signed 32-bit column read would turn into -16.
    sent.time = 0xFFFFFFF0u;
    ASSERT_TRUE(worklog.AddSendLog(sent));
    EXPECT_EQ(sent.uid, 1u) << "a fresh table's first key";
    tagRecvLogItem recv;
    // 2147483649, just past the signed 32-bit range, so the account number has to survive as an
    // unsigned value as well.
    recv.userid = 0x80000001u;
    ASSERT_TRUE(worklog.AddRecvLog(recv));
    EXPECT_EQ(recv.uid, 1u);
    tagSysMsgItem msg;
    msg.time = 1700000000u;
    ASSERT_TRUE(sysmsg.AddSysMsg(msg));
    EXPECT_EQ(msg.uid, 1);
    // The record still carries uid 1 from the first add. The second add must ignore that, insert
    // another row and overwrite the field with 2.
    ASSERT_TRUE(sysmsg.AddSysMsg(msg));
    EXPECT_EQ(msg.uid, 2);
    EXPECT_TRUE(sysmsg.HasSysMsgAt(1700000000u)) << "a time stored twice";
    EXPECT_FALSE(sysmsg.HasSysMsgAt(1700000001u));

    tagSendLogItem sentBack;
    ASSERT_TRUE(worklog.GetSendLog(1, sentBack));
    EXPECT_EQ(sentBack.time, 0xFFFFFFF0u) << "times are unsigned 32-bit";
    std::vector<tagRecvLogItem> recvs;
    ASSERT_TRUE(worklog.GetRecvLogs(recvs));
    ASSERT_EQ(recvs.size(), 1u);
    EXPECT_EQ(recvs[0].userid, 0x80000001u);

    // Unknown keys: a delete runs and is true, a read or update is false and
    // inserts nothing.
    EXPECT_TRUE(worklog.DeleteSendLog(99));
    EXPECT_TRUE(worklog.DeleteRecvLog(99));
    EXPECT_TRUE(remind.DeleteRemind(99));
    EXPECT_TRUE(sysmsg.DeleteSysMsg(99));
    EXPECT_FALSE(worklog.GetSendLog(99, sentBack));
    EXPECT_EQ(worklog.GetSendLogCount(), 1);
    EXPECT_EQ(sysmsg.GetSysMsgCount(), 2);

    tagRemindItem memo;
    memo.title = "gone";
    ASSERT_TRUE(remind.AddRemind(memo));
    // The add left uid at 0, so the key is filled in by hand; the memo is the first row of a fresh
    // table and therefore has key 1.
    memo.uid = 1;
    ASSERT_TRUE(remind.DeleteRemind(1));
    // The row was deleted just above, so the update finds nothing to change. It must say so and
    // must not bring the memo back as a new row.
    EXPECT_FALSE(remind.UpdateRemind(memo));
    EXPECT_EQ(remind.GetRemindCount(), 0);
    ASSERT_TRUE(sysmsg.DeleteSysMsg(2));
    msg.uid = 2;
    EXPECT_FALSE(sysmsg.UpdateSysMsg(msg));
    EXPECT_EQ(sysmsg.GetSysMsgCount(), 1);
    // Counts once more from outside the stores: no memo, and of the two system messages only the
    // first, so neither failed update has inserted a row.
    EXPECT_EQ(Sqlite(path, "SELECT count(*) FROM Remind; SELECT count(*) FROM SysMsg"), "0\n1\n");
}

// The type column can hold any integer, but the records keep its low eight bits: 300 = 256 + 44
// reads as 44. The rows are inserted with owner 0 because a store on which SetOwner was not called
// reads the rows of that owner.
TEST_F(PluginStoreFile, ImportanceReadsInEightBits)
{
    Sqlite(path,
           "INSERT INTO SendLog(title, type, owner) VALUES('big', 300, 0);"
           "INSERT INTO RecvLog(title, type, owner) VALUES('big', 300, 0)");
    CWorkLogStore worklog;
    ASSERT_TRUE(worklog.Open(path.c_str()));
    tagSendLogItem sent;
    ASSERT_TRUE(worklog.GetSendLog(1, sent));
    EXPECT_EQ(sent.type, 44);
    std::vector<tagRecvLogItem> recvs;
    ASSERT_TRUE(worklog.GetRecvLogs(recvs));
    ASSERT_EQ(recvs.size(), 1u);
    EXPECT_EQ(recvs[0].type, 44);
}

// A store that took its new key from max(uid) would get the trigger's row here: in the first round
// "mine" has key 1 and "other" key 2. SQLite's last insert rowid is kept per connection and goes
// back to the outer insert once a trigger ends, so it still names the store's own row.
TEST_F(PluginStoreFile, TheKeyIsThisConnectionsRowWhenAnotherIsInsertedRightAfter)
{
    // Another writer's row lands between this store's insert and its key
    // read, as a second plug-in or program on the file may do; the trigger
    // makes that happen every time.
    Sqlite(path,
           "CREATE TRIGGER other_writer AFTER INSERT ON SendLog WHEN NEW.title <> 'other' BEGIN "
           "INSERT INTO SendLog(title, owner) VALUES('other', NEW.owner); END;"
           "CREATE TRIGGER other_writer2 AFTER INSERT ON RecvLog WHEN NEW.title <> 'other' BEGIN "
           "INSERT INTO RecvLog(title, owner) VALUES('other', NEW.owner); END;"
           "CREATE TRIGGER other_writer3 AFTER INSERT ON SysMsg WHEN NEW.title <> 'other' BEGIN "
           "INSERT INTO SysMsg(title) VALUES('other'); END;");
    CWorkLogStore worklog;
    CSysMsgStore sysmsg;
    ASSERT_TRUE(worklog.Open(path.c_str()));
    ASSERT_TRUE(sysmsg.Open(path.c_str()));
    for (int round = 0; round < 2; ++round) {
        tagSendLogItem sent;
        sent.title = "mine";
        ASSERT_TRUE(worklog.AddSendLog(sent));
        tagSendLogItem back;
        ASSERT_TRUE(worklog.GetSendLog(sent.uid, back));
        EXPECT_EQ(back.title, "mine");
        tagRecvLogItem recv;
        recv.title = "mine";
        ASSERT_TRUE(worklog.AddRecvLog(recv));
        tagRecvLogItem recvBack;
        ASSERT_TRUE(worklog.GetRecvLog(recv.uid, recvBack));
        EXPECT_EQ(recvBack.title, "mine");
        tagSysMsgItem msg;
        msg.title = "mine";
        ASSERT_TRUE(sysmsg.AddSysMsg(msg));
        tagSysMsgItem msgBack;
        ASSERT_TRUE(sysmsg.GetSysMsg(msg.uid, msgBack));
        EXPECT_EQ(msgBack.title, "mine");
    }
    // Two rounds of two rows each: the store's own are 1 and 3, the trigger's 2 and 4. This shows
    // that the triggers did fire; without them the highest key would be 2.
    EXPECT_EQ(Sqlite(path, "SELECT max(uid) FROM SendLog"), "4\n");
}

// Two stores on one file differ only in their owner number. Lists, counts, single reads and
// deletes must all be limited to that number, even when the other account's key is known.
TEST_F(PluginStoreFile, EachAccountSeesOnlyItsOwnWorkLogs)
{
    CWorkLogStore alice;
    CWorkLogStore bob;
    ASSERT_TRUE(alice.Open(path.c_str()));
    ASSERT_TRUE(bob.Open(path.c_str()));
    alice.SetOwner(7);
    bob.SetOwner(8);
    tagSendLogItem sent;
    sent.title = "alice's";
    ASSERT_TRUE(alice.AddSendLog(sent));
    tagRecvLogItem recv;
    recv.title = "to alice";
    ASSERT_TRUE(alice.AddRecvLog(recv));

    std::vector<tagSendLogItem> sents;
    std::vector<tagRecvLogItem> recvs;
    ASSERT_TRUE(bob.GetSendLogs(sents));
    ASSERT_TRUE(bob.GetRecvLogs(recvs));
    EXPECT_TRUE(sents.empty());
    EXPECT_TRUE(recvs.empty());
    EXPECT_EQ(bob.GetSendLogCount(), 0);
    EXPECT_EQ(bob.GetRecvLogCount(), 0);
    tagSendLogItem peek;
    EXPECT_FALSE(bob.GetSendLog(sent.uid, peek));
    // True although no row matches, as with an unknown key, so the return value cannot show
    // whether something was deleted. The counts through alice's store below show that nothing was.
    EXPECT_TRUE(bob.DeleteSendLog(sent.uid));
    EXPECT_TRUE(bob.DeleteRecvLog(recv.uid));

    EXPECT_EQ(alice.GetSendLogCount(), 1) << "bob's delete left alice's row";
    EXPECT_EQ(alice.GetRecvLogCount(), 1);
    ASSERT_TRUE(alice.GetSendLogs(sents));
    ASSERT_EQ(sents.size(), 1u);
    EXPECT_EQ(sents[0].title, "alice's");
    // Read without any owner filter: each table still holds its one row, written with alice's
    // number.
    EXPECT_EQ(Sqlite(path, "SELECT owner FROM SendLog; SELECT owner FROM RecvLog"), "7\n7\n");
}

// What a store finds at Open, and what the file holds afterwards.
struct FileCase {
    const char* note;
    // Prepares the file at path before a store opens it; doing nothing stands for a missing file.
    std::function<void(const std::string& path)> make;
    // Expected from each store's Open and also from the adds that follow it.
    bool opens;
};

// Runs the three stores over files in different states. A file that can be opened must end up with
// the complete set of tables and accept a record in each store; one that cannot must stay byte for
// byte the same.
TEST(PluginStoreOpen, MissingOrIncompleteFilesAreMendedAndOthersRefused)
{
    // Sorted by name, as the query below returns them. The list also has tables that none of the
    // three stores here writes to, so opening has to make the whole schema.
    const std::string all = "CastAd City Province RecvLog Remind SendLog SysMsg\n";
    // SQLite takes a file of zero bytes for an empty database, so that case opens. The 4096 bytes
    // of 'x' lack the header a database file starts with and are refused.
    const FileCase cases[] = {
        {"no file", [](const std::string&) {}, true},
        {"an empty file", [](const std::string& p) { kvtest::WriteFile(p, ""); }, true},
        {"a database without the tables",
         [](const std::string& p) { Sqlite(p, "CREATE TABLE Other(x); INSERT INTO Other VALUES(5)"); }, true},
        {"work-log tables from before the owner column",
         [](const std::string& p) {
             Sqlite(p,
                    "CREATE TABLE SendLog(uid INTEGER PRIMARY KEY, title TEXT, time INTEGER, recver TEXT, msg TEXT, "
                    "type INTEGER); CREATE TABLE RecvLog(uid INTEGER PRIMARY KEY, title TEXT, time INTEGER, userid "
                    "INTEGER, truename TEXT, msg TEXT, type INTEGER)");
         },
         true},
        {"not a database", [](const std::string& p) { kvtest::WriteFile(p, std::string(4096, 'x')); }, false},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.note);
        kvtest::ScratchDir dir;
        const std::string path = dir.File("remind.db");
        c.make(path);
        CWorkLogStore worklog;
        CRemindStore remind;
        CSysMsgStore sysmsg;
        // The stores open one after the other on the same file, so the second and third meet what
        // the ones before them made of it.
        ASSERT_EQ(worklog.Open(path.c_str()), c.opens);
        ASSERT_EQ(remind.Open(path.c_str()), c.opens);
        ASSERT_EQ(sysmsg.Open(path.c_str()), c.opens);
        tagSendLogItem sent;
        sent.title = "new";
        // The add writes the owner column, so for the tables made without it this succeeds only if
        // Open has added the column.
        EXPECT_EQ(worklog.AddSendLog(sent), c.opens);
        EXPECT_EQ(remind.AddRemind(tagRemindItem{}), c.opens);
        tagSysMsgItem msg;
        EXPECT_EQ(sysmsg.AddSysMsg(msg), c.opens);
        // A store whose Open failed can still be called: adds answer false and the count is 0,
        // with no exception reaching the caller.
        if (!c.opens) {
            EXPECT_EQ(worklog.GetSendLogCount(), 0);
            EXPECT_EQ(kvtest::ReadFile(path), std::string(4096, 'x')) << "a refused file is left as it was";
            // The checks below need a database; the sqlite3 program would fail on this file and
            // Sqlite would throw.
            continue;
        }
        EXPECT_EQ(worklog.GetSendLogCount(), 1);
        EXPECT_EQ(remind.GetRemindCount(), 1);
        EXPECT_EQ(sysmsg.GetSysMsgCount(), 1);
        // Leaves out Other, so the case that brings its own table is compared with the same list
        // as the rest.
        const std::string tables =
            Sqlite(path,
                   "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                   "<> 'Other' ORDER BY name)");
        EXPECT_EQ(tables, all);
    }
}

TEST(PluginStoreOpen, OlderRowsAndOtherTablesSurviveTheMend)
{
    kvtest::ScratchDir dir;
    const std::string path = dir.File("remind.db");
    Sqlite(path,
           "CREATE TABLE Other(x); INSERT INTO Other VALUES(5);"
           "CREATE TABLE SendLog(uid INTEGER PRIMARY KEY, title TEXT, time INTEGER, recver TEXT, msg TEXT, type "
           "INTEGER); INSERT INTO SendLog(title) VALUES('old')");
    CWorkLogStore worklog;
    ASSERT_TRUE(worklog.Open(path.c_str()));
    worklog.Close();
    // The foreign table keeps its 5. The old row keeps its key and title and gets owner 0, the
    // number under which a store without SetOwner looks for its rows.
    EXPECT_EQ(Sqlite(path, "SELECT x FROM Other; SELECT uid, title, owner FROM SendLog"), "5\n1|old|0\n");
}

// A memo of the reminder, as local date and time parts.
struct LocalMoment {
    // Calendar values as written, the full year and months from 1; Local turns them into the
    // offsets that std::tm wants.
    int year, month, day, hour, minute, second;
};

// Uses the process's current time zone, so the TzGuard has to be in place before the call. A day
// outside the month, as day - 7 or day + 1 may give, is carried over by mktime.
std::time_t Local(const LocalMoment& m)
{
    std::tm tm{};
    tm.tm_year = m.year - 1900;
    tm.tm_mon = m.month - 1;
    tm.tm_mday = m.day;
    tm.tm_hour = m.hour;
    tm.tm_min = m.minute;
    tm.tm_sec = m.second;
    // Lets mktime find out whether summer time applies. With 0, a Berlin summer time would be read
    // as winter time and come out an hour late.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

struct MemoCase {
    const char* title;
    LocalMoment start;
    long long stopAfterT;  // stoptime - t
    // Expected when the start's date is not after the date of t and stoptime is not before t. A
    // start later on the same day already counts.
    bool active;
    // Expected for an active memo whose start has a time of day strictly later than that of t,
    // whatever date it started on.
    bool due;
};

// Keeps the order of the items, so the comparisons below also require the memos in the order they
// were added.
std::vector<std::string> Titles(const std::vector<tagRemindItem>& items)
{
    std::vector<std::string> out;
    for (const tagRemindItem& item : items)
        out.push_back(item.title);
    return out;
}

// The memos against one moment t of a zone, by date parts of that zone.
void CheckReminders(const char* zone, const LocalMoment& at, const std::vector<MemoCase>& memos)
{
    SCOPED_TRACE(zone);
    // Must come before the first call of Local, or t and the start times would be computed in the
    // machine's own zone.
    TzGuard tz(zone);
    kvtest::ScratchDir dir;
    const std::string path = dir.File("remind.db");
    CRemindStore store;
    ASSERT_TRUE(store.Open(path.c_str()));
    const std::time_t t = Local(at);
    std::vector<std::string> active;
    std::vector<std::string> due;
    for (const MemoCase& m : memos) {
        tagRemindItem memo;
        memo.title = m.title;
        memo.starttime = static_cast<std::uint32_t>(Local(m.start));
        // Counted in seconds from t, not in calendar parts, so that a memo can stop exactly at t
        // or one second before it.
        memo.stoptime = static_cast<std::uint32_t>(t + m.stopAfterT);
        ASSERT_TRUE(store.AddRemind(memo));
        if (m.active)
            active.push_back(m.title);
        if (m.due)
            due.push_back(m.title);
    }
    std::vector<tagRemindItem> got;
    ASSERT_TRUE(store.GetActiveReminds(t, got));
    EXPECT_EQ(Titles(got), active);
    got.clear();
    ASSERT_TRUE(store.GetDueReminds(t, got));
    EXPECT_EQ(Titles(got), due);
    got.clear();
    ASSERT_TRUE(store.GetAllReminds(got));
    // The full list has no date condition: it also returns memos that have ended or not yet begun.
    EXPECT_EQ(got.size(), memos.size());
}

// Shanghai, and Berlin on the day its clocks go forward (23 hours) and the
// day they go back (25 hours).
const struct ZoneDay {
    const char* zone;
    int year, month, day;
} kZoneDays[] = {
    {"Asia/Shanghai", 2026, 6, 15},
    {"Europe/Berlin", 2026, 3, 29},
    {"Europe/Berlin", 2026, 10, 25},
};

TEST(RemindStoreDates, ActiveAndDueAtTheLastSecondOfADay)
{
    for (const ZoneDay& d : kZoneDays) {
        // A day's end computed as midnight plus 86400 seconds fails here in Berlin. On the 23-hour
        // day it falls on 01:00 of the next day and would let in "tomorrow at 00:00:00"; on the
        // 25-hour day it falls on 23:00 and would lose "today at 23:59:59".
        const LocalMoment t{d.year, d.month, d.day, 23, 59, 59};
        // Nothing is due, since no time of day comes after 23:59:59. The two memos around the stop
        // time show that the stop second itself still counts as active.
        const std::vector<MemoCase> memos = {
            {"today at 23:59:59", {d.year, d.month, d.day, 23, 59, 59}, 3600, true, false},
            {"tomorrow at 00:00:00", {d.year, d.month, d.day + 1, 0, 0, 0}, 86400, false, false},
            {"stops at t", {d.year, d.month, d.day, 0, 0, 0}, 0, true, false},
            {"stopped a second before", {d.year, d.month, d.day, 0, 0, 0}, -1, false, false},
            {"yesterday at 12:00", {d.year, d.month, d.day - 1, 12, 0, 0}, 60, true, false},
        };
        CheckReminders(d.zone, t, memos);
    }
}

TEST(RemindStoreDates, DueWhenTheTimeOfDayIsStillAhead)
{
    for (const ZoneDay& d : kZoneDays) {
        // 01:30 lies before the switch on both Berlin days, 03:30 after it.
        const LocalMoment t{d.year, d.month, d.day, 1, 30, 0};
        // Counting whole days of 86400 seconds from last week's 03:30 would reach 04:30 on
        // Berlin's March day and 02:30 on the October day, so the clock time has to be compared in
        // local time. The 01:30 memo shows that equality is not due. The last two have a time of
        // day still ahead but are not active, one not yet begun and the other ended, so they are
        // not due either.
        const std::vector<MemoCase> memos = {
            {"daily at 03:30 since last week", {d.year, d.month, d.day - 7, 3, 30, 0}, 86400, true, true},
            {"daily at 01:30 exactly now", {d.year, d.month, d.day - 7, 1, 30, 0}, 86400, true, false},
            {"daily at 01:00, passed", {d.year, d.month, d.day - 1, 1, 0, 0}, 86400, true, false},
            {"today at 23:00", {d.year, d.month, d.day, 23, 0, 0}, 86400, true, true},
            {"tomorrow at 08:00", {d.year, d.month, d.day + 1, 8, 0, 0}, 86400 * 2, false, false},
            {"ended yesterday", {d.year, d.month, d.day - 7, 9, 0, 0}, -86400, false, false},
        };
        CheckReminders(d.zone, t, memos);
    }
}

}  // namespace
