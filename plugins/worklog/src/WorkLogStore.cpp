/*
 * Keeps sent and received work logs as rows of two SQLite tables and turns rows back into structs.
 * SendLog and RecvLog get the same five operations: insert, list, delete, fetch one and count.
 * Values are bound to the question marks by the shared database helpers, and the owner takes part
 * in each statement, so Open and SetOwner both come before the first of them.
 */
#include "worklog/WorkLogStore.h"

#include "plugindb/PluginDatabase.h"

namespace {

// The importance is kept in 8 bits whatever the column holds.
std::uint8_t U8(const CppSQLite3Query& q, int col)
{
    // The mask drops high bits and does not clamp: a stored 257 reads as 1.
    return static_cast<std::uint8_t>(q.getInt64Field(col, 0) & 0xFF);
}

// ReadSendLog takes columns by position, so this order and its indexes change together. The
// trailing space lets callers append a WHERE clause.
constexpr const char* kSendLogColumns = "SELECT uid, title, time, msg, recver, type FROM SendLog ";
// msg is column 5 here but column 3 in the SendLog list, because userid and truename come before
// it.
constexpr const char* kRecvLogColumns = "SELECT uid, title, time, userid, truename, msg, type FROM RecvLog ";

tagSendLogItem ReadSendLog(const CppSQLite3Query& q)
{
    tagSendLogItem item;
    item.uid = ReadU32(q, 0);
    item.title = q.getStringField(1);
    item.time = ReadU32(q, 2);
    item.msg = q.getStringField(3);
    item.recver = q.getStringField(4);
    item.type = U8(q, 5);
    return item;
}

tagRecvLogItem ReadRecvLog(const CppSQLite3Query& q)
{
    tagRecvLogItem item;
    item.uid = ReadU32(q, 0);
    item.title = q.getStringField(1);
    item.time = ReadU32(q, 2);
    item.userid = ReadU32(q, 3);
    item.truename = q.getStringField(4);
    item.msg = q.getStringField(5);
    item.type = U8(q, 6);
    return item;
}

}  // namespace

CWorkLogStore::~CWorkLogStore() = default;

bool CWorkLogStore::Open(const char* path)
{
    return OpenPluginDatabase(m_db, path, {"SendLog", "RecvLog"});
}

void CWorkLogStore::Close()
{
    m_db.close();
}

bool CWorkLogStore::AddSendLog(tagSendLogItem& item)
{
    // Done before the insert so that the row and the caller's record hold the same text:
    // "one\r\ntwo" becomes "onetwo", while a lone \n stays. The change remains when the insert
    // fails; uid is set only on success.
    item.msg = ReplaceAll(std::move(item.msg), "\r\n", "");
    if (ExecBound(m_db, "INSERT INTO SendLog(title, time, recver, msg, type, owner) VALUES(?, ?, ?, ?, ?, ?)",
                  item.title, item.time, item.recver, item.msg, item.type, m_owner) < 0)
        return false;
    // This connection's own row, even when another plug-in or process
    // inserted after it.
    item.uid = static_cast<std::uint32_t>(m_db.lastRowId());
    return true;
}

// Appends to out without clearing it, lowest key first.
bool CWorkLogStore::GetSendLogs(std::vector<tagSendLogItem>& out)
{
    return QueryRows(m_db, (std::string(kSendLogColumns) + "WHERE owner = ? ORDER BY uid").c_str(),
                     {StoredNumber(m_owner)}, [&](const CppSQLite3Query& q) { out.push_back(ReadSendLog(q)); });
}

// The owner condition makes another account's uid match no row.
bool CWorkLogStore::DeleteSendLog(std::uint32_t uid)
{
    return ExecWithNumbers(m_db, "DELETE FROM SendLog WHERE uid = ? AND owner = ?",
                           {StoredNumber(uid), StoredNumber(m_owner)});
}

bool CWorkLogStore::GetSendLog(std::uint32_t uid, tagSendLogItem& out)
{
    // Tells a row that was read from a query that ran but matched nothing; in that case out is
    // left as it was.
    bool found = false;
    return QueryRows(m_db, (std::string(kSendLogColumns) + "WHERE uid = ? AND owner = ?").c_str(),
                     {StoredNumber(uid), StoredNumber(m_owner)},
                     [&](const CppSQLite3Query& q) {
                         out = ReadSendLog(q);
                         found = true;
                     }) &&
           found;
}

int CWorkLogStore::GetSendLogCount()
{
    return ScalarWithNumbers(m_db, "SELECT count(uid) FROM SendLog WHERE owner = ?", {StoredNumber(m_owner)});
}

bool CWorkLogStore::AddRecvLog(tagRecvLogItem& item)
{
    item.msg = ReplaceAll(std::move(item.msg), "\r\n", "");
    if (ExecBound(m_db,
                  "INSERT INTO RecvLog(title, time, userid, truename, msg, type, owner) VALUES(?, ?, ?, ?, ?, ?, ?)",
                  item.title, item.time, item.userid, item.truename, item.msg, item.type, m_owner) < 0)
        return false;
    // Has to be read before the next insert on m_db, which would replace it.
    item.uid = static_cast<std::uint32_t>(m_db.lastRowId());
    return true;
}

bool CWorkLogStore::GetRecvLogs(std::vector<tagRecvLogItem>& out)
{
    return QueryRows(m_db, (std::string(kRecvLogColumns) + "WHERE owner = ? ORDER BY uid").c_str(),
                     {StoredNumber(m_owner)}, [&](const CppSQLite3Query& q) { out.push_back(ReadRecvLog(q)); });
}

bool CWorkLogStore::DeleteRecvLog(std::uint32_t uid)
{
    return ExecWithNumbers(m_db, "DELETE FROM RecvLog WHERE uid = ? AND owner = ?",
                           {StoredNumber(uid), StoredNumber(m_owner)});
}

bool CWorkLogStore::GetRecvLog(std::uint32_t uid, tagRecvLogItem& out)
{
    bool found = false;
    // The left side of && runs first, so the callback has already set found when it is read.
    return QueryRows(m_db, (std::string(kRecvLogColumns) + "WHERE uid = ? AND owner = ?").c_str(),
                     {StoredNumber(uid), StoredNumber(m_owner)},
                     [&](const CppSQLite3Query& q) {
                         out = ReadRecvLog(q);
                         found = true;
                     }) &&
           found;
}

// Uses the same owner condition as GetRecvLogs, so the number agrees with the length of that list.
int CWorkLogStore::GetRecvLogCount()
{
    return ScalarWithNumbers(m_db, "SELECT count(uid) FROM RecvLog WHERE owner = ?", {StoredNumber(m_owner)});
}
