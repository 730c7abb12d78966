#include "reminder/RemindStore.h"

#include "plugindb/PluginDatabase.h"

namespace {

std::tm LocalTime(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// The moment at hour:minute:second of the local date of day, with the
// zone's own daylight-saving decision for that moment.
std::time_t OnDateOf(std::time_t day, int hour, int minute, int second)
{
    std::tm tm = LocalTime(day);
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

std::time_t DateOf(std::time_t t)
{
    return OnDateOf(t, 0, 0, 0);
}

std::time_t ReminderMomentOn(std::time_t day, std::time_t start)
{
    const std::tm at = LocalTime(start);
    return OnDateOf(day, at.tm_hour, at.tm_min, at.tm_sec);
}

}  // namespace

CRemindStore::~CRemindStore() = default;

bool CRemindStore::Open(const char* path)
{
    return OpenPluginDatabase(m_db, path, {"Remind"});
}

void CRemindStore::Close()
{
    m_db.close();
}

bool CRemindStore::AddRemind(const tagRemindItem& item)
{
    try {
        CppSQLite3Statement st =
            m_db.compileStatement("INSERT INTO Remind(title, starttime, stoptime, msg, type) VALUES(?, ?, ?, ?, ?)");
        st.bind(1, item.title);
        st.bind(2, StoredNumber(item.starttime));
        st.bind(3, StoredNumber(item.stoptime));
        st.bind(4, ReplaceAll(item.msg, "\r\n", ""));
        st.bind(5, item.type);
        st.execDML();
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

bool CRemindStore::GetRemind(std::int32_t uid, tagRemindItem& out)
{
    try {
        CppSQLite3Statement st =
            m_db.compileStatement("SELECT title, starttime, stoptime, msg, type FROM Remind WHERE uid = ?");
        st.bind(1, uid);
        CppSQLite3Query q = st.execQuery();
        if (q.eof())
            return false;
        out.uid = uid;
        out.title = q.getStringField(0);
        out.starttime = ReadU32(q, 1);
        out.stoptime = ReadU32(q, 2);
        out.msg = q.getStringField(3);
        out.type = q.getIntField(4, 0);
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

bool CRemindStore::DeleteRemind(std::int32_t uid)
{
    return ExecWithNumbers(m_db, "DELETE FROM Remind WHERE uid = ?", {uid});
}

bool CRemindStore::UpdateRemind(const tagRemindItem& item)
{
    try {
        CppSQLite3Statement st = m_db.compileStatement(
            "UPDATE Remind SET title = ?, starttime = ?, stoptime = ?, msg = ?, type = ? WHERE uid = ?");
        st.bind(1, item.title);
        st.bind(2, StoredNumber(item.starttime));
        st.bind(3, StoredNumber(item.stoptime));
        st.bind(4, item.msg);
        st.bind(5, item.type);
        st.bind(6, item.uid);
        return st.execDML() > 0;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

int CRemindStore::GetRemindCount()
{
    return ScalarWithNumbers(m_db, "SELECT count(uid) FROM Remind", {});
}

bool CRemindStore::GetActiveReminds(std::time_t t, std::vector<tagRemindItem>& out)
{
    return Select(Filter::Active, t, out);
}

bool CRemindStore::GetDueReminds(std::time_t t, std::vector<tagRemindItem>& out)
{
    return Select(Filter::Due, t, out);
}

bool CRemindStore::GetAllReminds(std::vector<tagRemindItem>& out)
{
    return Select(Filter::All, 0, out);
}

bool CRemindStore::Select(Filter filter, std::time_t t, std::vector<tagRemindItem>& out)
{
    try {
        CppSQLite3Statement st =
            filter == Filter::All
                ? m_db.compileStatement("SELECT uid, title, starttime, stoptime, msg, type FROM Remind ORDER BY uid")
                : m_db.compileStatement(
                      "SELECT uid, title, starttime, stoptime, msg, type FROM Remind WHERE stoptime >= ? ORDER BY uid");
        if (filter != Filter::All)
            st.bind(1, static_cast<long long>(t));
        const std::time_t today = DateOf(t);
        for (CppSQLite3Query q = st.execQuery(); !q.eof(); q.nextRow()) {
            tagRemindItem item;
            item.uid = q.getIntField(0, 0);
            item.title = q.getStringField(1);
            item.starttime = ReadU32(q, 2);
            item.stoptime = ReadU32(q, 3);
            item.msg = q.getStringField(4);
            item.type = q.getIntField(5, 0);
            const std::time_t start = item.starttime;
            if (filter != Filter::All && DateOf(start) > today)
                continue;
            if (filter == Filter::Due && ReminderMomentOn(t, start) <= t)
                continue;
            out.push_back(std::move(item));
        }
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}
