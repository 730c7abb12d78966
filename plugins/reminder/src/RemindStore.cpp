/*
 * Keeps memos as rows of the Remind table, read back through one column list and one row reader.
 * The three list calls share Select: SQL drops the memos that have ended and sorts by uid, while
 * the date tests run in C++ because they depend on the local time zone. The local-time helpers
 * turn moments into dates and times of day for those tests.
 */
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
    // The flag LocalTime filled in belongs to the moment day; kept, it would shift the result by
    // an hour when the clock changes between the two times.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// The local midnight that begins t's date, so that two moments compare by date alone: 09:00 and
// 17:00 of one day give the same value.
std::time_t DateOf(std::time_t t)
{
    return OnDateOf(t, 0, 0, 0);
}

// Puts start's local time of day on day's date: a start of 1 March 09:30 and a day of 5 March
// 14:00 give 5 March 09:30.
std::time_t ReminderMomentOn(std::time_t day, std::time_t start)
{
    const std::tm at = LocalTime(start);
    return OnDateOf(day, at.tm_hour, at.tm_min, at.tm_sec);
}

// ReadRemind takes fields by position, so this order and its indexes 0 to 5 must change together.
// The space at the end lets a WHERE or ORDER BY follow.
constexpr const char* kRemindColumns = "SELECT uid, title, starttime, stoptime, msg, type FROM Remind ";

tagRemindItem ReadRemind(const CppSQLite3Query& q)
{
    tagRemindItem item;
    item.uid = q.getIntField(0, 0);
    item.title = q.getStringField(1);
    item.starttime = ReadU32(q, 2);
    item.stoptime = ReadU32(q, 3);
    item.msg = q.getStringField(4);
    item.type = q.getIntField(5, 0);
    return item;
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
    return ExecBound(m_db, "INSERT INTO Remind(title, starttime, stoptime, msg, type) VALUES(?, ?, ?, ?, ?)",
                     item.title, item.starttime, item.stoptime, ReplaceAll(item.msg, "\r\n", ""), item.type) >= 0;
}

bool CRemindStore::GetRemind(std::int32_t uid, tagRemindItem& out)
{
    bool found = false;
    // A query that runs well but matches no row leaves found false and out untouched. The call
    // stands left of && so that found is read after the rows have been visited.
    return QueryRows(m_db, (std::string(kRemindColumns) + "WHERE uid = ?").c_str(), {uid},
                     [&](const CppSQLite3Query& q) {
                         out = ReadRemind(q);
                         found = true;
                     }) &&
           found;
}

bool CRemindStore::DeleteRemind(std::int32_t uid)
{
    return ExecWithNumbers(m_db, "DELETE FROM Remind WHERE uid = ?", {uid});
}

bool CRemindStore::UpdateRemind(const tagRemindItem& item)
{
    // Zero changed rows means an unknown uid, hence > 0 where AddRemind accepts >= 0.
    return ExecBound(m_db, "UPDATE Remind SET title = ?, starttime = ?, stoptime = ?, msg = ?, type = ? WHERE uid = ?",
                     item.title, item.starttime, item.stoptime, item.msg, item.type, item.uid) > 0;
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
    const std::time_t today = DateOf(t);
    const auto take = [&](const CppSQLite3Query& q) {
        tagRemindItem item = ReadRemind(q);
        const std::time_t start = item.starttime;
        // Dates are compared, not moments, so a memo that starts later today already counts as
        // active.
        if (filter != Filter::All && DateOf(start) > today)
            return;
        // A time of day equal to t is out too. With t at 14:00, a start at 09:30 is dropped and
        // one at 15:00 stays.
        if (filter == Filter::Due && ReminderMomentOn(t, start) <= t)
            return;
        out.push_back(std::move(item));
    };
    if (filter == Filter::All)
        return QueryRows(m_db, (std::string(kRemindColumns) + "ORDER BY uid").c_str(), {}, take);
    return QueryRows(m_db, (std::string(kRemindColumns) + "WHERE stoptime >= ? ORDER BY uid").c_str(),
                     {static_cast<long long>(t)}, take);
}
