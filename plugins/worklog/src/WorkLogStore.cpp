#include "worklog/WorkLogStore.h"

#include "plugindb/PluginDatabase.h"

namespace {

// The importance is kept in 8 bits whatever the column holds.
std::uint8_t U8(const CppSQLite3Query& q, int col)
{
    return static_cast<std::uint8_t>(q.getInt64Field(col, 0) & 0xFF);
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
    item.msg = ReplaceAll(std::move(item.msg), "\r\n", "");
    try {
        CppSQLite3Statement st = m_db.compileStatement(
            "INSERT INTO SendLog(title, time, recver, msg, type, owner) VALUES(?, ?, ?, ?, ?, ?)");
        st.bind(1, item.title);
        st.bind(2, StoredNumber(item.time));
        st.bind(3, item.recver);
        st.bind(4, item.msg);
        st.bind(5, static_cast<int>(item.type));
        st.bind(6, StoredNumber(m_owner));
        st.execDML();
        // This connection's own row, even when another plug-in or process
        // inserted after it.
        item.uid = static_cast<std::uint32_t>(m_db.lastRowId());
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

bool CWorkLogStore::GetSendLogs(std::vector<tagSendLogItem>& out)
{
    try {
        CppSQLite3Statement st = m_db.compileStatement(
            "SELECT uid, title, time, msg, recver, type FROM SendLog WHERE owner = ? ORDER BY uid");
        st.bind(1, StoredNumber(m_owner));
        for (CppSQLite3Query q = st.execQuery(); !q.eof(); q.nextRow()) {
            tagSendLogItem item;
            item.uid = ReadU32(q, 0);
            item.title = q.getStringField(1);
            item.time = ReadU32(q, 2);
            item.msg = q.getStringField(3);
            item.recver = q.getStringField(4);
            item.type = U8(q, 5);
            out.push_back(std::move(item));
        }
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

bool CWorkLogStore::DeleteSendLog(std::uint32_t uid)
{
    return ExecWithNumbers(m_db, "DELETE FROM SendLog WHERE uid = ? AND owner = ?",
                           {StoredNumber(uid), StoredNumber(m_owner)});
}

bool CWorkLogStore::GetSendLog(std::uint32_t uid, tagSendLogItem& out)
{
    try {
        CppSQLite3Statement st =
            m_db.compileStatement("SELECT title, time, msg, recver, type FROM SendLog WHERE uid = ? AND owner = ?");
        st.bind(1, StoredNumber(uid));
        st.bind(2, StoredNumber(m_owner));
        CppSQLite3Query q = st.execQuery();
        if (q.eof())
            return false;
        out.uid = uid;
        out.title = q.getStringField(0);
        out.time = ReadU32(q, 1);
        out.msg = q.getStringField(2);
        out.recver = q.getStringField(3);
        out.type = U8(q, 4);
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

int CWorkLogStore::GetSendLogCount()
{
    return ScalarWithNumbers(m_db, "SELECT count(uid) FROM SendLog WHERE owner = ?", {StoredNumber(m_owner)});
}

bool CWorkLogStore::AddRecvLog(tagRecvLogItem& item)
{
    item.msg = ReplaceAll(std::move(item.msg), "\r\n", "");
    try {
        CppSQLite3Statement st = m_db.compileStatement(
            "INSERT INTO RecvLog(title, time, userid, truename, msg, type, owner) VALUES(?, ?, ?, ?, ?, ?, ?)");
        st.bind(1, item.title);
        st.bind(2, StoredNumber(item.time));
        st.bind(3, StoredNumber(item.userid));
        st.bind(4, item.truename);
        st.bind(5, item.msg);
        st.bind(6, static_cast<int>(item.type));
        st.bind(7, StoredNumber(m_owner));
        st.execDML();
        item.uid = static_cast<std::uint32_t>(m_db.lastRowId());
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

bool CWorkLogStore::GetRecvLogs(std::vector<tagRecvLogItem>& out)
{
    try {
        CppSQLite3Statement st = m_db.compileStatement(
            "SELECT uid, title, time, userid, truename, msg, type FROM RecvLog WHERE owner = ? ORDER BY uid");
        st.bind(1, StoredNumber(m_owner));
        for (CppSQLite3Query q = st.execQuery(); !q.eof(); q.nextRow()) {
            tagRecvLogItem item;
            item.uid = ReadU32(q, 0);
            item.title = q.getStringField(1);
            item.time = ReadU32(q, 2);
            item.userid = ReadU32(q, 3);
            item.truename = q.getStringField(4);
            item.msg = q.getStringField(5);
            item.type = U8(q, 6);
            out.push_back(std::move(item));
        }
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

bool CWorkLogStore::DeleteRecvLog(std::uint32_t uid)
{
    return ExecWithNumbers(m_db, "DELETE FROM RecvLog WHERE uid = ? AND owner = ?",
                           {StoredNumber(uid), StoredNumber(m_owner)});
}

bool CWorkLogStore::GetRecvLog(std::uint32_t uid, tagRecvLogItem& out)
{
    try {
        CppSQLite3Statement st = m_db.compileStatement(
            "SELECT title, time, userid, truename, msg, type FROM RecvLog WHERE uid = ? AND owner = ?");
        st.bind(1, StoredNumber(uid));
        st.bind(2, StoredNumber(m_owner));
        CppSQLite3Query q = st.execQuery();
        if (q.eof())
            return false;
        out.uid = uid;
        out.title = q.getStringField(0);
        out.time = ReadU32(q, 1);
        out.userid = ReadU32(q, 2);
        out.truename = q.getStringField(3);
        out.msg = q.getStringField(4);
        out.type = U8(q, 5);
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

int CWorkLogStore::GetRecvLogCount()
{
    return ScalarWithNumbers(m_db, "SELECT count(uid) FROM RecvLog WHERE owner = ?", {StoredNumber(m_owner)});
}
