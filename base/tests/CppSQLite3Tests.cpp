/*
 * Exercises the CppSQLite3 wrapper on a database file in a scratch folder and checks the results
 * from two sides: through the wrapper's own queries and through the sqlite3 command-line tool
 * reading the same file. A fixture test starts with an open connection and an empty msg table,
 * then adds the rows, tables or further connections it needs. Statements are compiled, bound from
 * index 1 and run; queries are stepped row by row until eof. Failures are expected as a
 * CppSQLite3Exception. The buffer test at the end formats SQL text and needs no database.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "TextTestHelpers.h"
#include "base/CppSQLite3.h"
#include "base/TextConv.h"

namespace {

// A message store in a real database file, checked with the sqlite3 tool.
class SQLite : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.File("messages.db");
        db.open(path.c_str());
        // SQLite makes an integer primary key an alias of the rowid, which is why lastRowId can be
        // compared with id and the first rows get 1, 2, 3.
        db.execDML("create table msg(id integer primary key, fromuid integer, body text, note text);");
    }

    // Runs the tool as a separate process, so it sees what is committed to the file, not this
    // connection's state. rc starts at -1 so that a command that leaves it unset fails the check.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    std::string Cli(const std::string& sql)
    {
        int rc = -1;
        std::string out = kvtest::RunCommand("sqlite3 " + kvtest::Quote(path) + " " + kvtest::Quote(sql), &rc);
        EXPECT_EQ(rc, 0) << sql;
        return out;
    }

    // Members are destroyed in reverse order, so db goes before the folder that holds its file;
    // keep dir first.
    kvtest::ScratchDir dir;
    std::string path;
    CppSQLite3DB db;
};

TEST_F(SQLite, OpenCreatesTheFile)
{
    EXPECT_TRUE(db.isOpen());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(db.tableExists("msg"));
    EXPECT_FALSE(db.tableExists("nothing"));
    EXPECT_EQ(Cli(".tables"), "msg\n");
}

TEST_F(SQLite, DmlAndQuery)
{
    EXPECT_EQ(db.execDML("insert into msg(fromuid, body) values(1001, 'hello');"), 1);
    EXPECT_EQ(db.lastRowId(), 1);
    // Two statements in one call must report the sum of their changes, 1 + 1 = 2, not the count of
    // the last one.
    EXPECT_EQ(db.execDML("insert into msg(fromuid, body) values(1002, 'world');"
                         "insert into msg(fromuid, body) values(1003, 'again');"),
              2);
    // Nothing changed: not a count left over from the statements before.
    EXPECT_EQ(db.execDML("create table other(x);"), 0);
    EXPECT_EQ(db.execDML("update msg set note='seen' where fromuid > 1001;"), 2);
    EXPECT_EQ(db.execScalar("select count(*) from msg;"), 3);
    // The tool prints NULL as nothing, so row 1, whose note was not set, ends in a bare separator.
    EXPECT_EQ(Cli("select fromuid, body, note from msg order by id;"),
              "1001|hello|\n1002|world|seen\n1003|again|seen\n");

    CppSQLite3Query q = db.execQuery("select id, fromuid, body, note from msg order by id;");
    EXPECT_EQ(q.numFields(), 4);
    EXPECT_EQ(q.fieldName(2), "body");
    EXPECT_EQ(q.fieldIndex("note"), 3);
    int rows = 0;
    for (; !q.eof(); q.nextRow()) {
        ++rows;
        EXPECT_EQ(q.getIntField(0), rows);
        EXPECT_EQ(q.getIntField("fromuid"), 1000 + rows);
    }
    EXPECT_EQ(rows, 3);

    CppSQLite3Query first = db.execQuery("select note, body from msg where id = 1;");
    ASSERT_FALSE(first.eof());
    EXPECT_TRUE(first.fieldIsNull(0));
    EXPECT_TRUE(first.fieldIsNull("note"));
    EXPECT_FALSE(first.fieldIsNull(1));
    // For a NULL column the getters return the caller's fallback instead of an empty string or 0.
    EXPECT_EQ(first.getStringField(0, "none"), "none");
    EXPECT_EQ(first.getIntField(0, -7), -7);
    EXPECT_EQ(first.getStringField(1), "hello");

    CppSQLite3Query none = db.execQuery("select * from msg where id = 99;");
    EXPECT_TRUE(none.eof());
    EXPECT_EQ(db.execScalar("select fromuid from msg where id = 99;", -1), -1);
}

// Values from outside are bound, never spliced into the statement text.
TEST_F(SQLite, BoundParameters)
{
    const std::string hostile = "x'); drop table msg; --";
    const std::string chinese = WCS2UTF8(L"今天下午三点开会");
    CppSQLite3Statement ins = db.compileStatement("insert into msg(fromuid, body, note) values(?, ?, ?);");
    struct Row {
        unsigned int uid;
        std::string body;
        const char* note;
    };
    // 4000000000 is above the int maximum of 2147483647 and must not come back as -294967296. A
    // null pointer binds NULL while an empty string stays a string; quote(note) below prints them
    // as NULL and '' to tell them apart.
    const Row rows[] = {{4000000000u, hostile, "a'b"}, {1001, chinese, nullptr}, {7, "", ""}};
    // SQLite refuses new bindings on a statement that was stepped and not reset, so the loop
    // relies on execDML leaving ins ready for the next row.
    for (const Row& r : rows) {
        ins.bind(1, r.uid);
        ins.bind(2, r.body);
        ins.bind(3, r.note);
        EXPECT_EQ(ins.execDML(), 1);
    }
    ins.finalize();
    EXPECT_TRUE(db.tableExists("msg"));

    EXPECT_EQ(Cli("select fromuid, body, quote(note) from msg order by id;"),
              "4000000000|" + hostile + "|'a''b'\n1001|" + chinese + "|NULL\n7||''\n");

    CppSQLite3Statement sel = db.compileStatement("select body from msg where fromuid = :uid;");
    const int uid = sel.bindParameterIndex(":uid");
    ASSERT_EQ(uid, 1);
    sel.bind(uid, 1001);
    {
        // q stops on its row without reaching eof. The block ends it before sel is bound again, as
        // the running statement must be reset first.
        CppSQLite3Query q = sel.execQuery();
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.getStringField(0), chinese);
    }
    sel.bind(uid, static_cast<long long>(4000000000ll));
    {
        CppSQLite3Query q = sel.execQuery();
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.getStringField(0), hostile);
        q.nextRow();
        EXPECT_TRUE(q.eof());
    }
    // Pasted between quotes, this name would make a lookup's condition true for any table; taken
    // as a value it matches none.
    EXPECT_FALSE(db.tableExists("msg' or '1'='1"));
}

TEST_F(SQLite, BlobsAndWideTypes)
{
    db.execDML("create table blobs(k integer, v blob, f real);");
    // The zero bytes at both ends show that the length travels with the data: a C string would end
    // at the first byte.
    const unsigned char bytes[] = {0, 1, 2, 0xFF, 0};
    CppSQLite3Statement s = db.compileStatement("insert into blobs values(?, ?, ?);");
    s.bind(1, static_cast<long>(1) << 40);
    s.bind(2, bytes, sizeof(bytes));
    s.bind(3, 2.5);
    s.execDML();
    CppSQLite3Query q = db.execQuery("select k, v, f from blobs;");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getInt64Field(0), std::int64_t{1} << 40);
    int len = 0;
    const unsigned char* v = q.getBlobField(1, len);
    ASSERT_EQ(len, 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v), 5), std::string("\0\1\2\xFF\0", 5));
    EXPECT_DOUBLE_EQ(q.getFloatField(2), 2.5);
    EXPECT_EQ(q.fieldDataType(1), SQLITE_BLOB);
    EXPECT_EQ(Cli("select hex(v) from blobs;"), "000102FF00\n");
}

TEST_F(SQLite, ErrorsThrow)
{
    try {
        db.execDML("insert into nowhere values(1);");
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.errorCode(), SQLITE_ERROR);
        EXPECT_NE(std::string(e.errorMessage()).find("no such table: nowhere"), std::string::npos) << e.errorMessage();
    }
    EXPECT_THROW(db.execQuery("selec * from msg;"), CppSQLite3Exception);
    EXPECT_THROW(db.compileStatement("select * from msg where id = ?;").bind(2, 1), CppSQLite3Exception);
    // SQLite prepares empty text without an error and yields no statement, so this exception has
    // to come from the wrapper.
    EXPECT_THROW(db.compileStatement(""), CppSQLite3Exception);

    db.execDML("create table u(k integer unique);");
    db.execDML("insert into u values(1);");
    try {
        db.execDML("insert into u values(1);");
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.errorCode(), SQLITE_CONSTRAINT);
    }

    CppSQLite3Query q = db.execQuery("select id from msg;");
    EXPECT_TRUE(q.eof());
    EXPECT_THROW(q.getIntField(0), CppSQLite3Exception);  // no row
    EXPECT_THROW(q.getIntField(5), CppSQLite3Exception);  // no such field
    EXPECT_THROW(q.fieldIndex("nothing"), CppSQLite3Exception);

    CppSQLite3DB closed;
    EXPECT_THROW(closed.execDML("select 1;"), CppSQLite3Exception);
    EXPECT_THROW(closed.open(dir.File("no/such/dir/x.db").c_str()), CppSQLite3Exception);
    EXPECT_THROW(closed.open(dir.Path().c_str()), CppSQLite3Exception);  // a folder
    // sqlite3_open can hand out a handle even when it fails, so a failed open must still leave the
    // object closed.
    EXPECT_FALSE(closed.isOpen());
}

TEST_F(SQLite, ReadsWhatTheCliWrote)
{
    Cli("insert into msg(fromuid, body) values(55, 'from the tool');");
    CppSQLite3Query q = db.execQuery("select fromuid, body from msg;");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getIntField(0), 55);
    EXPECT_EQ(q.getStringField(1), "from the tool");
}

TEST_F(SQLite, BusyTimeoutAppliesToOtherConnections)
{
    CppSQLite3DB other;
    other.setBusyTimeout(20);
    other.open(path.c_str());
    // An exclusive transaction takes its lock at once, without a write, so the other connection's
    // insert cannot get in until the commit.
    db.execDML("begin exclusive;");
    try {
        other.execDML("insert into msg(fromuid) values(1);");
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.errorCode(), SQLITE_BUSY);
    }
    db.execDML("commit;");
    EXPECT_EQ(other.execDML("insert into msg(fromuid) values(1);"), 1);
}

// Settings hold narrow paths in GBK; the database file gets a UTF-8 name.
TEST_F(SQLite, NarrowPathIsGbk)
{
    // An ASCII name has the same bytes in GBK and UTF-8; the Chinese one makes a skipped
    // conversion visible.
    const std::string gbk = PW2A(FSPath2WCS(dir.Path()) + L"/电话本.db");
    CppSQLite3DB phone;
    phone.open(gbk.c_str());
    phone.execDML("create table t(x);");
    phone.close();
    EXPECT_TRUE(std::filesystem::exists(dir.File("电话本.db")));

    CppSQLite3DB wide;
    wide.open(FSPath2WCS(dir.File("电话本.db")));
    EXPECT_TRUE(wide.tableExists("t"));
}

TEST_F(SQLite, OpenExistingNeverCreatesAFile)
{
    CppSQLite3DB other;
    const std::string missing = dir.File("missing.db");
    // A plain SQLite open would create the missing file. After the refusal the same object must
    // still be able to open another one.
    EXPECT_THROW(other.openExisting(FSPath2WCS(missing)), CppSQLite3Exception);
    EXPECT_FALSE(other.isOpen());
    EXPECT_FALSE(std::filesystem::exists(missing));
    other.openExisting(FSPath2WCS(path));
    EXPECT_TRUE(other.tableExists("msg"));
}

// The function sees the stored bytes as they are (here GBK, which is no
// UTF-8) and never runs for a NULL.
int CountSecondIn(std::string_view text, std::string_view part)
{
    // Searching on from at + 1 counts overlapping matches: "aa" is found twice in "aaa". An empty
    // part gives 0; without that check it would match at each position and at the end.
    int n = 0;
    for (std::size_t at = text.find(part); !part.empty() && at != std::string_view::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(SQLite, FunctionsOfTheConnectionReadStoredBytes)
{
    // SQLite looks function names up while compiling, so the function must be registered on this
    // connection before count is compiled.
    db.createFunction("count_in", &CountSecondIn);
    CppSQLite3Statement put = db.compileStatement("insert into msg(body) values(?);");
    // GBK takes two bytes for each of these characters, so the four-byte part is found at offsets
    // 0 and 6 of the ten-byte text.
    put.bind(1, PW2A(L"开会，开会"));
    put.execDML();
    db.execDML("insert into msg(body) values(NULL);");
    CppSQLite3Statement count = db.compileStatement("select count_in(body, ?) from msg order by id;");
    count.bind(1, PW2A(L"开会"));
    CppSQLite3Query q = count.execQuery();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getIntField(0), 2);
    q.nextRow();
    ASSERT_FALSE(q.eof());
    EXPECT_TRUE(q.fieldIsNull(0));
}

TEST(CppSQLite3Buffer, QuotesTextValues)
{
    CppSQLite3Buffer buf;
    EXPECT_STREQ(buf.format("select * from t where name = %Q and id = %d;", "it's", 5),
                 "select * from t where name = 'it''s' and id = 5;");
    EXPECT_STREQ(buf.format("%Q", static_cast<const char*>(nullptr)), "NULL");
    // After clear the buffer must convert to an empty string and not to a null pointer, which
    // EXPECT_STREQ would tell apart.
    buf.clear();
    EXPECT_STREQ(static_cast<const char*>(buf), "");
}

}  // namespace
