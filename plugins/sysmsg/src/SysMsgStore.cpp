#include "sysmsg/SysMsgStore.h"

#include "plugindb/PluginDatabase.h"

CSysMsgStore::~CSysMsgStore() = default;

bool CSysMsgStore::Open(const char* path)
{
    return OpenPluginDatabase(m_db, path, {"SysMsg"});
}

void CSysMsgStore::Close()
{
    m_db.close();
}

bool CSysMsgStore::AddSysMsg(tagSysMsgItem& item)
{
    item.msg = ReplaceAll(std::move(item.msg), "\r\n", "");
    try {
        CppSQLite3Statement st = m_db.compileStatement(
            "INSERT INTO SysMsg(title, time, userid, truename, msg, type) VALUES(?, ?, ?, ?, ?, ?)");
        st.bind(1, item.title);
        st.bind(2, StoredNumber(item.time));
        st.bind(3, StoredNumber(item.userid));
        st.bind(4, item.truename);
        st.bind(5, item.msg);
        st.bind(6, item.type);
        st.execDML();
        // This connection's own row, even when another plug-in or process
        // inserted after it.
        item.uid = static_cast<std::int32_t>(m_db.lastRowId());
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

bool CSysMsgStore::DeleteSysMsg(std::int32_t uid)
{
    return ExecWithNumbers(m_db, "DELETE FROM SysMsg WHERE uid = ?", {uid});
}

bool CSysMsgStore::UpdateSysMsg(const tagSysMsgItem& item)
{
    try {
        CppSQLite3Statement st = m_db.compileStatement(
            "UPDATE SysMsg SET title = ?, time = ?, userid = ?, truename = ?, msg = ?, type = ? WHERE uid = ?");
        st.bind(1, item.title);
        st.bind(2, StoredNumber(item.time));
        st.bind(3, StoredNumber(item.userid));
        st.bind(4, item.truename);
        st.bind(5, item.msg);
        st.bind(6, item.type);
        st.bind(7, item.uid);
        return st.execDML() > 0;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

int CSysMsgStore::GetSysMsgCount()
{
    return ScalarWithNumbers(m_db, "SELECT count(uid) FROM SysMsg", {});
}

bool CSysMsgStore::GetSysMsg(std::int32_t uid, tagSysMsgItem& out)
{
    try {
        CppSQLite3Statement st =
            m_db.compileStatement("SELECT title, time, userid, truename, msg, type FROM SysMsg WHERE uid = ?");
        st.bind(1, uid);
        CppSQLite3Query q = st.execQuery();
        if (q.eof())
            return false;
        out.uid = uid;
        out.title = q.getStringField(0);
        out.time = ReadU32(q, 1);
        out.userid = ReadU32(q, 2);
        out.truename = q.getStringField(3);
        out.msg = q.getStringField(4);
        out.type = q.getIntField(5, 0);
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

bool CSysMsgStore::HasSysMsgAt(std::uint32_t time)
{
    return ScalarWithNumbers(m_db, "SELECT count(uid) FROM SysMsg WHERE time = ?", {StoredNumber(time)}) > 0;
}

bool CSysMsgStore::GetAllSysMsgs(std::vector<tagSysMsgItem>& out)
{
    try {
        CppSQLite3Query q =
            m_db.execQuery("SELECT uid, title, time, userid, truename, msg, type FROM SysMsg ORDER BY uid");
        for (; !q.eof(); q.nextRow()) {
            tagSysMsgItem item;
            item.uid = q.getIntField(0, 0);
            item.title = q.getStringField(1);
            item.time = ReadU32(q, 2);
            item.userid = ReadU32(q, 3);
            item.truename = q.getStringField(4);
            item.msg = q.getStringField(5);
            item.type = q.getIntField(6, 0);
            out.push_back(std::move(item));
        }
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}
