#pragma once
// The reminder's memos, table Remind of remind.db. Every operation runs on
// the user-interface thread, binds every value and never throws: a database
// error reads as false, 0 or an empty list (rows appended before it stay).
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "base/CppSQLite3.h"

// Texts are narrow, in the ANSI code page; times are seconds since 1970 UTC.
struct tagRemindItem {
    std::int32_t uid = 0;  // 0 until stored
    std::string title;
    std::uint32_t starttime = 0;
    std::uint32_t stoptime = 0;
    std::string msg;  // an HTML fragment
    std::int32_t type = 0;
};

class CRemindStore {
public:
    CRemindStore() = default;
    virtual ~CRemindStore();
    CRemindStore(const CRemindStore&) = delete;
    CRemindStore& operator=(const CRemindStore&) = delete;

    // Opens remind.db; creates the table when the file lacks it.
    bool Open(const char* path);
    void Close();

    // Stores the memo with the CR LF pairs taken out of its text; the
    // caller's record is left as it is and learns no key.
    bool AddRemind(const tagRemindItem& item);
    bool GetRemind(std::int32_t uid, tagRemindItem& out);
    bool DeleteRemind(std::int32_t uid);
    // Rewrites a stored memo, text as given (line breaks kept); false when
    // no row has the record's uid.
    bool UpdateRemind(const tagRemindItem& item);
    int GetRemindCount();

    // Dates are local calendar dates of the system's time zone, with its own
    // daylight-saving rule. Active at t: stoptime not before t and a start
    // date not after t's date. Due at t: active, and the start's time of
    // day on t's date strictly later than t.
    bool GetActiveReminds(std::time_t t, std::vector<tagRemindItem>& out);
    bool GetDueReminds(std::time_t t, std::vector<tagRemindItem>& out);
    bool GetAllReminds(std::vector<tagRemindItem>& out);

private:
    enum class Filter { All, Active, Due };
    bool Select(Filter filter, std::time_t t, std::vector<tagRemindItem>& out);

    CppSQLite3DB m_db;
};
