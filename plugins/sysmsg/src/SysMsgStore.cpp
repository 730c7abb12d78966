/*
 * Keeps system messages as rows of the SysMsg table and reads them back through one column list
 * and one row reader. Open prepares the connection that all the other operations share. Adding a
 * message also changes the caller's record, whereas an update writes the record as it stands.
 */
#include "sysmsg/SysMsgStore.h"

#include "plugindb/PluginDatabase.h"

namespace {

// ReadSysMsg takes fields by position, and this order is not that of tagSysMsgItem: msg comes
// sixth, at index 5. Change the list and the indexes together.
constexpr const char* kSysMsgColumns = "SELECT uid, title, time, userid, truename, msg, type FROM SysMsg ";

tagSysMsgItem ReadSysMsg(const CppSQLite3Query& q)
{
    tagSysMsgItem item;
    item.uid = q.getIntField(0, 0);
    item.title = q.getStringField(1);
    item.time = ReadU32(q, 2);
    item.userid = ReadU32(q, 3);
    item.truename = q.getStringField(4);
    item.msg = q.getStringField(5);
    item.type = q.getIntField(6, 0);
    return item;
}

}  // namespace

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
    // Done on the caller's record before the insert, so a failed insert leaves msg without its
    // line breaks and uid as it was.
    item.msg = ReplaceAll(std::move(item.msg), "\r\n", "");
    if (ExecBound(m_db, "INSERT INTO SysMsg(title, time, userid, truename, msg, type) VALUES(?, ?, ?, ?, ?, ?)",
                  item.title, item.time, item.userid, item.truename, item.msg, item.type) < 0)
        return false;
    // This connection's own row, even when another plug-in or process
    // inserted after it.
    item.uid = static_cast<std::int32_t>(m_db.lastRowId());
    return true;
}

bool CSysMsgStore::DeleteSysMsg(std::int32_t uid)
{
    return ExecWithNumbers(m_db, "DELETE FROM SysMsg WHERE uid = ?", {uid});
}

bool CSysMsgStore::UpdateSysMsg(const tagSysMsgItem& item)
{
    // The uid is bound last, for the WHERE. Zero changed rows means that no such message is
    // stored, hence > 0.
    return ExecBound(m_db,
                     "UPDATE SysMsg SET title = ?, time = ?, userid = ?, truename = ?, msg = ?, type = ? WHERE uid = ?",
                     item.title, item.time, item.userid, item.truename, item.msg, item.type, item.uid) > 0;
}

int CSysMsgStore::GetSysMsgCount()
{
    return ScalarWithNumbers(m_db, "SELECT count(uid) FROM SysMsg", {});
}

bool CSysMsgStore::GetSysMsg(std::int32_t uid, tagSysMsgItem& out)
{
    bool found = false;
    // Finding no row is not a database error, so found is needed to tell an unknown uid, which
    // leaves out untouched.
    return QueryRows(m_db, (std::string(kSysMsgColumns) + "WHERE uid = ?").c_str(), {uid},
                     [&](const CppSQLite3Query& q) {
                         out = ReadSysMsg(q);
                         found = true;
                     }) &&
           found;
}

bool CSysMsgStore::HasSysMsgAt(std::uint32_t time)
{
    // Several rows may share a moment, so any count above 0 is a yes. An error reads as 0, so
    // false does not prove the message absent.
    return ScalarWithNumbers(m_db, "SELECT count(uid) FROM SysMsg WHERE time = ?", {StoredNumber(time)}) > 0;
}

bool CSysMsgStore::GetAllSysMsgs(std::vector<tagSysMsgItem>& out)
{
    // Rows are added behind what out already holds; a caller that reuses a list must empty it
    // first.
    return QueryRows(m_db, (std::string(kSysMsgColumns) + "ORDER BY uid").c_str(), {},
                     [&](const CppSQLite3Query& q) { out.push_back(ReadSysMsg(q)); });
}
