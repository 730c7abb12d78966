#pragma once
// The work logs the user sent (SendLog) and received (RecvLog) in remind.db.
// Every operation runs on the user-interface thread, binds every value and
// never throws: a database error reads as false, 0 or an empty list.
#include <cstdint>
#include <string>
#include <vector>

#include "base/CppSQLite3.h"

// Texts are narrow, in the ANSI code page (PW2A / PA2W convert).
struct tagSendLogItem {
    std::uint32_t uid = 0;  // 0 until stored; the compose dialog also carries the answered user here
    std::string title;
    std::uint32_t time = 0;
    std::string msg;
    std::string recver;  // account names separated by ","
    std::uint8_t type = 0;
};

struct tagRecvLogItem {
    std::uint32_t uid = 0;
    std::string title;
    std::uint32_t time = 0;
    std::string msg;
    std::uint32_t userid = 0;
    std::string truename;
    std::uint8_t type = 0;
};

class CWorkLogStore {
public:
    CWorkLogStore() = default;
    virtual ~CWorkLogStore();
    CWorkLogStore(const CWorkLogStore&) = delete;
    CWorkLogStore& operator=(const CWorkLogStore&) = delete;

    // Opens remind.db; creates the two tables when the file lacks them.
    bool Open(const char* path);
    void Close();

    // The signed-in user: every account used on the computer shares the
    // tables, so rows are stored under it and only its rows are read,
    // counted and deleted. Set at login; 0 before.
    void SetOwner(std::uint32_t userId) { m_owner = userId; }
    std::uint32_t GetOwner() const { return m_owner; }

    // Removes the CR LF pairs from item.msg (the caller's record: the packet
    // built from it afterwards carries the same body) and sets item.uid to
    // the new row's key.
    bool AddSendLog(tagSendLogItem& item);
    bool GetSendLogs(std::vector<tagSendLogItem>& out);
    bool DeleteSendLog(std::uint32_t uid);
    bool GetSendLog(std::uint32_t uid, tagSendLogItem& out);
    int GetSendLogCount();

    bool AddRecvLog(tagRecvLogItem& item);
    bool GetRecvLogs(std::vector<tagRecvLogItem>& out);
    bool DeleteRecvLog(std::uint32_t uid);
    bool GetRecvLog(std::uint32_t uid, tagRecvLogItem& out);
    int GetRecvLogCount();

protected:
    CppSQLite3DB m_db;

private:
    std::uint32_t m_owner = 0;
};
