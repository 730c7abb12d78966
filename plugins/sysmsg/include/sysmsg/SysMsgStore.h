#pragma once
// The system messages kept on this computer, table SysMsg of remind.db.
// Every operation runs on the user-interface thread, binds every value and
// never throws: a database error reads as false, 0 or an empty list (rows
// appended before it stay).
#include <cstdint>
#include <string>
#include <vector>

#include "base/CppSQLite3.h"

// Texts are narrow, in the ANSI code page.
struct tagSysMsgItem {
    std::int32_t uid = 0;  // 0 until stored
    std::string title;
    std::uint32_t time = 0;  // publication moment; names the message towards the server
    std::string msg;         // an HTML fragment
    std::uint32_t userid = 0;
    std::string truename;
    std::int32_t type = 0;  // 0 system bulletin, 1 group bulletin
};

class CSysMsgStore {
public:
    CSysMsgStore() = default;
    virtual ~CSysMsgStore();
    CSysMsgStore(const CSysMsgStore&) = delete;
    CSysMsgStore& operator=(const CSysMsgStore&) = delete;

    // Opens remind.db; creates the table when the file lacks it.
    bool Open(const char* path);
    void Close();

    // Removes the CR LF pairs from item.msg (the caller's record) and sets
    // item.uid to the new row's key.
    bool AddSysMsg(tagSysMsgItem& item);
    bool DeleteSysMsg(std::int32_t uid);
    // Rewrites a stored message, text as given; false when no row has the
    // record's uid.
    bool UpdateSysMsg(const tagSysMsgItem& item);
    int GetSysMsgCount();
    bool GetSysMsg(std::int32_t uid, tagSysMsgItem& out);
    // Whether a message of that publication moment is stored already.
    bool HasSysMsgAt(std::uint32_t time);
    bool GetAllSysMsgs(std::vector<tagSysMsgItem>& out);

private:
    CppSQLite3DB m_db;
};
