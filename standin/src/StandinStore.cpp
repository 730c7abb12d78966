#include "StandinStore.h"

#include <sqlite3.h>

namespace {

// Run at each Open. IF NOT EXISTS leaves existing tables as they are, so a column added here
// doesn't reach a database that already has the table. SQLite holds the foreign_keys setting per
// connection, which is why it stands here with the tables. NOCASE folds ASCII letters only: "Bob"
// and "bob" in one domain are the same account and break the UNIQUE rule.
const char* const kSchema = R"SQL(
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS domains(name TEXT PRIMARY KEY COLLATE NOCASE);
CREATE TABLE IF NOT EXISTS accounts(
  userid INTEGER PRIMARY KEY, username TEXT NOT NULL COLLATE NOCASE, domain TEXT NOT NULL COLLATE NOCASE,
  salt BLOB NOT NULL, hash BLOB NOT NULL, iterations INTEGER NOT NULL,
  nickname TEXT, email TEXT, theme TEXT, birthday TEXT, job TEXT, education TEXT, title TEXT,
  telephone TEXT, mobile TEXT, province TEXT, region TEXT, streetaddr TEXT, postalcode TEXT, gender TEXT,
  showemail INTEGER, departid INTEGER, picture BLOB,
  UNIQUE(username, domain));
CREATE TABLE IF NOT EXISTS departs(departid INTEGER PRIMARY KEY, name TEXT, parentid INTEGER, valid INTEGER);
CREATE TABLE IF NOT EXISTS friend_groups(groupid INTEGER PRIMARY KEY, owner INTEGER NOT NULL, name TEXT);
CREATE TABLE IF NOT EXISTS friends(owner INTEGER NOT NULL, userid INTEGER NOT NULL, groupid INTEGER NOT NULL,
  PRIMARY KEY(owner, userid));
CREATE TABLE IF NOT EXISTS group_types(typeid INTEGER PRIMARY KEY, name TEXT, parentid INTEGER);
CREATE TABLE IF NOT EXISTS work_groups(groupid INTEGER PRIMARY KEY, name TEXT, creator INTEGER, time INTEGER,
  type INTEGER, bulletin TEXT, theme TEXT, mode INTEGER);
CREATE TABLE IF NOT EXISTS group_members(groupid INTEGER NOT NULL, userid INTEGER NOT NULL, membertype TEXT,
  PRIMARY KEY(groupid, userid));
CREATE TABLE IF NOT EXISTS rooms(vodozadid INTEGER PRIMARY KEY, name TEXT, title TEXT, mode INTEGER,
  creator INTEGER, lecture INTEGER, type INTEGER, status INTEGER, number INTEGER, starttime INTEGER,
  endtime INTEGER, pass TEXT, hostpass TEXT, temporary INTEGER);
CREATE TABLE IF NOT EXISTS room_members(vodozadid INTEGER NOT NULL, userid INTEGER NOT NULL, membertype INTEGER,
  PRIMARY KEY(vodozadid, userid));
CREATE TABLE IF NOT EXISTS leavewords(id INTEGER PRIMARY KEY AUTOINCREMENT, touid INTEGER NOT NULL,
  fromuid INTEGER NOT NULL, time INTEGER, packet TEXT);
CREATE INDEX IF NOT EXISTS leavewords_to ON leavewords(touid, id);
CREATE TABLE IF NOT EXISTS bulletins(id INTEGER PRIMARY KEY AUTOINCREMENT, touid INTEGER NOT NULL,
  fromuid INTEGER, fromusername TEXT, time INTEGER, msg TEXT, type INTEGER, groupid INTEGER,
  requestgroup INTEGER, delivered INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS bulletins_to ON bulletins(touid, id);
CREATE TABLE IF NOT EXISTS memos(owner INTEGER NOT NULL, userid INTEGER NOT NULL, packet TEXT,
  PRIMARY KEY(owner, userid));
CREATE TABLE IF NOT EXISTS locations(userid INTEGER PRIMARY KEY, text TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS offline_files(fileid INTEGER PRIMARY KEY AUTOINCREMENT, uploader INTEGER NOT NULL,
  filename TEXT, data BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS offline_notices(id INTEGER PRIMARY KEY AUTOINCREMENT, touid INTEGER NOT NULL,
  fromuid INTEGER NOT NULL, fileid INTEGER NOT NULL REFERENCES offline_files(fileid), time INTEGER,
  filename TEXT, filesize INTEGER, depart TEXT, msg TEXT, flag INTEGER, delivered INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS offline_notices_to ON offline_notices(touid, id);
CREATE TABLE IF NOT EXISTS contact_names(owner INTEGER NOT NULL, userid INTEGER NOT NULL, name TEXT NOT NULL,
  PRIMARY KEY(owner, userid));
)SQL";

// ReadAccount reads these by position, so both must change together. The salt, hash and picture
// are left out and have their own getters, so account lists don't carry them.
const char* const kAccountColumns =
    "userid, username, domain, nickname, email, theme, birthday, job, education, title, telephone, mobile, "
    "province, region, streetaddr, postalcode, gender, showemail, departid";

// NULL becomes an empty string. The text is fetched before its length because fetching may convert
// the value, and the byte count must belong to the converted form. Taking the length from SQLite
// also means a NUL inside the text doesn't cut it short.
std::string Text(sqlite3_stmt* st, int col)
{
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(st, col)))
             : std::string();
}

// NULL reads as 0. Values are bound as 64-bit integers, so 4294967295 is stored as a positive
// number and comes back unchanged.
std::uint32_t U32(sqlite3_stmt* st, int col)
{
    return static_cast<std::uint32_t>(sqlite3_column_int64(st, col));
}

// Keeps the low 8 bits, so a stored 256 would read as 0. NULL reads as 0 too.
std::uint8_t U8(sqlite3_stmt* st, int col)
{
    return static_cast<std::uint8_t>(sqlite3_column_int(st, col));
}

// SQLite gives a null pointer for a zero-length blob as well as for NULL, so both come back as an
// empty string.
std::string Blob(sqlite3_stmt* st, int col)
{
    const void* b = sqlite3_column_blob(st, col);
    int n = sqlite3_column_bytes(st, col);
    return b ? std::string(static_cast<const char*>(b), static_cast<std::size_t>(n)) : std::string();
}

CAccount ReadAccount(sqlite3_stmt* st)
{
    CAccount a;
    a.userid = U32(st, 0);
    // In the order of kAccountColumns from column 1 on: the 16 texts fill columns 1 to 16, which
    // leaves 17 for showemail and 18 for departid.
    std::string* texts[] = {&a.username, &a.domain,     &a.nickname,   &a.email,     &a.theme,  &a.birthday,
                            &a.job,      &a.education,  &a.title,      &a.telephone, &a.mobile, &a.province,
                            &a.region,   &a.streetaddr, &a.postalcode, &a.gender};
    int col = 1;
    for (std::string* t : texts)
        *t = Text(st, col++);
    a.showemail = U8(st, col++);
    a.departid = U32(st, col);
    return a;
}

// The positions are those of kGroupColumns.
CWorkGroup ReadGroup(sqlite3_stmt* st)
{
    CWorkGroup g;
    g.groupid = U32(st, 0);
    g.name = Text(st, 1);
    g.creator = U32(st, 2);
    g.time = U32(st, 3);
    g.type = U32(st, 4);
    g.bulletin = Text(st, 5);
    g.theme = Text(st, 6);
    g.mode = U8(st, 7);
    return g;
}

const char* const kGroupColumns = "groupid, name, creator, time, type, bulletin, theme, mode";

// The positions are those of kRoomColumns, 0 to 13; a column inserted in the middle shifts all the
// later ones.
CRoom ReadRoom(sqlite3_stmt* st)
{
    CRoom r;
    r.vodozadid = U32(st, 0);
    r.name = Text(st, 1);
    r.title = Text(st, 2);
    r.mode = U8(st, 3);
    r.creator = U32(st, 4);
    r.lecture = U32(st, 5);
    r.type = U8(st, 6);
    r.status = U8(st, 7);
    r.number = U32(st, 8);
    r.starttime = U32(st, 9);
    r.endtime = U32(st, 10);
    r.pass = Text(st, 11);
    r.hostpass = Text(st, 12);
    r.temporary = sqlite3_column_int(st, 13) != 0;
    return r;
}

const char* const kRoomColumns =
    "vodozadid, name, title, mode, creator, lecture, type, status, number, starttime, endtime, pass, hostpass, "
    "temporary";

// The positions are those of kBulletinColumns.
CBulletin ReadBulletin(sqlite3_stmt* st)
{
    CBulletin b;
    b.id = sqlite3_column_int64(st, 0);
    b.touid = U32(st, 1);
    b.fromuid = U32(st, 2);
    b.fromusername = Text(st, 3);
    b.time = U32(st, 4);
    b.msg = Text(st, 5);
    b.type = U8(st, 6);
    b.groupid = U32(st, 7);
    b.requestGroup = U32(st, 8);
    b.delivered = sqlite3_column_int(st, 9) != 0;
    return b;
}

const char* const kBulletinColumns =
    "id, touid, fromuid, fromusername, time, msg, type, groupid, requestgroup, delivered";

// The records of the smaller tables, in the order of their SELECT lists.
CDepart ReadDepart(sqlite3_stmt* st)
{
    return CDepart{U32(st, 0), Text(st, 1), U32(st, 2), U8(st, 3)};
}

CFriendGroup ReadFriendGroup(sqlite3_stmt* st)
{
    return CFriendGroup{U32(st, 0), Text(st, 1)};
}

// The owner isn't in the row: the query already fixed it.
CFriend ReadFriend(sqlite3_stmt* st)
{
    return CFriend{U32(st, 0), U32(st, 1)};
}

CGroupType ReadGroupType(sqlite3_stmt* st)
{
    return CGroupType{U32(st, 0), Text(st, 1), U32(st, 2)};
}

CGroupMember ReadGroupMember(sqlite3_stmt* st)
{
    return CGroupMember{U32(st, 0), Text(st, 1)};
}

CRoomMember ReadRoomMember(sqlite3_stmt* st)
{
    return CRoomMember{U32(st, 0), U8(st, 1)};
}

// In the order: id, touid, fromuid, fileid, time, filename, filesize,
// depart, msg, flag, delivered.
COfflineNotice ReadOfflineNotice(sqlite3_stmt* r)
{
    COfflineNotice n;
    n.id = sqlite3_column_int64(r, 0);
    n.touid = U32(r, 1);
    n.fromuid = U32(r, 2);
    n.fileid = sqlite3_column_int64(r, 3);
    n.time = U32(r, 4);
    n.filename = Text(r, 5);
    n.filesize = U32(r, 6);
    n.depart = Text(r, 7);
    n.msg = Text(r, 8);
    n.flag = U8(r, 9);
    n.delivered = sqlite3_column_int(r, 10) != 0;
    return n;
}

// For queries whose rows are a single id, so that All can collect them like records.
std::uint32_t ReadId(sqlite3_stmt* st)
{
    return U32(st, 0);
}

}  // namespace

// A cached statement, reset and cleared of its bindings when it goes out of
// scope, so that every use starts fresh.
class CStandinStore::CStatement {
public:
    // Two live objects with the same SQL would share one sqlite3_stmt, and each would disturb the
    // other's bindings and position. End one before starting the next. If preparing failed, m_st
    // is null; binding then does nothing and Row and Run return false, so callers can chain
    // without checking.
    CStatement(CStandinStore& store, const char* sql) : m_store(store), m_st(store.Prepare(sql)) {}
    // Reset also ends the read that an unfinished SELECT holds open, as after First, which stops
    // at one row. It keeps the bindings, so they are cleared separately, which also lets go of the
    // copied texts and blobs.
    ~CStatement()
    {
        if (m_st) {
            sqlite3_reset(m_st);
            sqlite3_clear_bindings(m_st);
        }
    }
    // A copy would reset the shared statement a second time, perhaps while a later user is
    // stepping it.
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;

    explicit operator bool() const { return m_st != nullptr; }
    sqlite3_stmt* get() const { return m_st; }

    // The next parameters, in the order of the statement's "?".
    template <typename... V>
    CStatement& Bind(const V&... values)
    {
        (BindOne(values), ...);
        return *this;
    }
    // An unbound parameter would be NULL anyway, but the index has to move on, or the next Bind
    // would fill this place.
    CStatement& BindNull()
    {
        if (m_st)
            sqlite3_bind_null(m_st, ++m_index);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the argument may be gone before the
    // statement runs. An empty string is bound as a zero-length blob, not as NULL, and so
    // satisfies a NOT NULL column.
    CStatement& BindBlob(const std::string& v)
    {
        if (m_st)
            sqlite3_bind_blob(m_st, ++m_index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // A row: true. Done or an error: false (an error is recorded).
    bool Row()
    {
        if (!m_st)
            return false;
        int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        // A database still locked by another connection after the busy timeout ends up here too.
        // Callers see the same false as for no row; the difference is in m_error.
        if (rc != SQLITE_DONE)
            m_store.Fail("step");
        return false;
    }
    // For statements without rows.
    bool Run()
    {
        if (!m_st)
            return false;
        // True means that the statement ran, not that it changed anything: an UPDATE that matches
        // no row also ends in SQLITE_DONE. Methods that need to know ask sqlite3_changes
        // afterwards.
        int rc = sqlite3_step(m_st);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW)
            return true;
        return m_store.Fail("step");
    }
    // Every row as read makes it; an error ends the list early.
    template <typename T>
    std::vector<T> All(T (*read)(sqlite3_stmt*))
    {
        std::vector<T> out;
        while (Row())
            out.push_back(read(m_st));
        return out;
    }
    template <typename T>
    std::optional<T> First(T (*read)(sqlite3_stmt*))
    {
        // No row and an error both give an empty optional.
        if (!Row())
            return std::nullopt;
        return read(m_st);
    }

private:
    // Bind folds over its arguments with the comma operator, which runs from left to right, so the
    // n-th value lands on the n-th "?". Unsigned 32-bit ids widen to 64 bits without turning
    // negative.
    void BindOne(std::int64_t v)
    {
        if (m_st)
            sqlite3_bind_int64(m_st, ++m_index, v);
    }
    void BindOne(const std::string& v)
    {
        if (m_st)
            sqlite3_bind_text(m_st, ++m_index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }

    CStandinStore& m_store;
    // Borrowed from the store's cache, which finalizes it in Close; no CStatement may outlive
    // that.
    sqlite3_stmt* m_st;
    // SQLite numbers parameters from 1, hence the increment before each use.
    int m_index = 0;
};

CStandinStore::~CStandinStore()
{
    Close();
}

// Closing first lets the same object be opened again on another path. On failure the store is
// closed again and error says why.
bool CStandinStore::Open(const std::string& path, std::string& error)
{
    Close();
    // FULLMUTEX serializes single SQLite calls. It doesn't cover a whole sequence of bind, step
    // and read on a cached statement, nor the m_statements map.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails. It holds the message, so
        // it is read before Close frees it.
        error = "cannot open " + path + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
        Close();
        return false;
    }
    // Wait up to 2 seconds for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(m_db, 2000);
    // The stand-in's state is test data: losing the last writes in a power
    // cut costs nothing, waiting for the disk on every message would.
    Exec("PRAGMA journal_mode = WAL");
    Exec("PRAGMA synchronous = OFF");
    if (!Exec(kSchema)) {
        error = "cannot create the tables in " + path + ": " + m_error;
        Close();
        return false;
    }
    return true;
}

// Can be called repeatedly, since the map is emptied and m_db set to null. The statements must go
// first: sqlite3_close refuses to close a connection that still has unfinalized ones.
void CStandinStore::Close()
{
    for (auto& [sql, st] : m_statements)
        sqlite3_finalize(st);
    m_statements.clear();
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

// Runs SQL that needs no values and returns no rows, several statements at a time if need be, as
// with kSchema. The error text is allocated by sqlite3_exec and must be released with
// sqlite3_free, after it has been copied.
bool CStandinStore::Exec(const char* sql)
{
    if (!m_db)
        return false;
    char* msg = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        m_error = msg ? msg : "sqlite3_exec failed";
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// Compiles a statement on first use and hands out the cached one from then on. A failed compile
// isn't cached, so the next call tries again. The cache still owns the result, and callers must
// not finalize it.
sqlite3_stmt* CStandinStore::Prepare(const char* sql)
{
    if (!m_db)
        return nullptr;
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) {
        Fail("prepare");
        return nullptr;
    }
    m_statements.emplace(sql, st);
    return st;
}

// Must follow the failing call directly, because sqlite3_errmsg describes the latest call on the
// connection. The result is false so that callers can return it as their own.
bool CStandinStore::Fail(const char* what)
{
    m_error = std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db) : "no database");
    return false;
}

// SQLite doesn't nest BEGIN, so a second one before Commit or Rollback fails. Methods made of
// several statements, such as DeleteGroup or TakeLeaveWord, open no transaction themselves; a
// caller that needs them to succeed or fail as a whole puts one around them.
bool CStandinStore::Begin()
{
    return Exec("BEGIN");
}

// A COMMIT that fails as busy leaves the transaction open, to be tried again or ended with
// Rollback.
bool CStandinStore::Commit()
{
    return Exec("COMMIT");
}

bool CStandinStore::Rollback()
{
    return Exec("ROLLBACK");
}

// Expects a SELECT MAX(...). On an empty table that gives one row holding NULL, which U32 reads as
// 0. With first 1001, an empty table gives 1001, a highest id of 500 also gives 1001, and 1005
// gives 1006. Unlike the AUTOINCREMENT tables, this can hand out the id of a deleted last row
// again.
std::uint32_t CStandinStore::NextId(const char* sql, std::uint32_t first)
{
    CStatement st(*this, sql);
    if (!st.Row())
        return first;
    std::uint32_t top = U32(st.get(), 0);
    return top < first ? first : top + 1;
}

// Judges by the accounts alone. An error gives false, so a failed query isn't taken for a new
// database.
bool CStandinStore::IsEmpty()
{
    CStatement st(*this, "SELECT COUNT(*) FROM accounts");
    return st.Row() && sqlite3_column_int64(st.get(), 0) == 0;
}

// A domain that exists, in whatever ASCII case, keeps its first spelling, and the call still
// returns true.
bool CStandinStore::AddDomain(const std::string& name)
{
    return CStatement(*this, "INSERT OR IGNORE INTO domains(name) VALUES(?)").Bind(name).Run();
}

bool CStandinStore::DomainExists(const std::string& name)
{
    CStatement st(*this, "SELECT 1 FROM domains WHERE name = ?");
    return st.Bind(name).Row();
}

// The domain added first, as rowids grow with each insert; empty if there is none.
std::string CStandinStore::FirstDomain()
{
    CStatement st(*this, "SELECT name FROM domains ORDER BY rowid LIMIT 1");
    return st.Row() ? Text(st.get(), 0) : std::string();
}

std::optional<CAccount> CStandinStore::FindAccount(const std::string& username, const std::string& domain)
{
    // Built once and kept, so the pointer passed to Prepare stays valid. Both comparisons use the
    // columns' NOCASE rule, and UNIQUE leaves at most one match.
    static const std::string sql =
        std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE username = ? AND domain = ?";
    return CStatement(*this, sql.c_str()).Bind(username, domain).First(ReadAccount);
}

std::optional<CAccount> CStandinStore::FindAccount(std::uint32_t userid)
{
    static const std::string sql = std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE userid = ?";
    return CStatement(*this, sql.c_str()).Bind(userid).First(ReadAccount);
}

// Returns the id used, or 0 on failure, for example when the name is taken in that domain. A
// nonzero a.userid is used as given, while 0 asks for the next free id from 1001 up. The picture
// isn't part of the insert and starts as NULL; SetPicture fills it.
std::uint32_t CStandinStore::AddAccount(const CAccount& a, const CPasswordHash& hash)
{
    std::uint32_t id = a.userid ? a.userid : NextId("SELECT MAX(userid) FROM accounts", 1001);
    CStatement st(*this,
                  "INSERT INTO accounts(userid, username, domain, salt, hash, iterations, nickname, email, theme, "
                  "birthday, job, education, title, telephone, mobile, province, region, streetaddr, postalcode, "
                  "gender, showemail, departid) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    st.Bind(id, a.username, a.domain).BindBlob(hash.salt).BindBlob(hash.hash).Bind(hash.iterations);
    // The order must follow the column list above: 6 values are bound before these 14 and 2 after
    // them, for 22 marks in all.
    for (const std::string* t :
         {&a.nickname, &a.email, &a.theme, &a.birthday, &a.job, &a.education, &a.title, &a.telephone, &a.mobile,
          &a.province, &a.region, &a.streetaddr, &a.postalcode, &a.gender})
        st.Bind(*t);
    st.Bind(a.showemail, a.departid);
    return st.Run() ? id : 0;
}

// Leaves out alone when there is no such user.
bool CStandinStore::GetPasswordHash(std::uint32_t userid, CPasswordHash& out)
{
    CStatement st(*this, "SELECT salt, hash, iterations FROM accounts WHERE userid = ?");
    if (!st.Bind(userid).Row())
        return false;
    out.salt = Blob(st.get(), 0);
    out.hash = Blob(st.get(), 1);
    out.iterations = U32(st.get(), 2);
    return true;
}

// Also returns true when no account has this userid.
bool CStandinStore::SetTheme(std::uint32_t userid, const std::string& theme)
{
    return CStatement(*this, "UPDATE accounts SET theme = ? WHERE userid = ?").Bind(theme, userid).Run();
}

// Saves only the columns listed. Changes to the username, domain, theme, education, region,
// showemail or departid of a are not written; the theme has SetTheme.
bool CStandinStore::UpdateProfile(const CAccount& a)
{
    CStatement st(*this,
                  "UPDATE accounts SET nickname = ?, email = ?, birthday = ?, job = ?, title = ?, telephone = ?, "
                  "mobile = ?, province = ?, streetaddr = ?, postalcode = ?, gender = ? WHERE userid = ?");
    for (const std::string* t : {&a.nickname, &a.email, &a.birthday, &a.job, &a.title, &a.telephone, &a.mobile,
                                 &a.province, &a.streetaddr, &a.postalcode, &a.gender})
        st.Bind(*t);
    return st.Bind(a.userid).Run();
}

// One UPDATE replaces all three values, since a hash can only be checked with the salt and
// iteration count it was made with.
bool CStandinStore::SetPasswordHash(std::uint32_t userid, const CPasswordHash& hash)
{
    CStatement st(*this, "UPDATE accounts SET salt = ?, hash = ?, iterations = ? WHERE userid = ?");
    st.BindBlob(hash.salt).BindBlob(hash.hash).Bind(hash.iterations);
    return st.Bind(userid).Run();
}

// The username matches without regard to ASCII case, the nickname exactly: "AN" finds the username
// "dana" but not the nickname "dana". An empty keyword finds all accounts. The fixed order by
// userid makes the pages fit together.
std::vector<CAccount> CStandinStore::SearchAccounts(const std::string& keyword, std::uint32_t startRow,
                                                    std::uint32_t rowCount)
{
    static const std::string sql = std::string("SELECT ") + kAccountColumns +
                                   " FROM accounts WHERE ? = '' OR instr(lower(username), lower(?)) > 0 OR "
                                   "instr(nickname, ?) > 0 ORDER BY userid LIMIT ? OFFSET ?";
    // The keyword fills three marks, and LIMIT comes before OFFSET, so rowCount is bound ahead of
    // startRow. A startRow of 20 and a rowCount of 10 give the 21st to 30th match.
    return CStatement(*this, sql.c_str()).Bind(keyword, keyword, keyword, rowCount, startRow).All(ReadAccount);
}

std::uint32_t CStandinStore::CountAccounts()
{
    CStatement st(*this, "SELECT COUNT(*) FROM accounts");
    return st.Row() ? U32(st.get(), 0) : 0;
}

// An empty block removes the picture by storing NULL.
bool CStandinStore::SetPicture(std::uint32_t userid, const std::string& block)
{
    CStatement st(*this, "UPDATE accounts SET picture = ? WHERE userid = ?");
    if (block.empty())
        st.BindNull();
    else
        st.BindBlob(block);
    return st.Bind(userid).Run();
}

// False both for an unknown user and for one without a picture. In the second case block has been
// emptied, in the first it is unchanged.
bool CStandinStore::GetPicture(std::uint32_t userid, std::string& block)
{
    CStatement st(*this, "SELECT picture FROM accounts WHERE userid = ?");
    if (!st.Bind(userid).Row())
        return false;
    block = Blob(st.get(), 0);
    return !block.empty();
}

// A department with the same departid is replaced.
bool CStandinStore::AddDepart(const CDepart& d)
{
    return CStatement(*this, "INSERT OR REPLACE INTO departs(departid, name, parentid, valid) VALUES(?,?,?,?)")
        .Bind(d.departid, d.name, d.parentid, d.valid)
        .Run();
}

std::optional<CDepart> CStandinStore::FindDepart(std::uint32_t departid)
{
    return CStatement(*this, "SELECT departid, name, parentid, valid FROM departs WHERE departid = ?")
        .Bind(departid)
        .First(ReadDepart);
}

// The second condition leaves out a department that is its own parent. Without it, a caller
// walking down the tree would come back to the same department endlessly.
std::vector<CDepart> CStandinStore::ChildDeparts(std::uint32_t parentid)
{
    return CStatement(*this,
                      "SELECT departid, name, parentid, valid FROM departs WHERE parentid = ? AND departid <> ? "
                      "ORDER BY departid")
        .Bind(parentid, parentid)
        .All(ReadDepart);
}

std::vector<CAccount> CStandinStore::DepartMembers(std::uint32_t departid)
{
    static const std::string sql =
        std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE departid = ? ORDER BY userid";
    return CStatement(*this, sql.c_str()).Bind(departid).All(ReadAccount);
}

std::vector<CFriendGroup> CStandinStore::FriendGroups(std::uint32_t owner)
{
    return CStatement(*this, "SELECT groupid, name FROM friend_groups WHERE owner = ? ORDER BY groupid")
        .Bind(owner)
        .All(ReadFriendGroup);
}

// AddFriendGroup never gives out ids 0 to 3, so it creates no rows for the built-in groups; a
// caller that wants to allow those has to test for them itself.
bool CStandinStore::OwnsFriendGroup(std::uint32_t owner, std::uint32_t groupid)
{
    CStatement st(*this, "SELECT 1 FROM friend_groups WHERE owner = ? AND groupid = ?");
    return st.Bind(owner, groupid).Row();
}

// Ids are unique across all owners, not per user: if one user's first group gets 4, the next
// user's first group gets 5. Returns 0 on failure, which can't be mistaken for a new id.
std::uint32_t CStandinStore::AddFriendGroup(std::uint32_t owner, const std::string& name)
{
    // Ids 0 to 3 are the clients' built-in groups, which a user cannot
    // rename or delete: new groups come after them.
    std::uint32_t id = NextId("SELECT MAX(groupid) FROM friend_groups", 4);
    bool ok =
        CStatement(*this, "INSERT INTO friend_groups(groupid, owner, name) VALUES(?,?,?)").Bind(id, owner, name).Run();
    return ok ? id : 0;
}

bool CStandinStore::RenameFriendGroup(std::uint32_t owner, std::uint32_t groupid, const std::string& name)
{
    CStatement st(*this, "UPDATE friend_groups SET name = ? WHERE owner = ? AND groupid = ?");
    // sqlite3_changes counts the rows of the latest change on the connection, so it must be asked
    // right after Run. Zero means that this owner has no such group. If Run fails, the && keeps
    // the count of an earlier statement from being read.
    return st.Bind(name, owner, groupid).Run() && sqlite3_changes(m_db) > 0;
}

// The group goes first: if the owner has no such group, nothing was deleted and the friends stay
// where they are. Otherwise its friends move to built-in group 0, so none is left pointing to a
// missing group.
bool CStandinStore::DeleteFriendGroup(std::uint32_t owner, std::uint32_t groupid)
{
    CStatement del(*this, "DELETE FROM friend_groups WHERE owner = ? AND groupid = ?");
    if (!del.Bind(owner, groupid).Run() || sqlite3_changes(m_db) == 0)
        return false;
    return CStatement(*this, "UPDATE friends SET groupid = 0 WHERE owner = ? AND groupid = ?")
        .Bind(owner, groupid)
        .Run();
}

// Friendship is stored in one direction. That userid is in the owner's list says nothing about the
// other way round, which is a row of its own.
std::vector<CFriend> CStandinStore::Friends(std::uint32_t owner)
{
    return CStatement(*this, "SELECT userid, groupid FROM friends WHERE owner = ? ORDER BY userid")
        .Bind(owner)
        .All(ReadFriend);
}

bool CStandinStore::IsFriend(std::uint32_t owner, std::uint32_t userid)
{
    CStatement st(*this, "SELECT 1 FROM friends WHERE owner = ? AND userid = ?");
    return st.Bind(owner, userid).Row();
}

// Adding someone who is already a friend replaces the row and so moves them to groupid.
// MoveFriend, by contrast, fails if there is no such friend.
bool CStandinStore::AddFriend(std::uint32_t owner, std::uint32_t userid, std::uint32_t groupid)
{
    return CStatement(*this, "INSERT OR REPLACE INTO friends(owner, userid, groupid) VALUES(?,?,?)")
        .Bind(owner, userid, groupid)
        .Run();
}

bool CStandinStore::RemoveFriend(std::uint32_t owner, std::uint32_t userid)
{
    CStatement st(*this, "DELETE FROM friends WHERE owner = ? AND userid = ?");
    return st.Bind(owner, userid).Run() && sqlite3_changes(m_db) > 0;
}

bool CStandinStore::MoveFriend(std::uint32_t owner, std::uint32_t userid, std::uint32_t groupid)
{
    CStatement st(*this, "UPDATE friends SET groupid = ? WHERE owner = ? AND userid = ?");
    return st.Bind(groupid, owner, userid).Run() && sqlite3_changes(m_db) > 0;
}

bool CStandinStore::AddGroupType(const CGroupType& t)
{
    return CStatement(*this, "INSERT OR REPLACE INTO group_types(typeid, name, parentid) VALUES(?,?,?)")
        .Bind(t.typeId, t.name, t.parentid)
        .Run();
}

std::vector<CGroupType> CStandinStore::GroupTypes()
{
    return CStatement(*this, "SELECT typeid, name, parentid FROM group_types ORDER BY typeid").All(ReadGroupType);
}

// A groupid of 0 asks for the next free one from 1 up; a given one that is taken makes the insert
// fail and the result 0. The creator doesn't become a member here. GroupsOf goes by group_members,
// so the group appears there only after SetGroupMember.
std::uint32_t CStandinStore::AddGroup(const CWorkGroup& g)
{
    std::uint32_t id = g.groupid ? g.groupid : NextId("SELECT MAX(groupid) FROM work_groups", 1);
    bool ok = CStatement(*this,
                         "INSERT INTO work_groups(groupid, name, creator, time, type, bulletin, theme, mode) "
                         "VALUES(?,?,?,?,?,?,?,?)")
                  .Bind(id, g.name, g.creator, g.time, g.type, g.bulletin, g.theme, g.mode)
                  .Run();
    return ok ? id : 0;
}

// The creator, time and mode stay as AddGroup stored them. An unknown groupid changes nothing and
// still gives true.
bool CStandinStore::UpdateGroup(const CWorkGroup& g)
{
    return CStatement(*this, "UPDATE work_groups SET name = ?, type = ?, bulletin = ?, theme = ? WHERE groupid = ?")
        .Bind(g.name, g.type, g.bulletin, g.theme, g.groupid)
        .Run();
}

// Members go first, and a failure there keeps the group. As NextId can give the id of a deleted
// last group to a new one, rows left behind would become that group's members.
bool CStandinStore::DeleteGroup(std::uint32_t groupid)
{
    return CStatement(*this, "DELETE FROM group_members WHERE groupid = ?").Bind(groupid).Run() &&
           CStatement(*this, "DELETE FROM work_groups WHERE groupid = ?").Bind(groupid).Run();
}

std::optional<CWorkGroup> CStandinStore::FindGroup(std::uint32_t groupid)
{
    static const std::string sql = std::string("SELECT ") + kGroupColumns + " FROM work_groups WHERE groupid = ?";
    return CStatement(*this, sql.c_str()).Bind(groupid).First(ReadGroup);
}

std::vector<CWorkGroup> CStandinStore::GroupsOf(std::uint32_t userid)
{
    static const std::string sql = std::string("SELECT ") + kGroupColumns +
                                   " FROM work_groups WHERE groupid IN (SELECT groupid FROM group_members WHERE "
                                   "userid = ?) ORDER BY groupid";
    return CStatement(*this, sql.c_str()).Bind(userid).All(ReadGroup);
}

// Groups with mode 1 never appear, whatever the name. Paging works as in SearchAccounts, and the
// name matches anywhere without regard to ASCII case.
std::vector<CWorkGroup> CStandinStore::SearchGroups(const std::string& name, std::uint32_t startRow,
                                                    std::uint32_t rowCount)
{
    static const std::string sql = std::string("SELECT ") + kGroupColumns +
                                   " FROM work_groups WHERE mode <> 1 AND (? = '' OR instr(lower(name), lower(?)) > 0) "
                                   "ORDER BY groupid LIMIT ? OFFSET ?";
    return CStatement(*this, sql.c_str()).Bind(name, name, rowCount, startRow).All(ReadGroup);
}

std::vector<CGroupMember> CStandinStore::GroupMembers(std::uint32_t groupid)
{
    return CStatement(*this, "SELECT userid, membertype FROM group_members WHERE groupid = ? ORDER BY userid")
        .Bind(groupid)
        .All(ReadGroupMember);
}

// Empty for someone who isn't a member, and also if the query fails.
std::string CStandinStore::MemberType(std::uint32_t groupid, std::uint32_t userid)
{
    CStatement st(*this, "SELECT membertype FROM group_members WHERE groupid = ? AND userid = ?");
    return st.Bind(groupid, userid).Row() ? Text(st.get(), 0) : std::string();
}

// Adds a member or, if there is a row already, changes the type.
bool CStandinStore::SetGroupMember(std::uint32_t groupid, std::uint32_t userid, const std::string& membertype)
{
    return CStatement(*this, "INSERT OR REPLACE INTO group_members(groupid, userid, membertype) VALUES(?,?,?)")
        .Bind(groupid, userid, membertype)
        .Run();
}

bool CStandinStore::RemoveGroupMember(std::uint32_t groupid, std::uint32_t userid)
{
    CStatement st(*this, "DELETE FROM group_members WHERE groupid = ? AND userid = ?");
    return st.Bind(groupid, userid).Run() && sqlite3_changes(m_db) > 0;
}

// Ids work as in AddGroup: 0 in vodozadid takes the next free one, and a result of 0 means
// failure.
std::uint32_t CStandinStore::AddRoom(const CRoom& r)
{
    std::uint32_t id = r.vodozadid ? r.vodozadid : NextId("SELECT MAX(vodozadid) FROM rooms", 1);
    bool ok = CStatement(*this,
                         "INSERT INTO rooms(vodozadid, name, title, mode, creator, lecture, type, status, number, "
                         "starttime, endtime, pass, hostpass, temporary) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                  .Bind(id, r.name, r.title, r.mode, r.creator, r.lecture, r.type, r.status, r.number, r.starttime,
                        r.endtime, r.pass, r.hostpass, r.temporary ? 1 : 0)
                  .Run();
    return ok ? id : 0;
}

// The creator and the temporary flag can't be changed after AddRoom.
bool CStandinStore::UpdateRoom(const CRoom& r)
{
    return CStatement(*this,
                      "UPDATE rooms SET name = ?, title = ?, mode = ?, lecture = ?, type = ?, status = ?, number = ?, "
                      "starttime = ?, endtime = ?, pass = ?, hostpass = ? WHERE vodozadid = ?")
        .Bind(r.name, r.title, r.mode, r.lecture, r.type, r.status, r.number, r.starttime, r.endtime, r.pass,
              r.hostpass, r.vodozadid)
        .Run();
}

// Members first, for the same reason as in DeleteGroup.
bool CStandinStore::DeleteRoom(std::uint32_t vodozadid)
{
    return CStatement(*this, "DELETE FROM room_members WHERE vodozadid = ?").Bind(vodozadid).Run() &&
           CStatement(*this, "DELETE FROM rooms WHERE vodozadid = ?").Bind(vodozadid).Run();
}

std::optional<CRoom> CStandinStore::FindRoom(std::uint32_t vodozadid)
{
    static const std::string sql = std::string("SELECT ") + kRoomColumns + " FROM rooms WHERE vodozadid = ?";
    return CStatement(*this, sql.c_str()).Bind(vodozadid).First(ReadRoom);
}

// Rooms of type 2 are listed for everyone, others for their creator, their lecture user and their
// members. The conditions are joined by OR in a single scan, so a room that meets several is
// listed once.
std::vector<CRoom> CStandinStore::RoomsVisibleTo(std::uint32_t userid)
{
    static const std::string sql = std::string("SELECT ") + kRoomColumns +
                                   " FROM rooms WHERE type = 2 OR creator = ? OR lecture = ? OR vodozadid IN "
                                   "(SELECT vodozadid FROM room_members WHERE userid = ?) ORDER BY vodozadid";
    return CStatement(*this, sql.c_str()).Bind(userid, userid, userid).All(ReadRoom);
}

std::vector<CRoomMember> CStandinStore::RoomMembers(std::uint32_t vodozadid)
{
    return CStatement(*this, "SELECT userid, membertype FROM room_members WHERE vodozadid = ? ORDER BY userid")
        .Bind(vodozadid)
        .All(ReadRoomMember);
}

// Goes by room_members alone: a creator without a row there doesn't get the room, although
// RoomsVisibleTo lists it.
std::vector<std::uint32_t> CStandinStore::RoomsOfMember(std::uint32_t userid)
{
    return CStatement(*this, "SELECT vodozadid FROM room_members WHERE userid = ? ORDER BY vodozadid")
        .Bind(userid)
        .All(ReadId);
}

bool CStandinStore::IsRoomMember(std::uint32_t vodozadid, std::uint32_t userid)
{
    CStatement st(*this, "SELECT 1 FROM room_members WHERE vodozadid = ? AND userid = ?");
    return st.Bind(vodozadid, userid).Row();
}

// For someone already in the room this changes the membertype.
bool CStandinStore::AddRoomMember(std::uint32_t vodozadid, std::uint32_t userid, std::uint8_t membertype)
{
    return CStatement(*this, "INSERT OR REPLACE INTO room_members(vodozadid, userid, membertype) VALUES(?,?,?)")
        .Bind(vodozadid, userid, membertype)
        .Run();
}

bool CStandinStore::RemoveRoomMember(std::uint32_t vodozadid, std::uint32_t userid)
{
    CStatement st(*this, "DELETE FROM room_members WHERE vodozadid = ? AND userid = ?");
    return st.Bind(vodozadid, userid).Run() && sqlite3_changes(m_db) > 0;
}

bool CStandinStore::AddLeaveWord(std::uint32_t touid, std::uint32_t fromuid, std::uint32_t time,
                                 const std::string& packetText)
{
    return CStatement(*this, "INSERT INTO leavewords(touid, fromuid, time, packet) VALUES(?,?,?,?)")
        .Bind(touid, fromuid, time, packetText)
        .Run();
}

std::uint32_t CStandinStore::CountLeaveWords(std::uint32_t touid)
{
    CStatement st(*this, "SELECT count(*) FROM leavewords WHERE touid = ?");
    return st.Bind(touid).Row() ? U32(st.get(), 0) : 0;
}

// LENGTH of a text counts characters; the cast to BLOB makes it count bytes, so "é" in UTF-8 adds
// 2 and not 1. SUM over no rows is NULL, which COALESCE turns into 0.
std::uint64_t CStandinStore::LeaveWordBytes(std::uint32_t touid)
{
    CStatement st(*this, "SELECT COALESCE(SUM(LENGTH(CAST(packet AS BLOB))), 0) FROM leavewords WHERE touid = ?");
    return st.Bind(touid).Row() ? static_cast<std::uint64_t>(sqlite3_column_int64(st.get(), 0)) : 0;
}

// Hands out the oldest message for touid and deletes it, so repeated calls empty the queue in
// order. Use out only on true: if the DELETE fails, out is already filled but the message stays
// and will come again.
bool CStandinStore::TakeLeaveWord(std::uint32_t touid, CLeaveWord& out)
{
    {
        CStatement st(*this, "SELECT id, fromuid, time, packet FROM leavewords WHERE touid = ? ORDER BY id LIMIT 1");
        if (!st.Bind(touid).Row())
            return false;
        out.id = sqlite3_column_int64(st.get(), 0);
        out.fromuid = U32(st.get(), 1);
        out.time = U32(st.get(), 2);
        out.packetText = Text(st.get(), 3);
    }
    // The block above has ended by now, so the SELECT is reset before its table is changed.
    return CStatement(*this, "DELETE FROM leavewords WHERE id = ?").Bind(out.id).Run();
}

std::int64_t CStandinStore::AddOfflineFile(std::uint32_t uploader, const std::string& filename, const std::string& data)
{
    bool ok = CStatement(*this, "INSERT INTO offline_files(uploader, filename, data) VALUES(?,?,?)")
                  .Bind(uploader, filename)
                  .BindBlob(data)
                  .Run();
    // fileid is an INTEGER PRIMARY KEY and therefore the rowid. The value belongs to the
    // connection's latest insert and must be read before another one; generated ids start at 1,
    // which leaves 0 for failure.
    return ok ? sqlite3_last_insert_rowid(m_db) : 0;
}

// An empty file gives true with empty data, unlike GetPicture, where empty counts as missing.
bool CStandinStore::GetOfflineFile(std::int64_t fileid, std::string& data)
{
    CStatement st(*this, "SELECT data FROM offline_files WHERE fileid = ?");
    if (!st.Bind(fileid).Row())
        return false;
    data = Blob(st.get(), 0);
    return true;
}

// The file must be stored first: fileid refers to offline_files, and the insert fails if it isn't
// there. The id and delivered of n are ignored; new notices start as undelivered.
bool CStandinStore::AddOfflineNotice(const COfflineNotice& n)
{
    return CStatement(
               *this,
               "INSERT INTO offline_notices(touid, fromuid, fileid, time, filename, filesize, depart, msg, flag) "
               "VALUES(?,?,?,?,?,?,?,?,?)")
        .Bind(n.touid, n.fromuid, n.fileid, n.time, n.filename, n.filesize, n.depart, n.msg, n.flag)
        .Run();
}

// Marks the oldest undelivered notice instead of deleting it, so OfflineNotices still lists it.
// out was read before the update and therefore shows delivered as false.
bool CStandinStore::NextOfflineNotice(std::uint32_t touid, COfflineNotice& out)
{
    {
        CStatement st(*this,
                      "SELECT id, touid, fromuid, fileid, time, filename, filesize, depart, msg, flag, delivered "
                      "FROM offline_notices WHERE touid = ? AND delivered = 0 ORDER BY id LIMIT 1");
        if (!st.Bind(touid).Row())
            return false;
        out = ReadOfflineNotice(st.get());
    }
    return CStatement(*this, "UPDATE offline_notices SET delivered = 1 WHERE id = ?").Bind(out.id).Run();
}

std::vector<COfflineNotice> CStandinStore::OfflineNotices(std::uint32_t touid)
{
    CStatement st(*this,
                  "SELECT id, touid, fromuid, fileid, time, filename, filesize, depart, msg, flag, delivered "
                  "FROM offline_notices WHERE touid = ? ORDER BY id");
    return st.Bind(touid).All(ReadOfflineNotice);
}

std::int64_t CStandinStore::AddBulletin(const CBulletin& b)
{
    bool ok = CStatement(*this,
                         "INSERT INTO bulletins(touid, fromuid, fromusername, time, msg, type, groupid, requestgroup) "
                         "VALUES(?,?,?,?,?,?,?,?)")
                  .Bind(b.touid, b.fromuid, b.fromusername, b.time, b.msg, b.type, b.groupid, b.requestGroup)
                  .Run();
    return ok ? sqlite3_last_insert_rowid(m_db) : 0;
}

// Group bulletins are the join requests (type 4) and the answers that name a
// work group; everything else is a friend bulletin.
bool CStandinStore::NextBulletin(std::uint32_t touid, bool ofGroups, CBulletin& out)
{
    // In SQLite a comparison yields 0 or 1, which is matched against the bound flag. Type 4 gives
    // 1 even with groupid 0; type 1 with groupid 0 gives 0 and belongs to the friend bulletins.
    static const std::string sql = std::string("SELECT ") + kBulletinColumns +
                                   " FROM bulletins WHERE touid = ? AND delivered = 0 AND "
                                   "((type = 4 OR groupid <> 0) = ?) ORDER BY id LIMIT 1";
    {
        CStatement st(*this, sql.c_str());
        if (!st.Bind(touid, ofGroups ? 1 : 0).Row())
            return false;
        out = ReadBulletin(st.get());
    }
    // Requests are only marked as delivered, because TakeRequest must still find them when the
    // user answers. Other bulletins are finished once handed out and are deleted.
    bool request = out.type == 1 || out.type == 4;
    if (request)
        return CStatement(*this, "UPDATE bulletins SET delivered = 1 WHERE id = ?").Bind(out.id).Run();
    return CStatement(*this, "DELETE FROM bulletins WHERE id = ?").Bind(out.id).Run();
}

// Uses the same condition as NextBulletin. Keep the two alike, or this would announce bulletins
// that NextBulletin doesn't return.
bool CStandinStore::HasBulletin(std::uint32_t touid, bool ofGroups)
{
    CStatement st(*this,
                  "SELECT 1 FROM bulletins WHERE touid = ? AND delivered = 0 AND ((type = 4 OR groupid <> 0) = ?) "
                  "LIMIT 1");
    return st.Bind(touid, ofGroups ? 1 : 0).Row();
}

// Makes unanswered requests come up again in NextBulletin. Other bulletins were deleted on
// delivery and don't return.
bool CStandinStore::ResetDelivered(std::uint32_t touid)
{
    return CStatement(*this, "UPDATE bulletins SET delivered = 0 WHERE touid = ?").Bind(touid).Run();
}

// Finds and removes the request that an answer refers to. delivered isn't tested, since the
// request has normally been handed out by then. If the same request was made twice, the older one
// is taken and the other stays.
bool CStandinStore::TakeRequest(std::uint32_t touid, std::uint32_t fromuid, std::uint8_t type, std::uint32_t groupid,
                                CBulletin& out)
{
    static const std::string sql = std::string("SELECT ") + kBulletinColumns +
                                   " FROM bulletins WHERE touid = ? AND fromuid = ? AND type = ? AND groupid = ? "
                                   "ORDER BY id LIMIT 1";
    {
        CStatement st(*this, sql.c_str());
        if (!st.Bind(touid, fromuid, type, groupid).Row())
            return false;
        out = ReadBulletin(st.get());
    }
    return CStatement(*this, "DELETE FROM bulletins WHERE id = ?").Bind(out.id).Run();
}

// One memo per owner and userid; a new one replaces the old.
bool CStandinStore::SetMemo(std::uint32_t owner, std::uint32_t userid, const std::string& packetText)
{
    return CStatement(*this, "INSERT OR REPLACE INTO memos(owner, userid, packet) VALUES(?,?,?)")
        .Bind(owner, userid, packetText)
        .Run();
}

bool CStandinStore::SetLocation(std::uint32_t userid, const std::string& text)
{
    return CStatement(*this, "INSERT OR REPLACE INTO locations(userid, text) VALUES(?,?)").Bind(userid, text).Run();
}

bool CStandinStore::GetLocation(std::uint32_t userid, std::string& text)
{
    CStatement st(*this, "SELECT text FROM locations WHERE userid = ?");
    if (!st.Bind(userid).Row())
        return false;
    text = Text(st.get(), 0);
    return true;
}

// An empty name removes the entry, after which GetContactName returns false. Removing one that
// doesn't exist counts as success.
bool CStandinStore::SetContactName(std::uint32_t owner, std::uint32_t userid, const std::string& name)
{
    if (name.empty())
        return CStatement(*this, "DELETE FROM contact_names WHERE owner = ? AND userid = ?").Bind(owner, userid).Run();
    return CStatement(*this, "INSERT OR REPLACE INTO contact_names(owner, userid, name) VALUES(?,?,?)")
        .Bind(owner, userid, name)
        .Run();
}

bool CStandinStore::GetContactName(std::uint32_t owner, std::uint32_t userid, std::string& name)
{
    CStatement st(*this, "SELECT name FROM contact_names WHERE owner = ? AND userid = ?");
    if (!st.Bind(owner, userid).Row())
        return false;
    name = Text(st.get(), 0);
    return true;
}

// All the names an owner has given, keyed by userid. The primary key allows one row per pair, so
// no entry overwrites another. An error ends the loop like the last row, leaving the names read so
// far.
std::map<std::uint32_t, std::string> CStandinStore::ContactNames(std::uint32_t owner)
{
    std::map<std::uint32_t, std::string> names;
    CStatement st(*this, "SELECT userid, name FROM contact_names WHERE owner = ?");
    st.Bind(owner);
    while (st.Row())
        names[U32(st.get(), 0)] = Text(st.get(), 1);
    return names;
}

// True means that a memo is stored, even an empty one. Without a row packetText keeps its old
// content.
bool CStandinStore::GetMemo(std::uint32_t owner, std::uint32_t userid, std::string& packetText)
{
    CStatement st(*this, "SELECT packet FROM memos WHERE owner = ? AND userid = ?");
    if (!st.Bind(owner, userid).Row())
        return false;
    packetText = Text(st.get(), 0);
    return true;
}
